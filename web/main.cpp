// The page's entry: the desktop's run, with the browser given its turn
// between the steps of the start, so that none holds the page for long.
#include "game.h"
#include "scene.h"

#include <cstdlib>
#include <ctime>

#if !SDL_VIDEO_DRIVER_CANVAS
#error "compiled against another SDL 1.2 than the page's own (web/build-sdl.sh): its headers must come first"
#endif

constexpr Uint32 browser_turn_ms = 0;

// Once main has given the browser a turn, what it returns no longer
// reaches the page: the run ends by exit, which does.
static int end_run(int status)
{
    SDL_Quit();
    std::exit(status);
}

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!start_sdl())
        return 1;
    SDL_Delay(browser_turn_ms);

    GameState state;
    if (!open_window(state))
        return end_run(1);
    SDL_Delay(browser_turn_ms);
    if (!load_sprites(state))
        return end_run(1);
    SDL_Delay(browser_turn_ms);
    start_play(state);
    run_frame_loop(state);

    free_sprites(state);
    return end_run(0);
}
