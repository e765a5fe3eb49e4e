// Any SDL surface read back as plain RGB, whatever its pixel format.
#include "surface_picture.h"

#include <cstring>

// Each pixel's BytesPerPixel bytes are copied into a zeroed 32-bit value, so 1-, 2-, 3- and 4-byte
// formats all reach SDL_GetRGB the same way; rows are stepped by pitch, not width times bytes,
// because SDL may pad rows.
Picture read_surface(SDL_Surface* surface)
{
    Picture picture = make_picture(surface->w, surface->h, Rgb{});
    // The lock is held from before the first pixel read until after the last row, as SDL requires
    // for surfaces that need locking.
    SDL_LockSurface(surface);
    const int bytes_per_pixel = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            Uint32 value = 0;
            std::memcpy(&value, row + x * bytes_per_pixel, bytes_per_pixel);
            Rgb& out = picture.at(x, y);
            SDL_GetRGB(value, surface->format, &out.r, &out.g, &out.b);
        }
    }
    SDL_UnlockSurface(surface);
    return picture;
}

Picture read_bitmap_file(const std::string& path)
{
    SDL_Surface* image = SDL_LoadBMP(path.c_str());
    // A file SDL cannot decode gives an empty Picture instead of a null surface.
    if (image == nullptr)
        return {};
    Picture picture = read_surface(image);
    // The surface is freed only after its pixels are copied into the returned picture.
    SDL_FreeSurface(image);
    return picture;
}
