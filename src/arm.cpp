// The arm: follows the pointer sideways, drops while Space is held, rises back.
#include "arm.h"

void update_arm(GameState& state)
{
    int pointer_x = 0;
    SDL_GetMouseState(&pointer_x, nullptr);
    state.arm_rect.x = static_cast<Sint16>(pointer_x - pointer_offset);

    state.arm_y += state.slam_held ? drop_step : -rise_step;
    if (state.arm_y < rest_y)
        state.arm_y = rest_y;
    if (state.arm_y > lowest_y)
        state.arm_y = lowest_y;
    state.arm_rect.y = static_cast<Sint16>(state.arm_y);
}
