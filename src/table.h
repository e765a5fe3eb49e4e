// The table: placed at random, smashed when the arm comes down on it.
#pragma once

#include "game.h"

// Where a new table's top-left corner may land.
constexpr int table_x_min = 122;
constexpr int table_x_choices = 400;  // x in 122..521
constexpr int table_y_min = 140;
constexpr int table_y_choices = 240;  // y in 140..379

// The hit window, on the top-left corners: dx = arm x - table x,
// dy = table y - arm y.
constexpr int hit_dx_reach = 99;
constexpr int hit_dy_min = -53;
constexpr int hit_dy_max = 253;

// True when an arm drawn at arm_rect lands on a table drawn at table_rect.
bool arm_hits_table(const SDL_Rect& arm_rect, const SDL_Rect& table_rect);

// Places a wanted table, or smashes the standing one if the arm is on it.
void update_table(GameState& state);
