// Turns the player's keys and the window's close request into control state.
#include "controls.h"

// Only Escape, Space and N act, and only on a press; repeated Space presses just set slam_held
// again.
static void handle_key_down(GameState& state, SDLKey key)
{
    if (key == quit_key)
        state.quit_requested = true;
    else if (key == slam_key)
        state.slam_held = true;
    else if (key == new_table_key)
        state.table_state = TABLE_NEW;
}

// Drains every pending event in one call, so all presses made since the last frame take effect
// before the arm moves.
void handle_events(GameState& state)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
            handle_key_down(state, event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            // Only Space's release matters; Escape and N act on the press alone.
            if (event.key.keysym.sym == slam_key)
                state.slam_held = false;
            break;
        case SDL_QUIT:
            state.quit_requested = true;
            break;
        default:
            break;
        }
    }
}
