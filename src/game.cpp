// Start-up, the frame loop and shutdown of a run.
#include "game.h"

#include "arm.h"
#include "controls.h"
#include "failure.h"
#include "scene.h"
#include "table.h"

#include <cstdlib>
#include <ctime>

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
    state.table_state = TABLE_NEW;
    state.slam_held = false;
    state.arm_y = state.arm_rect.y;
    state.quit_requested = false;
}

void run_frame(GameState& state)
{
    handle_events(state);
    update_arm(state);
    update_table(state);
    draw_scene(state);
    SDL_UpdateRect(state.screen, 0, 0, 0, 0);
}

void run_frame_loop(GameState& state)
{
    while (!state.quit_requested) {
        run_frame(state);
        SDL_Delay(frame_pause_ms);
    }
}

int run_game()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!start_sdl())
        return 1;

    GameState state;
    if (!open_window(state) || !load_sprites(state)) {
        SDL_Quit();
        return 1;
    }
    start_play(state);
    run_frame_loop(state);

    free_sprites(state);
    SDL_Quit();
    return 0;
}
