// The platform's floor: the game's frame loop presenting the whole window with
// nothing drawn. Measured beside the game to tell its own cost from SDL's.
#include "game.h"

int main(int, char*[])
{
    if (!start_sdl())
        return 1;
    GameState state;
    if (!open_window(state)) {
        SDL_Quit();
        return 1;
    }
    while (!state.quit_requested) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
                state.quit_requested = true;
        }
        SDL_UpdateRect(state.screen, 0, 0, 0, 0);
        SDL_Delay(frame_pause_ms);
    }
    SDL_Quit();
    return 0;
}
