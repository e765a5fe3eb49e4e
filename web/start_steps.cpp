// Between the steps of the page's start: the browser's turn, so that no step holds the page for long.
#include "game.h"

constexpr Uint32 browser_turn_ms = 0;

void between_start_steps()
{
    SDL_Delay(browser_turn_ms);
}
