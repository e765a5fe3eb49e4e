// Tables are placed at random, smashed by the arm, and replaced on N.
#include "arm.h"
#include "sdl_fixture.h"
#include "table.h"

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// A seed, the C library's first two draws after it, and where the new
// table stands, worked out by hand from the draws: x from the first
// (122 + draw % 400), y from the second (140 + draw % 240).
struct PlacementCase {
    unsigned seed;
    int first_draw;
    int second_draw;
    int x;
    int y;
};

// glibc's draws; drawn y first, seed 1 would give (208, 243).
constexpr PlacementCase hand_worked_placements[] = {
    {1, 1804289383, 846930886, 305, 306},
    {7, 1045618677, 1863967299, 399, 239},
    {12345, 383100999, 858300821, 321, 241},
};

// Why the hand-worked spots do not hold for this C library's draws; empty
// when they do. The draws are taken.
std::string other_draws(const PlacementCase& c)
{
    std::srand(c.seed);
    const int first = std::rand();
    const int second = std::rand();
    if (first == c.first_draw && second == c.second_draw)
        return "";
    return "this C library draws " + std::to_string(first) + ", " + std::to_string(second) + " after srand(" +
           std::to_string(c.seed) + "), not glibc's " + std::to_string(c.first_draw) + ", " +
           std::to_string(c.second_draw);
}

TEST_F(SdlGame, NewTableIsPlacedFromTwoDrawsXFirst)
{
    for (const PlacementCase& c : hand_worked_placements) {
        if (const std::string other = other_draws(c); !other.empty())
            GTEST_SKIP() << other;

        std::srand(c.seed);
        state.table_state = TABLE_NEW;
        update_table(state);

        EXPECT_EQ(state.table_rect.x, c.x) << "seed " << c.seed;
        EXPECT_EQ(state.table_rect.y, c.y) << "seed " << c.seed;
        EXPECT_EQ(state.table_state, TABLE_STANDING);
        EXPECT_EQ(state.shown_table_image, state.table_image);
    }
}

TEST_F(SdlGame, PlacedTablesCoverTheirWholeRangeAndNoMore)
{
    std::srand(2026);
    int left = 10000, right = -10000, top = 10000, bottom = -10000;
    state.arm_rect.y = -150;
    for (int i = 0; i < 20000; ++i) {
        state.table_state = TABLE_NEW;
        update_table(state);
        left = std::min(left, int{state.table_rect.x});
        right = std::max(right, int{state.table_rect.x});
        top = std::min(top, int{state.table_rect.y});
        bottom = std::max(bottom, int{state.table_rect.y});
    }
    EXPECT_EQ(left, table_x_min);
    EXPECT_EQ(right, table_x_max);
    EXPECT_EQ(top, table_y_min);
    EXPECT_EQ(bottom, table_y_max);
}

struct HitCase {
    int dx;  // arm x - table x
    int dy;  // table y - arm y
    bool hit;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << "dx " << c.dx << " dy " << c.dy; }

class HitWindow : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitWindow, BoundariesOfTheHitWindow)
{
    const HitCase c = GetParam();
    const SDL_Rect table{300, 250, 244, 154};
    const SDL_Rect arm{static_cast<Sint16>(300 + c.dx), static_cast<Sint16>(250 - c.dy), 200, 297};
    EXPECT_EQ(arm_hits_table(arm, table), c.hit) << "dx " << c.dx << " dy " << c.dy;
}

INSTANTIATE_TEST_SUITE_P(
    Corners, HitWindow,
    ::testing::Values(HitCase{0, 100, true}, HitCase{99, 100, true}, HitCase{-99, 100, true},
                      HitCase{100, 100, false}, HitCase{-100, 100, false}, HitCase{0, 253, true},
                      HitCase{0, -53, true}, HitCase{0, 254, false}, HitCase{0, -54, false},
                      HitCase{99, 253, true}, HitCase{-99, -53, true}, HitCase{100, 254, false},
                      HitCase{-100, -54, false}, HitCase{99, 254, false}, HitCase{100, 253, false}));

TEST_F(SdlGame, StandingTableIsSmashedInPlaceOnlyWhenHit)
{
    state.table_state = TABLE_STANDING;
    state.shown_table_image = state.table_image;
    state.table_rect.x = 300;
    state.table_rect.y = 300;
    state.arm_rect.x = 400;  // dx 100: just out of reach
    state.arm_rect.y = 200;
    update_table(state);
    EXPECT_EQ(state.table_state, TABLE_STANDING);

    state.arm_rect.x = 399;
    update_table(state);
    EXPECT_EQ(state.table_state, TABLE_SMASHED);
    EXPECT_EQ(state.shown_table_image, state.table_smashed_image);
    EXPECT_EQ(state.table_rect.x, 300);
    EXPECT_EQ(state.table_rect.y, 300);

    state.arm_rect.x = 0;  // smashed stays smashed, hit or not
    update_table(state);
    state.arm_rect.x = 300;
    update_table(state);
    EXPECT_EQ(state.table_state, TABLE_SMASHED);
    EXPECT_EQ(state.shown_table_image, state.table_smashed_image);
}

