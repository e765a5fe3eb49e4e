// The table: placed at random, smashed when the arm comes down on it.
#include "table.h"

#include <cstdlib>

bool arm_hits_table(const SDL_Rect& arm_rect, const SDL_Rect& table_rect)
{
    const int dx = int{arm_rect.x} - int{table_rect.x};
    const int dy = int{table_rect.y} - int{arm_rect.y};
    return dx >= -hit_dx_reach && dx <= hit_dx_reach && dy >= hit_dy_min && dy <= hit_dy_max;
}

static void place_table(GameState& state)
{
    // Two separate draws, x first, so a seed always gives the same table.
    const int x = std::rand() % table_x_choices + table_x_min;
    const int y = std::rand() % table_y_choices + table_y_min;
    state.table_rect.x = static_cast<Sint16>(x);
    state.table_rect.y = static_cast<Sint16>(y);
    state.shown_table_image = state.table_image;
    state.table_state = TABLE_STANDING;
}

void update_table(GameState& state)
{
    switch (state.table_state) {
    case TABLE_NEW:
        place_table(state);
        break;
    case TABLE_STANDING:
        if (arm_hits_table(state.arm_rect, state.table_rect)) {
            state.table_state = TABLE_SMASHED;
            state.shown_table_image = state.table_smashed_image;
        }
        break;
    case TABLE_SMASHED:
        break;
    }
}
