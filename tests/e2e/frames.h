// Reading a played frame back from a screenshot, on any platform: the coded
// test pictures say what was drawn where.
#pragma once

#include "game.h"
#include "test_pictures.h"

#include <optional>
#include <string>

// The game's 640x480, as a screenshot holds it.
constexpr int game_width = window_width;
constexpr int game_height = window_height;

struct Point {
    int x = 0;
    int y = 0;
};

// Where the game's 640x480 lies inside a picture of its whole window, found
// from the coded background (each of its pixels names its own position).
std::optional<Point> find_game_area(const Picture& window_shot);

// The part of `picture` at `corner`, `width` by `height`; black outside it.
Picture crop(const Picture& picture, Point corner, int width, int height);

// True when `shot` is, pixel for pixel, the frame composed from `where`.
bool shows_exactly(const Picture& shot, const TestPictures& pictures, const FramePlacement& where);

// Where the arm and the table stand, in words, for a test's message.
std::string describe_placement(const FramePlacement& where);

// Reads where everything stands from one screenshot of the game's area, and
// accepts it only if the whole screenshot is exactly the frame composed from
// those places. An arm wholly hidden (behind the head, say) is looked for at
// `hidden_arm_x`, at every height the arm can take; where the frame would
// look the same at several, it is read at the lowest of them, so that a
// hidden arm reads as at rest only when nothing else would show the same.
std::optional<FramePlacement> read_frame(const Picture& shot, const TestPictures& pictures,
                                         std::optional<int> hidden_arm_x);

// Where to bring the arm down on a table standing at `table_x`: over the
// table, with a strip of the arm left of both the table and the head, so
// that every frame of the slam and of the rise shows the arm's height.
int slam_arm_x(int table_x);
