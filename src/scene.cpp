// The five pictures, where each is drawn, and composing a frame from them.
#include "scene.h"

#include "failure.h"

#include <initializer_list>

constexpr int bits_per_byte = 8;
constexpr int widest_pixel_bytes = 4;
constexpr int deepest_palette_bits = 8;

// SDL 1.2 takes some broken headers at their word and returns a picture it
// cannot draw from: a pixel size no bitmap has, rows wider than their pitch,
// palette pixels without a palette. Blitting one crashes, so it is refused
// as unreadable.
static bool drawable(const SDL_Surface* image)
{
    const SDL_PixelFormat* format = image->format;
    const int bytes = format->BytesPerPixel;
    const bool empty = image->w == 0 || image->h == 0;
    return bytes >= 1 && bytes <= widest_pixel_bytes &&
           bytes == (format->BitsPerPixel + bits_per_byte - 1) / bits_per_byte &&
           image->pitch >= image->w * bytes && (empty || image->pixels != nullptr) &&
           (format->BitsPerPixel > deepest_palette_bits || format->palette != nullptr);
}

SDL_Surface* load_image(const char* path)
{
    // Opened apart from decoding so that a missing file is reported as such:
    // some SDL builds replace the open error with a vaguer one of their own.
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    SDL_Surface* image = file != nullptr ? SDL_LoadBMP_RW(file, 1) : nullptr;
    if (image == nullptr) {
        report_failure("cannot load %s: %s", path, SDL_GetError());
    } else if (!drawable(image)) {
        report_failure("cannot load %s: %s", path, "a bitmap header SDL cannot draw from");
        SDL_FreeSurface(image);
        image = nullptr;
    }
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
