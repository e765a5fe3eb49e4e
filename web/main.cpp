// The page's entry: the desktop's run, with the page's script told which keys a finger and "New table" stand for.
#include "controls.h"
#include "game.h"

#include <cstdlib>

#include <emscripten.h>

#if !SDL_VIDEO_DRIVER_CANVAS
#error "compiled against another SDL 1.2 than the page's own (web/build-sdl.sh): its headers must come first"
#endif

// The page's script hands SDL a finger as the slam key held and "New table"
// as the new-table key pressed: it learns them here, from the game itself.
EM_JS(void, tell_page_the_game_keys, (int slam, int new_table), {
	if (Module['gameKeys']) Module['gameKeys'](slam, new_table);
});

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    tell_page_the_game_keys(slam_key, new_table_key);
    // Once the start has given the browser a turn, what main returns no
    // longer reaches the page: the run ends by exit, which does.
    std::exit(run_game());
}
