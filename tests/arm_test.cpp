// The arm follows the pointer, drops while Space is held and rises back.
#include "arm.h"
#include "sdl_fixture.h"

#include <vector>

namespace {

// Runs update_arm for the given number of frames and records each frame's drawn height.
std::vector<int> heights_over(GameState& state, int frames)
{
    std::vector<int> heights;
    for (int i = 0; i < frames; ++i) {
        update_arm(state);
        // The rectangle is what the frame draws and the table's hit reads;
        // arm_y is what the next frame moves on from.
        EXPECT_EQ(state.arm_rect.y, state.arm_y) << "the drawing rectangle follows arm_y";
        heights.push_back(state.arm_rect.y);
    }
    return heights;
}

TEST_F(SdlGame, ArmStaysAtRestWithoutSpace)
{
    // The rise of 20 from -150 would give -170, which the rest_y clamp holds at -150.
    EXPECT_EQ(heights_over(state, 3), (std::vector<int>{-150, -150, -150}));
}

TEST_F(SdlGame, HoldingSpaceDropsTheArmToItsLowestAndKeepsItThere)
{
    state.slam_held = true;
    // From -150, each frame adds 100: -50, 50, 150, 250, 350. The next step would reach 450 and is
    // clamped to 380.
    EXPECT_EQ(heights_over(state, 8), (std::vector<int>{-50, 50, 150, 250, 350, 380, 380, 380}));
}

TEST_F(SdlGame, ReleasedArmRisesBackToRestOnTheTwentySeventhFrame)
{
    state.slam_held = true;
    // Six drops reach the 380 floor: five steps of 100, then the clamp.
    heights_over(state, 6);
    ASSERT_EQ(state.arm_y, lowest_y);

    state.slam_held = false;
    // Frame k reads 380 - 20(k+1): index 25 is -140, and index 26 would be -160, clamped to -150.
    const std::vector<int> rising = heights_over(state, 28);
    EXPECT_EQ(rising.front(), 360);
    EXPECT_EQ(rising[1], 340);
    EXPECT_EQ(rising[25], -140);
    EXPECT_EQ(rising[26], -150);
    EXPECT_EQ(rising[27], -150);
}

TEST_F(SdlGame, SpaceAgainHalfwayTurnsTheArmBackDown)
{
    state.slam_held = true;
    // Two drops from -150 give -50, then 50; released, it rises to 30 and 10, and Space again adds
    // 100 to reach 110.
    heights_over(state, 2);  // 50
    state.slam_held = false;
    EXPECT_EQ(heights_over(state, 2), (std::vector<int>{30, 10}));
    state.slam_held = true;
    EXPECT_EQ(heights_over(state, 1), (std::vector<int>{110}));
}

struct PointerCase {
    int pointer_x;
    int arm_x;
};

// Names each case by its pointer in the test output.
void PrintTo(const PointerCase& c, std::ostream* out) { *out << "pointer x " << c.pointer_x; }

class ArmSideways : public SdlGame, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(ArmSideways, ArmIsCentredOnThePointer)
{
    // Only x is read by update_arm; the arm's x is the pointer's x minus 100, so pointer 0 puts
    // the arm at -100.
    SDL_WarpMouse(static_cast<Uint16>(GetParam().pointer_x), 200);
    update_arm(state);
    EXPECT_EQ(state.arm_rect.x, GetParam().arm_x);
}

INSTANTIATE_TEST_SUITE_P(Pointer, ArmSideways,
                         ::testing::Values(PointerCase{0, -100}, PointerCase{1, -99}, PointerCase{320, 220},
                                           PointerCase{639, 539}));

TEST_F(SdlGame, ArmMovesWhateverTheTable)
{
    // arm_y is reset each pass, so every table state starts at rest: -150 + 100 = -50, and pointer
    // 400 - 100 = 300.
    for (const TableState table : {TABLE_NEW, TABLE_STANDING, TABLE_SMASHED}) {
        state.table_state = table;
        state.arm_y = rest_y;
        state.slam_held = true;
        SDL_WarpMouse(400, 100);
        update_arm(state);
        EXPECT_EQ(state.arm_y, rest_y + drop_step);
        EXPECT_EQ(state.arm_rect.x, 300);
        EXPECT_EQ(state.table_state, table);
    }
}

}  // namespace
