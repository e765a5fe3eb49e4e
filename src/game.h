// The game's whole run-time state, and starting, running and stopping a run.
#pragma once

#include "SDL.h"

#include <cstdint>

enum TableState {
    TABLE_NEW = 0,
    TABLE_STANDING = 1,
    TABLE_SMASHED = 2,
};

struct GameState {
    SDL_Surface* screen = nullptr;

    SDL_Surface* background_image = nullptr;
    SDL_Surface* arm_image = nullptr;
    SDL_Surface* head_image = nullptr;
    SDL_Surface* table_image = nullptr;
    SDL_Surface* table_smashed_image = nullptr;

    SDL_Rect background_rect{};
    SDL_Rect arm_rect{};
    SDL_Rect head_rect{};
    SDL_Rect table_rect{};

    // The arm's height lives apart from arm_rect: the rectangle holds only
    // 16-bit coordinates and the blit is free to rewrite it.
    int32_t arm_y = 0;
    TableState table_state = TABLE_NEW;
    SDL_Surface* shown_table_image = nullptr;
    bool slam_held = false;
    bool quit_requested = false;
};

constexpr int window_width = 640;
constexpr int window_height = 480;
constexpr const char* window_title = "Dovrik: MORDAVEX";
constexpr Uint32 frame_pause_ms = 50;

// Starts SDL's timer and video; on failure says why (report_failure).
bool start_sdl();

// Opens the 640x480 window at the display's depth and titles it; on failure
// says why (report_failure) and leaves state.screen null.
bool open_window(GameState& state);

// Puts the controls, the arm and the table in their starting state.
void start_play(GameState& state);

// One frame's work, in its order: events, arm, table, drawing, present.
// Every loop that plays the game calls this, so the order lives here alone.
void run_frame(GameState& state);

// Runs frames, each followed by its pause, until a quit is asked for; the
// frame that asks is finished, pause included.
void run_frame_loop(GameState& state);

// The whole run, from seeding the dice to shutting SDL down. Returns the
// process exit status: 0 after a played run, 1 when the game cannot start.
int run_game();
