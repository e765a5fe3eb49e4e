// Test pictures of the game's sizes whose pixels tell which picture and where.
#pragma once

#include "arm.h"
#include "bitmap_file.h"
#include "table.h"

#include <string>

// A fresh folder that is removed with everything in it at the end of the test.
struct TempFolder {
    std::string path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

struct TestPictures {
    Picture background;
    Picture arm;
    Picture head;
    Picture table;
    Picture table_smashed;
};

constexpr Rgb key_colour{0, 255, 0};

// The blue of every pixel of each test sprite (the arm's lower 41 rows use arm_tag + 1).
constexpr uint8_t arm_tag = 7;
constexpr uint8_t head_tag = 9;
constexpr uint8_t table_tag = 10;
constexpr uint8_t table_smashed_tag = 11;

// The arm's left edge is see-through from top to bottom, this many columns wide.
constexpr int arm_see_through_left = 30;

// Each sprite's colour names the picture and the pixel's place in it, and each
// has see-through holes in pure green, so a screenshot shows what lies on top.
TestPictures make_test_pictures();

// Writes the five pictures under folder/img with the game's file names.
bool write_test_pictures(const std::string& folder, const TestPictures& pictures);

// The last spot a new table can stand at.
constexpr int table_x_max = table_x_min + table_x_choices - 1;
constexpr int table_y_max = table_y_min + table_y_choices - 1;

// Where the moving pictures stand in one frame.
struct FramePlacement {
    int arm_x = 0;
    int arm_y = rest_y;
    int table_x = 0;
    int table_y = 0;
    bool table_smashed = false;
};

// The frame the game should show: background, arm, table, head, later layers
// over earlier ones, see-through where a sprite is pure green, clipped to
// the 640x480 window. Composed here independently of SDL.
Picture compose_expected_frame(const TestPictures& pictures, const FramePlacement& placement);

// The first pixel where two frames differ, as text; empty when they match.
std::string first_difference(const Picture& expected, const Picture& actual);
