// The game's own ways on the page: its script learns the game's keys first,
// failures go to standard error (the page shows it), the browser takes its
// turn between the steps of the start, and the run ends by exit.
#include "platform.h"

#include "controls.h"
#include "game.h"

#include <cstdio>
#include <cstdlib>

#include <emscripten.h>

#if !SDL_VIDEO_DRIVER_CANVAS
#error "compiled against another SDL 1.2 than the page's own (web/build-sdl.sh): its headers must come first"
#endif

constexpr Uint32 browser_turn_ms = 0;

// The page's script hands SDL a finger as the slam key held and "New table"
// as the new-table key pressed: it learns them here, from the game itself.
EM_JS(void, tell_page_the_game_keys, (int slam, int new_table), {
	if (Module['gameKeys']) Module['gameKeys'](slam, new_table);
});

void platform_start_run()
{
    tell_page_the_game_keys(slam_key, new_table_key);
}

void platform_show_failure(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

void platform_prepare_window() {}

// No step of the start may hold the page for long.
void platform_between_start_steps()
{
    SDL_Delay(browser_turn_ms);
}

// Once the start has given the browser a turn, what main returns no longer
// reaches the page: exit does.
void platform_end_run(int status)
{
    std::exit(status);
}
