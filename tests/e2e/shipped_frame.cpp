// Recognising a first frame drawn from the shipped pictures, which carry no
// codes: the head over the background, above any table, is known beforehand.
#include "shipped_frame.h"

#include "scene.h"
#include "surface_picture.h"
#include "table.h"

namespace {

// Column of the game's picture where the region starts; the head is drawn from this column, so
// head column 0 lies over background column `head_x`.
constexpr int head_x = head_layout.x;
// The region's height: these rows hold no table, so they look the same in every first frame.
constexpr int rows_above_any_table = table_y_min;
// Offsets 0 to 39 are tried on each axis, so a platform frame up to 39 pixels wide on the left or
// top is found.
constexpr int widest_frame = 40;

}  // namespace

KnownRegion head_over_background(const std::string& game_folder)
{
    const Picture background = read_bitmap_file(game_folder + "/" + background_path);
    const Picture head = read_bitmap_file(game_folder + "/" + head_path);
    // The region spans from `head_x` to the right edge of the game, placed at (head_x, 0).
    KnownRegion region{make_picture(game_width - head_x, rows_above_any_table, Rgb{}), {head_x, 0}};
    // Pictures of the wrong size give an empty region.
    if (background.width != game_width || head.width < region.picture.width ||
        head.height < region.picture.height)
        return {};
    for (int y = 0; y < region.picture.height; ++y) {
        for (int x = 0; x < region.picture.width; ++x) {
            const Rgb sprite = head.at(x, y);
            // Key-coloured head pixels let the background show through.
            region.picture.at(x, y) = sprite == key_colour ? background.at(head_x + x, y) : sprite;
        }
    }
    return region;
}

std::optional<Point> find_known_region(const Picture& window_shot, const KnownRegion& region)
{
    const Picture& wanted = region.picture;
    for (int y = 0; y < widest_frame; ++y) {
        for (int x = 0; x < widest_frame; ++x) {
            const Point corner{x + region.at.x, y + region.at.y};
            // A corner where the region would run past the shot cannot match.
            if (corner.x + wanted.width > window_shot.width || corner.y + wanted.height > window_shot.height)
                continue;
            if (first_difference(wanted, crop(window_shot, corner, wanted.width, wanted.height)).empty())
                return Point{x, y};
        }
    }
    return std::nullopt;
}