TEST_F(SdlGame, ArmAtRestNeverHits)
{
    std::srand(99);
    for (int i = 0; i < 2000; ++i) {
        state.table_state = TABLE_NEW;
        update_table(state);
        state.arm_rect.x = state.table_rect.x;
        state.arm_rect.y = rest_y;
        update_table(state);
        ASSERT_EQ(state.table_state, TABLE_STANDING);
    }
}

TEST_F(SdlGame, NewTableIsNotSmashedInTheFrameThatPlacesIt)
{
    const PlacementCase& c = hand_worked_placements[0];
    if (const std::string other = other_draws(c); !other.empty())
        GTEST_SKIP() << other;
    std::srand(c.seed);
    state.arm_rect.x = static_cast<Sint16>(c.x);
    state.arm_rect.y = static_cast<Sint16>(c.y - drop_step);  // squarely on where it lands
    update_table(state);
    EXPECT_EQ(state.table_state, TABLE_STANDING);
    ASSERT_EQ(state.table_rect.x, c.x);
    ASSERT_EQ(state.table_rect.y, c.y);
    update_table(state);
    EXPECT_EQ(state.table_state, TABLE_SMASHED);
}

TEST_F(SdlGame, SlamFromRestAlwaysSmashesATableUnderTheArm)
{
    // The hit window is 307 rows tall and the arm falls 100 rows a frame, so
    // no table in reach can be jumped over.
    constexpr int rows_between_tables = 7;
    for (int table_y = table_y_min; table_y < table_y_min + table_y_choices; table_y += rows_between_tables) {
        for (const int dx : {-hit_dx_reach, 0, hit_dx_reach}) {
            state.table_state = TABLE_STANDING;
            state.shown_table_image = state.table_image;
            state.table_rect.x = 300;
            state.table_rect.y = static_cast<Sint16>(table_y);
            state.arm_y = rest_y;
            state.slam_held = true;
            SDL_WarpMouse(static_cast<Uint16>(300 + dx + pointer_offset), 10);
            for (int frame = 0; frame < 6; ++frame) {
                update_arm(state);
                update_table(state);
            }
            EXPECT_EQ(state.table_state, TABLE_SMASHED) << "table y " << table_y << " dx " << dx;
        }
    }
}

TEST_F(SdlGame, NInEachTableStateBringsAnIntactTableAtANewSpot)
{
    std::srand(31);
    SDL_WarpMouse(5, 5);  // the arm far off to the left: nothing gets hit
    play_frame();
    ASSERT_EQ(state.table_state, TABLE_STANDING);

    // Each state with a seed whose spot is worked out by hand.
    constexpr TableState states[] = {TABLE_STANDING, TABLE_SMASHED, TABLE_NEW};
    static_assert(std::size(states) <= std::size(hand_worked_placements));
    for (size_t i = 0; i < std::size(states); ++i) {
        const TableState before = states[i];
        const PlacementCase& c = hand_worked_placements[i];
        if (const std::string other = other_draws(c); !other.empty())
            GTEST_SKIP() << other;
        state.table_state = before;
        state.shown_table_image = before == TABLE_SMASHED ? state.table_smashed_image : state.table_image;
        // A spot no draw gives: the table N brings can stand anywhere else,
        // so whatever the draws, it is seen to have moved.
        state.table_rect.x = table_x_min - 1;
        state.table_rect.y = table_y_min - 1;
        const SDL_Rect old_spot = state.table_rect;
        std::srand(c.seed);

        push_key(SDL_KEYDOWN, SDLK_n);
        play_frame();

        EXPECT_EQ(state.table_state, TABLE_STANDING);
        EXPECT_EQ(state.shown_table_image, state.table_image);
        EXPECT_EQ(state.table_rect.x, c.x);
        EXPECT_EQ(state.table_rect.y, c.y);
        // Elsewhere: where the game put it, not where the draws say it goes.
        EXPECT_TRUE(state.table_rect.x != old_spot.x || state.table_rect.y != old_spot.y)
            << "the table stayed at " << old_spot.x << "," << old_spot.y;
    }
}

TEST_F(SdlGame, RisingArmSmashesATablePlacedUnderItWithoutSpace)
{
    SDL_WarpMouse(320, 10);
    state.slam_held = true;
    for (int frame = 0; frame < 6; ++frame)
        update_arm(state);
    ASSERT_EQ(state.arm_y, lowest_y);
    state.slam_held = false;

    // N puts the table right under the rising arm's path.
    state.table_state = TABLE_NEW;
    std::srand(77);
    update_arm(state);
    update_table(state);
    state.table_rect.x = state.arm_rect.x;  // keep the random y, move it under the arm
    ASSERT_EQ(state.table_state, TABLE_STANDING);

    int frames = 0;
    while (state.table_state == TABLE_STANDING && frames < 40) {
        update_arm(state);
        update_table(state);
        ++frames;
    }
    EXPECT_EQ(state.table_state, TABLE_SMASHED);
    EXPECT_FALSE(state.slam_held);
}

}  // namespace
