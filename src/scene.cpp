// The five pictures, where each is drawn, and composing a frame from them.
#include "scene.h"

#include "failure.h"

#include <initializer_list>

SDL_Surface* load_image(const char* path)
{
    // Opened apart from decoding so that a missing file is reported as such:
    // some SDL builds replace the open error with a vaguer one of their own.
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    SDL_Surface* image = file != nullptr ? SDL_LoadBMP_RW(file, 1) : nullptr;
    if (image == nullptr)
        report_failure("cannot load %s: %s", path, SDL_GetError());
    return image;
}

SDL_Surface* load_keyed_image(const char* path)
{
    SDL_Surface* image = load_image(path);
    if (image != nullptr) {
        const Uint32 key = SDL_MapRGB(image->format, key_red, key_green, key_blue);
        SDL_SetColorKey(image, SDL_SRCCOLORKEY, key);
    }
    return image;
}

bool load_sprites(GameState& state)
{
    state.background_image = load_image(background_path);
    state.arm_image = state.background_image ? load_keyed_image(arm_path) : nullptr;
    state.head_image = state.arm_image ? load_keyed_image(head_path) : nullptr;
    state.table_image = state.head_image ? load_keyed_image(table_path) : nullptr;
    state.table_smashed_image = state.table_image ? load_keyed_image(table_smashed_path) : nullptr;
    if (state.table_smashed_image == nullptr) {
        free_sprites(state);
        return false;
    }

    state.background_rect = background_layout;
    state.arm_rect = arm_layout;
    state.head_rect = head_layout;
    state.table_rect = table_layout;
    return true;
}

void free_sprites(GameState& state)
{
    for (SDL_Surface** image : {&state.background_image, &state.arm_image, &state.head_image,
                                &state.table_image, &state.table_smashed_image}) {
        SDL_FreeSurface(*image);
        *image = nullptr;
    }
    state.shown_table_image = nullptr;
}

// Blits a whole picture with its top-left corner at where's x and y. The blit
// writes the clipped rectangle back, so it gets a copy: the layout stays put.
static void draw_at(SDL_Surface* screen, SDL_Surface* image, const SDL_Rect& where)
{
    SDL_Rect clipped = where;
    SDL_BlitSurface(image, nullptr, screen, &clipped);
}

void draw_scene(GameState& state)
{
    SDL_Rect background_region = state.background_rect;
    SDL_Rect screen_corner = state.background_rect;
    SDL_BlitSurface(state.background_image, &background_region, state.screen, &screen_corner);
    draw_at(state.screen, state.arm_image, state.arm_rect);
    draw_at(state.screen, state.shown_table_image, state.table_rect);
    draw_at(state.screen, state.head_image, state.head_rect);
}
