// Any SDL surface read back as plain RGB, whatever its pixel format.
#pragma once

#include "bitmap_file.h"

#include "SDL.h"

#include <string>

// Each pixel through the surface's own format; a colour key is kept as a colour.
Picture read_surface(SDL_Surface* surface);

// A bitmap file as SDL decodes it, in plain RGB; empty when SDL cannot read it.
Picture read_bitmap_file(const std::string& path);
