// What every platform's build must do, played as a player would, in a real
// window or on a real page: CTest runs these once per launcher.
#include "played_game.h"

#include <cstdio>
#include <fstream>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// The first frame: the arm at rest over the pointer, an intact table
// somewhere within its range.
void expect_first_frame(const FramePlacement& shown)
{
    EXPECT_EQ(shown.arm_x, window_width / 2 - pointer_offset);
    EXPECT_EQ(shown.arm_y, rest_y);
    EXPECT_FALSE(shown.table_smashed);
    EXPECT_GE(shown.table_x, table_x_min);
    EXPECT_LE(shown.table_x, table_x_max);
    EXPECT_GE(shown.table_y, table_y_min);
    EXPECT_LE(shown.table_y, table_y_max);
}

TEST_F(PlayedGame, WindowAndFirstFrame)
{
    ASSERT_TRUE(start_game());
    EXPECT_EQ(view.title(), window_title);
    EXPECT_TRUE(view.fits_its_window());
    expect_first_frame(shown);
}

TEST_F(PlayedGame, ArmFollowsThePointer)
{
    ASSERT_TRUE(start_game());
    for (const int pointer_x : {0, 150, 639}) {
        view.move_pointer(pointer_x, 100);
        // At the far right the resting arm lies wholly behind the head.
        EXPECT_TRUE(wait_for_frame([&](const FramePlacement& f) { return f.arm_x == pointer_x - pointer_offset; },
                                   pointer_x - pointer_offset))
            << "pointer at " << pointer_x;
    }
}

TEST_F(PlayedGame, HoldingSpaceDrivesTheArmDownAndReleasingLetsItRise)
{
    ASSERT_TRUE(start_game());
    view.move_pointer(0, 100);  // the arm far left of any table: nothing gets hit
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == -pointer_offset; }));

    view.key("space", true);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }));
    view.key("space", false);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y > rest_y && f.arm_y < lowest_y; }))
        << "the arm rises step by step";
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }));
    EXPECT_FALSE(shown.table_smashed);
}

TEST_F(PlayedGame, SlamSmashesTheTableAndNBringsANewOne)
{
    ASSERT_TRUE(start_game());
    const FramePlacement before = shown;
    const int arm_x = slam_arm_x(before.table_x);
    view.move_pointer(arm_x + pointer_offset, 100);  // the fist over the table, in sight
    ASSERT_TRUE(wait_for_frame([arm_x](const FramePlacement& f) { return f.arm_x == arm_x; }));

    view.key("space", true);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.table_smashed; }));
    EXPECT_EQ(shown.table_x, before.table_x) << "smashed where it stood";
    EXPECT_EQ(shown.table_y, before.table_y);
    view.key("space", false);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }));
    EXPECT_TRUE(shown.table_smashed) << "stays smashed until N";

    tap(view, "n");
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }));
    EXPECT_GE(shown.table_x, table_x_min);
    EXPECT_LE(shown.table_x, table_x_max);
}

// The player turns to another window, or tab, with Space held: the game
// lets go of it, as a desktop's SDL does when its window loses the
// keyboard, and the fist rises; back in the game, Space slams again.
TEST_F(PlayedGame, SpaceHeldAsTheWindowLosesTheKeyboardIsLetGo)
{
    ASSERT_TRUE(start_game());
    view.move_pointer(0, 100);  // the arm far left of any table: nothing gets hit
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == -pointer_offset; }));
    view.key("space", true);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }));
    view.focus(false);
    if (launcher.can.frames_while_away) {
        EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }))
            << "the fist stayed down after the window lost the keyboard";
        view.focus(true);
    } else {
        view.focus(true);  // Space still held, as far as the browser knows
        EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }))
            << "the fist stayed down after the window lost the keyboard";
    }
    view.key("space", false);  // let go elsewhere, long ago: nothing more happens
    // A frame apart: X would take a release and a press at once for a held key's repeat.
    view.move_pointer(20, 100);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == 20 - pointer_offset; }));
    view.key("space", true);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }))
        << "Space no longer slams once the window has the keyboard again";
    view.key("space", false);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }));
}

