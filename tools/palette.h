// Choosing a sprite's 256 colours, with its see-through colour kept exact.
#pragma once

#include "bitmap_file.h"

#include <vector>

// A palette for the picture: `key` first, then up to 255 colours cut from the
// picture's other pixels (median cut), none of them equal to the key.
std::vector<Rgb> choose_palette(const Picture& picture, Rgb key);

// The picture in the palette's colours. Pixels equal to `key` stay the key;
// the others take their nearest colour with the error spread to their
// neighbours (Floyd-Steinberg), never onto or into see-through pixels.
Picture to_palette(const Picture& picture, const std::vector<Rgb>& palette, Rgb key);
