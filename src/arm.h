// The arm: follows the pointer sideways, drops while Space is held, rises back.
#pragma once

#include "game.h"

constexpr int pointer_offset = 100;  // half the arm's width: centred on the pointer
constexpr int drop_step = 100;
constexpr int rise_step = 20;
constexpr int32_t rest_y = -150;
constexpr int32_t lowest_y = 380;

// Moves the arm one frame's worth, from the pointer and slam_held.
void update_arm(GameState& state);