// Space let go while Alt is held is let go: a modifier never keeps a key down.
TEST_F(PlayedGame, SpaceLetGoWhileAltIsHeldLetsTheFistRise)
{
    ASSERT_TRUE(start_game());
    view.move_pointer(0, 100);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == -pointer_offset; }));
    view.key("space", true);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }));
    view.key("Alt_L", true);
    view.key("space", false);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }))
        << "the fist stayed down: Space's release, with Alt held, never reached the game";
    view.key("Alt_L", false);
}

enum class Ending { escape, close_request };

std::string ending_name(const ::testing::TestParamInfo<Ending>& info)
{
    return info.param == Ending::escape ? "Escape" : "CloseRequest";
}

void PrintTo(Ending ending, std::ostream* out) { *out << ending_name({ending, 0}); }

class EndedGame : public PlayedGame, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedGame, EndsWithStatusZeroAndPrintsNothing)
{
    if (GetParam() == Ending::close_request && !launcher.can.close_request)
        GTEST_SKIP() << launcher.name << " has no close request to send";
    ASSERT_TRUE(start_game());
    if (GetParam() == Ending::escape)
        tap(view, "Escape");
    else
        view.request_close();
    const ExitResult result = view.wait_for_exit(condition_deadline);
    EXPECT_TRUE(result.exited) << describe(result) << platform_note();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(view.output(), "") << platform_note();
}

INSTANTIATE_TEST_SUITE_P(Player, EndedGame, ::testing::Values(Ending::escape, Ending::close_request), ending_name);

struct StartFailure {
    const char* name;
    bool Capabilities::*needs;  // what the launcher must be able to do for this case; null: nothing
    const char* broken_file;  // removed, or overwritten when `contents` is not empty
    std::string_view contents;
    const char* video_driver;  // null: the X server's
    const char* cause;         // what the one line must name
};

void PrintTo(const StartFailure& f, std::ostream* out) { *out << f.name; }

class GameThatCannotStart : public PlayedGame, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(GameThatCannotStart, EndsWithStatusOneAndOneLineNamingTheCause)
{
    const StartFailure f = GetParam();
    if (f.needs != nullptr && !(launcher.can.*f.needs))
        GTEST_SKIP() << launcher.name << " cannot play this case: it hands the game no environment";
    if (f.broken_file != nullptr) {
        const std::string path = folder.path + "/img/" + f.broken_file;
        std::remove(path.c_str());
        if (!f.contents.empty())
            std::ofstream(path, std::ios::binary) << f.contents;
    }
    Environment environment;
    if (f.video_driver != nullptr)
        environment["SDL_VIDEODRIVER"] = f.video_driver;
    ASSERT_TRUE(launch(environment));

    // It fails as it starts: as long as a start may take.
    const ExitResult result = view.wait_for_exit(start_up_deadline);
    ASSERT_TRUE(result.exited) << "hung or crashed: the game " << describe(result) << " (its end waited for "
                               << seconds_text(start_up_deadline) << " from its launch)" << platform_note();
    EXPECT_EQ(result.status, 1);
    const std::string output = view.output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output << platform_note();
    EXPECT_EQ(output.rfind("mordavex: ", 0), 0u) << output << platform_note();
    EXPECT_NE(output.find(f.cause), std::string::npos) << output << platform_note();
}

INSTANTIATE_TEST_SUITE_P(
    Player, GameThatCannotStart,
    ::testing::Values(StartFailure{"MissingPicture", nullptr, "arm.bmp", {}, nullptr,
                                   "img/arm.bmp"},
                      StartFailure{"CorruptPicture", nullptr, "table.bmp",
                                   "BM this is not a bitmap at all", nullptr, "img/table.bmp"},
                      StartFailure{"PictureClaimingAnImpossibleSize", nullptr, "head.bmp",
                                   "BMF\x00\x00\x00\x00\x10\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x25\x02"
                                   "\x00\x00\x00\x18\xff\xff\x01\xff\xfe\x02\x00\x00\x00\x00"sv,
                                   nullptr, "img/head.bmp"},
                      StartFailure{"VideoDriverThatCannotStart", &Capabilities::environment, nullptr, {},
                                   "no_such_driver", "cannot start SDL"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
