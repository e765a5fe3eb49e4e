// Turns the player's keys and the window's close request into control state.
#pragma once

#include "game.h"

// The keys the game answers to. A platform whose player has no keyboard
// (a finger on a page) stands in for these, never for keys of its own.
constexpr SDLKey quit_key = SDLK_ESCAPE;
constexpr SDLKey slam_key = SDLK_SPACE;
constexpr SDLKey new_table_key = SDLK_n;

// Empties SDL's event queue into quit_requested, slam_held and table_state.
void handle_events(GameState& state);
