// What every page shows, in every browser engine: the page played with a keyboard alone.
#include "played_game.h"

namespace {

// Shift+Tab: the control before.
void tab_back(const GameView& view)
{
    view.key("Shift_L", true);
    tap(view, "Tab");
    view.key("Shift_L", false);
}

// From the room, which has the keyboard as the page loads: Space slams,
// Tab reaches "New table", which Enter and Space press as buttons are
// pressed (no slam), N and the full-screen key work wherever the keyboard
// is, Shift+Tab leads back to the room, and Escape ends the run. The
// pointer only places the fist over the table, as steering is the mouse's.
TEST_F(PlayedGame, PlaysWithAKeyboardAlone)
{
    ASSERT_TRUE(start_game());
    const FramePlacement first = shown;
    ASSERT_TRUE(slam_the_table(first)) << "Space, the room having the keyboard";

    tap(view, "Tab");
    tap(view, "Return");
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }))
        << "Enter on \"New table\" brought no new table";
    EXPECT_EQ(shown.arm_y, rest_y) << "Enter is no slam: the frame showed " << describe_placement(shown);

    const FramePlacement second = shown;
    tab_back(view);
    ASSERT_TRUE(slam_the_table(second)) << "Space, back in the room after Shift+Tab";
    tap(view, "Tab");
    tap(view, "space");
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }))
        << "Space on \"New table\" brought no new table";
    EXPECT_EQ(shown.arm_y, rest_y) << "Space on a focused button is the button's, no slam: the frame showed "
                                   << describe_placement(shown);

    // The full-screen key, in and out, with the game playing on.
    tap(view, "f");
    tap(view, "f");
    const FramePlacement third = shown;
    tab_back(view);
    ASSERT_TRUE(slam_the_table(third)) << "after the full-screen key, twice";
    tap(view, "n");
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }))
        << "N brought no new table";

    tap(view, "Escape");
    const ExitResult result = view.wait_for_exit(condition_deadline);
    EXPECT_TRUE(result.exited) << describe(result) << platform_note();
    EXPECT_EQ(result.status, 0);
}

}  // namespace
