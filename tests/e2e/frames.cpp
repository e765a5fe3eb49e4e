// Reading a played frame back from a screenshot, on any platform: the coded
// test pictures say what was drawn where.
#include "frames.h"

#include "scene.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr int arm_height_step = 10;  // every height the arm takes: it moves by 100 down and 20 up
constexpr int sample_step = 4;       // every fourth pixel each way is plenty to vote with
constexpr int votes_needed = 2000;   // a visible background, not a stray colour that looks coded
constexpr uint8_t highest_background_blue = 6;

// Columns of the arm a slam keeps clear of the table and the head.
constexpr int arm_strip_in_sight = 10;
static_assert(head_layout.x - arm_see_through_left - arm_strip_in_sight >= table_x_max - hit_dx_reach,
              "a slam beside the head still comes down on the farthest table");

}  // namespace

std::string describe_placement(const FramePlacement& where)
{
    return "arm at (" + std::to_string(where.arm_x) + ", " + std::to_string(where.arm_y) + "), " +
           (where.table_smashed ? "smashed" : "intact") + " table at (" + std::to_string(where.table_x) + ", " +
           std::to_string(where.table_y) + ")";
}

std::optional<Point> find_game_area(const Picture& window_shot)
{
    std::map<std::pair<int, int>, int> votes;
    for (int y = 0; y < window_shot.height; y += sample_step) {
        for (int x = 0; x < window_shot.width; x += sample_step) {
            const Rgb c = window_shot.at(x, y);
            if (c.b > highest_background_blue)
                continue;
            const int game_x = c.r + 256 * (c.b & 3);
            const int game_y = c.g + 256 * (c.b >> 2);
            ++votes[{x - game_x, y - game_y}];
        }
    }
    std::optional<Point> best;
    int most = votes_needed - 1;
    for (const auto& [corner, count] : votes) {
        if (count > most) {
            most = count;
            best = Point{corner.first, corner.second};
        }
    }
    return best;
}

Picture crop(const Picture& picture, Point corner, int width, int height)
{
    Picture part = make_picture(width, height, Rgb{});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int from_x = corner.x + x;
            const int from_y = corner.y + y;
            if (from_x >= 0 && from_y >= 0 && from_x < picture.width && from_y < picture.height)
                part.at(x, y) = picture.at(from_x, from_y);
        }
    }
    return part;
}

bool shows_exactly(const Picture& shot, const TestPictures& pictures, const FramePlacement& where)
{
    return first_difference(compose_expected_frame(pictures, where), shot).empty();
}

std::optional<FramePlacement> read_frame(const Picture& shot, const TestPictures& pictures,
                                         std::optional<int> hidden_arm_x)
{
    bool arm_seen = false;
    bool table_seen = false;
    FramePlacement where;
    for (int y = 0; y < shot.height && !(arm_seen && table_seen); ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Rgb c = shot.at(x, y);
            if (!table_seen && (c.b == table_tag || c.b == table_smashed_tag)) {
                where.table_x = x - c.r;
                where.table_y = y - c.g;
                where.table_smashed = c.b == table_smashed_tag;
                table_seen = true;
            } else if (!arm_seen && (c.b == arm_tag || c.b == arm_tag + 1)) {
                where.arm_x = x - c.r;
                where.arm_y = y - (c.g + (c.b - arm_tag) * 256);
                arm_seen = true;
            }
        }
    }
    if (!table_seen)
        return std::nullopt;
    if (arm_seen)
        return shows_exactly(shot, pictures, where) ? std::optional(where) : std::nullopt;
    if (hidden_arm_x) {
        // From the lowest up: an arm still rising behind the head looks just
        // like one at rest there, and must not pass for one.
        where.arm_x = *hidden_arm_x;
        for (where.arm_y = lowest_y; where.arm_y >= rest_y; where.arm_y -= arm_height_step) {
            if (shows_exactly(shot, pictures, where))
                return where;
        }
    }
    return std::nullopt;
}

int slam_arm_x(int table_x)
{
    return std::min(table_x, int{head_layout.x}) - arm_see_through_left - arm_strip_in_sight;
}
