// Start-up, the frame loop and shutdown of a run.
#include "game.h"

#include "arm.h"
#include "controls.h"
#include "failure.h"
#include "platform.h"
#include "scene.h"
#include "table.h"

#include <cstdlib>
#include <ctime>

// Only the timer and video subsystems are started, and SDL_Quit in start_failed and run_game shuts
// them down.
constexpr Uint32 sdl_subsystems = SDL_INIT_TIMER | SDL_INIT_VIDEO;
constexpr int display_depth = 0;  // whatever depth the desktop runs at
constexpr Uint32 window_flags = 0;  // plain software surface, windowed

bool start_sdl()
{
    if (SDL_Init(sdl_subsystems) != 0) {
        report_failure("cannot start SDL: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool open_window(GameState& state)
{
    // Called before SDL_SetVideoMode, since the settings it makes are read as the window opens.
    platform_prepare_window();
    state.screen = SDL_SetVideoMode(window_width, window_height, display_depth, window_flags);
    if (state.screen == nullptr) {
        report_failure("cannot open the window: %s", SDL_GetError());
        return false;
    }
    SDL_WM_SetCaption(window_title, nullptr);
    return true;
}

void start_play(GameState& state)
{
    // TABLE_NEW makes the first frame's update_table place a table.
    state.table_state = TABLE_NEW;
    state.slam_held = false;
    // Copies arm_rect.y, so load_sprites must run first to set arm_layout's -150; otherwise the
    // arm starts at 0.
    state.arm_y = state.arm_rect.y;
    state.quit_requested = false;
}

void run_frame(GameState& state)
{
    // Events come before the arm so a Space pressed now moves it this frame. The arm comes before
    // the table so the hit test reads the arm's new place, and the table comes before drawing so a
    // smash shows at once.
    handle_events(state);
    update_arm(state);
    update_table(state);
    draw_scene(state);
    // An all-zero rectangle presents the whole screen.
    SDL_UpdateRect(state.screen, 0, 0, 0, 0);
}

void run_frame_loop(GameState& state)
{
    while (!state.quit_requested) {
        run_frame(state);
        SDL_Delay(frame_pause_ms);
    }
}

// A start that cannot go on: SDL shut down, and the status that says so.
static int start_failed()
{
    // Reached only after SDL started; a start_sdl failure returns 1 without it.
    SDL_Quit();
    return 1;
}

int run_game()
{
    // A time seed gives each run different tables, since place_table draws from rand.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!start_sdl())
        return 1;
    platform_between_start_steps();

    GameState state;
    if (!open_window(state))
        return start_failed();
    platform_between_start_steps();
    if (!load_sprites(state))
        return start_failed();
    platform_between_start_steps();
    start_play(state);
    run_frame_loop(state);

    // Surfaces are freed before SDL_Quit shuts video down.
    free_sprites(state);
    SDL_Quit();
    return 0;
}
