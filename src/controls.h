// Turns the player's keys and the window's close request into control state.
#pragma once

#include "game.h"

// Empties SDL's event queue into quit_requested, slam_held and table_state.
void handle_events(GameState& state);
