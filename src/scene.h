// The five pictures, where each is drawn, and composing a frame from them.
#pragma once

#include "game.h"

// Stored paths, under the working directory. The build and the installers
// take the names from these lines. "backround" is spelt so on purpose: it is
// the file's name in every player's own picture folder.
constexpr const char* background_path = "img/backround.bmp";
constexpr const char* arm_path = "img/arm.bmp";
constexpr const char* head_path = "img/head.bmp";
constexpr const char* table_path = "img/table.bmp";
constexpr const char* table_smashed_path = "img/table_smashed.bmp";
// All five, for whatever goes through each.
constexpr const char* picture_paths[] = {background_path, arm_path, head_path, table_path, table_smashed_path};

// Pure green marks the see-through pixels of the four sprites.
constexpr Uint8 key_red = 0;
constexpr Uint8 key_green = 255;
constexpr Uint8 key_blue = 0;

// The layout: picture sizes the scene is drawn up for, and fixed spots.
constexpr SDL_Rect background_layout{0, 0, 640, 480};
constexpr SDL_Rect arm_layout{0, -150, 200, 297};
constexpr SDL_Rect head_layout{475, 0, 171, 205};
constexpr SDL_Rect table_layout{0, 0, 244, 154};

// Reads a bitmap file as it is stored; on failure says which file and why
// (report_failure) and returns null.
SDL_Surface* load_image(const char* path);

// Reads a bitmap file and makes its pure green see-through.
SDL_Surface* load_keyed_image(const char* path);

// Loads all five pictures and sets the layout. On a missing or unreadable
// picture it frees what it loaded and returns false, having said why.
bool load_sprites(GameState& state);

// Gives the pictures back to SDL.
void free_sprites(GameState& state);

// Composes a frame on screen: background, arm, table, head.
void draw_scene(GameState& state);
