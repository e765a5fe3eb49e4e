// Recognising a first frame drawn from the shipped pictures, which carry no
// codes: the head over the background, above any table, is known beforehand.
#pragma once

#include "frames.h"

#include <string>

struct KnownRegion {
    Picture picture;  // empty when the pictures could not be read
    Point at;         // where it lies in the game's 640x480
};

// The head over the background in the rows above any table, as the pictures
// in `game_folder`'s img/ show it.
KnownRegion head_over_background(const std::string& game_folder);

// Where the game's 640x480 lies in a picture of its window, found from
// `region` near the window's top-left corner (a frame the platform draws,
// if any, is narrow).
std::optional<Point> find_known_region(const Picture& window_shot, const KnownRegion& region);
