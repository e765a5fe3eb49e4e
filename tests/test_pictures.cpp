// Test pictures of the game's sizes whose pixels tell which picture and where.
#include "test_pictures.h"

#include "scene.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

// Where the game draws the head and how large its screen is, from the game itself.
constexpr int screen_width = background_layout.w;
constexpr int screen_height = background_layout.h;
constexpr int head_x = head_layout.x;
constexpr int head_y = head_layout.y;

Picture coded(int width, int height, Rgb (*colour_at)(int x, int y))
{
    Picture picture = make_picture(width, height, key_colour);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = colour_at(x, y);
    return picture;
}

void punch_hole(Picture& picture, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            picture.at(x, y) = key_colour;
}

// The end-to-end tests compose a frame for every look at the screen, some
// twenty a second: each row is clipped once, not each pixel.
void layer(Picture& frame, const Picture& sprite, int left, int top, bool keyed)
{
    const int first_x = std::max(0, -left);
    const int last_x = std::min(sprite.width, frame.width - left);
    for (int y = std::max(0, -top); y < sprite.height && top + y < frame.height; ++y) {
        for (int x = first_x; x < last_x; ++x) {
            const Rgb colour = sprite.at(x, y);
            if (!keyed || colour != key_colour)
                frame.at(left + x, top + y) = colour;
        }
    }
}

}  // namespace

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mordavex-test-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string{};
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

TestPictures make_test_pictures()
{
    TestPictures p;
    // Red and green give the pixel's place in its picture; blue tags the
    // picture, so one pixel of a screenshot tells what was drawn where.
    // Background: blue 0..6 and every pixel different; its pure green at
    // (0, 255) must stay green on screen.
    p.background = coded(background_layout.w, background_layout.h, [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>((x >> 8) | ((y >> 8) << 2))};
    });
    p.arm = coded(arm_layout.w, arm_layout.h, [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(arm_tag + (y >> 8))};
    });
    p.head = coded(head_layout.w, head_layout.h, [](int x, int y) { return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), head_tag}; });
    p.table = coded(table_layout.w, table_layout.h, [](int x, int y) { return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), table_tag}; });
    p.table_smashed = coded(table_layout.w, table_layout.h, [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), table_smashed_tag};
    });

    punch_hole(p.arm, 80, 200, 120, 260);  // a window through the fist
    punch_hole(p.arm, 0, 0, arm_see_through_left, arm_layout.h);
    punch_hole(p.head, 0, 150, 60, 205);   // the lower left corner
    punch_hole(p.table, 0, 0, 244, 30);    // above the table top
    punch_hole(p.table, 60, 90, 180, 154); // between the legs
    punch_hole(p.table_smashed, 0, 0, 244, 60);
    return p;
}

bool write_test_pictures(const std::string& folder, const TestPictures& pictures)
{
    // The pictures' folder, as the game's paths name it.
    const std::string img = folder + "/" + std::filesystem::path(background_path).parent_path().string();
    mkdir(img.c_str(), 0755);
    return write_file(folder + "/" + background_path, encode_bmp24(pictures.background)) &&
           write_file(folder + "/" + arm_path, encode_bmp24(pictures.arm)) &&
           write_file(folder + "/" + head_path, encode_bmp24(pictures.head)) &&
           write_file(folder + "/" + table_path, encode_bmp24(pictures.table)) &&
           write_file(folder + "/" + table_smashed_path, encode_bmp24(pictures.table_smashed));
}

Picture compose_expected_frame(const TestPictures& pictures, const FramePlacement& placement)
{
    Picture frame = make_picture(screen_width, screen_height, Rgb{});
    if (pictures.background.width == screen_width && pictures.background.height == screen_height)
        frame.pixels = pictures.background.pixels;
    else
        layer(frame, pictures.background, 0, 0, false);
    layer(frame, pictures.arm, placement.arm_x, placement.arm_y, true);
    layer(frame, placement.table_smashed ? pictures.table_smashed : pictures.table, placement.table_x,
          placement.table_y, true);
    layer(frame, pictures.head, head_x, head_y, true);
    return frame;
}

std::string first_difference(const Picture& expected, const Picture& actual)
{
    if (expected.width != actual.width || expected.height != actual.height)
        return "sizes differ";
    // Alike, as nearly every look at a played frame finds: one comparison.
    static_assert(sizeof(Rgb) == 3, "pixels compare as bytes");
    if (std::memcmp(expected.pixels.data(), actual.pixels.data(), expected.pixels.size() * sizeof(Rgb)) == 0)
        return {};
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const Rgb e = expected.at(x, y);
            const Rgb a = actual.at(x, y);
            if (e != a) {
                std::ostringstream out;
                out << "at " << x << "," << y << " expected (" << int{e.r} << "," << int{e.g} << "," << int{e.b}
                    << ") got (" << int{a.r} << "," << int{a.g} << "," << int{a.b} << ")";
                return out.str();
            }
        }
    }
    return {};
}
