// A game started by the platform's launcher, playing the coded test
// pictures, with a player's hands on it.
#include "played_game.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Where the pointer steers the fist for a slam: any height does.
constexpr int slam_pointer_y = 100;

// The game draws a frame each pause: a look sooner sees the last one again,
// and costs a page's browser the copy of its canvas.
constexpr std::chrono::milliseconds frame_look_interval{frame_pause_ms};

}  // namespace

void tap(const GameView& view, const char* keysym_name)
{
    view.key(keysym_name, true);
    view.key(keysym_name, false);
}

void PlayedGame::SetUp()
{
    if (const std::string missing = lacks(); !missing.empty())
        GTEST_SKIP() << launcher.name << " " << missing;
    if (launcher.needs_root && geteuid() != 0)
        GTEST_SKIP() << launcher.name << " is built in a Debian root of its own (mmdebstrap, chroot): it needs root";
    // The test command installs every runtime and builds every platform
    // first: a platform that cannot be played is a failure, never a pass.
    ASSERT_TRUE(launcher.unavailable.empty()) << launcher.name << ": " << launcher.unavailable;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(write_test_pictures(folder.path, pictures));
    session.folder = folder.path;
    if (launcher.driver.ready) {
        ASSERT_TRUE(launcher.driver.ready(session)) << "readying the test's folder for the game";
    }
}

void PlayedGame::TearDown()
{
    if (launcher.driver.end) {
        EXPECT_TRUE(launcher.driver.end(session));
    }
    if (launcher.driver.console) {
        for (const ConsoleMessage& message : launcher.driver.console(session)) {
            EXPECT_NE(message.level, "error") << "the page reported: " << message.text;
        }
    }
    // Never dropped: what the platform said beside the game shows with the
    // test's output; a browser's chatter about itself, when the test failed.
    if (view.platform_output && (!launcher.driver.platform_output_is_chatter || HasFailure())) {
        const std::string said = view.platform_output();
        if (!said.empty())
            std::printf("%s said, beside the game:\n%s\n", launcher.name.c_str(), said.c_str());
    }
    session.browser.reset();
    session.site.reset();
    session.process.reset();
    for (const std::vector<std::string>& command : session.after_game) {
        EXPECT_TRUE(run_command(command, session.environment)) << "ending what the game left running";
    }
}

std::string PlayedGame::platform_note() const
{
    const std::string said = view.platform_output ? view.platform_output() : "";
    return said.empty() ? "" : "\n(" + launcher.name + " said, beside the game:\n" + said + ")";
}

::testing::AssertionResult PlayedGame::launch(const Environment& extra_environment)
{
    if (!extra_environment.empty() && !launcher.can.environment)
        return ::testing::AssertionFailure() << launcher.name << " cannot hand the game an environment";
    return launcher.driver.start(session, extra_environment, view);
}

::testing::AssertionResult PlayedGame::start_game(const Environment& extra_environment)
{
    const ::testing::AssertionResult launched = launch(extra_environment);
    if (!launched)
        return launched;
    ::testing::AssertionResult showing = launcher.driver.show(session, view);
    if (!showing)
        return showing << platform_note();
    return first_frame();
}

::testing::AssertionResult PlayedGame::first_frame()
{
    // The game's 640x480 where it belongs before the pointer goes over it: a
    // page places its room only once it has loaded.
    ExitResult ended;
    const auto has_ended = [&] {
        ended = view.wait_for_exit(std::chrono::milliseconds(0));
        return ended.exited || ended.signal != 0;
    };
    // Part of the start: a page's first frame comes once it has loaded.
    const bool placed = wait_until(
        [&] {
            const std::optional<Point> corner = find_game_area(view.screenshot());
            return (corner && corner->x == 0 && corner->y == 0) || has_ended();
        },
        start_up_deadline, frame_look_interval);
    if (placed && !ended.exited && ended.signal == 0)
        view.move_pointer(game_centre_x, game_centre_y);
    std::optional<FramePlacement> last;
    const int arm_x = game_centre_x - pointer_offset;
    const auto under_the_pointer = [&] {
        last = read_frame(view.screenshot(), pictures, arm_x);
        if (last && last->arm_x == arm_x) {
            shown = *last;
            return true;
        }
        return has_ended();
    };
    const bool seen = placed && wait_until(under_the_pointer, condition_deadline, frame_look_interval);
    if (ended.exited || ended.signal != 0)
        return ::testing::AssertionFailure() << "the game ended before its first frame: it " << describe(ended)
                                             << "; it said: '" << view.output() << "'" << platform_note();
    if (!seen)
        return ::testing::AssertionFailure()
               << (placed ? "no first frame, the arm under the pointer," : "no game shown") << " within "
               << seconds_text(placed ? condition_deadline : start_up_deadline)
               << "; the last screenshot " << (last ? "showed " + describe_placement(*last) : "was no exact frame")
               << platform_note();
    return ::testing::AssertionSuccess() << "the frame showed " << describe_placement(shown);
}

::testing::AssertionResult PlayedGame::wait_for_frame(const std::function<bool(const FramePlacement&)>& wanted,
                                                      std::optional<int> hidden_arm_x,
                                                      std::chrono::milliseconds deadline)
{
    std::optional<FramePlacement> last;
    const bool seen = wait_until(
        [&] {
            last = read_frame(view.screenshot(), pictures, hidden_arm_x);
            if (last && wanted(*last)) {
                shown = *last;
                return true;
            }
            return false;
        },
        deadline, frame_look_interval);
    if (seen)
        return ::testing::AssertionSuccess() << "the frame showed " << describe_placement(shown);
    return ::testing::AssertionFailure() << "no such frame within " << seconds_text(deadline)
                                         << "; the last screenshot "
                                         << (last ? "showed " + describe_placement(*last) : "was no exact frame");
}

::testing::AssertionResult PlayedGame::slam_the_table(const FramePlacement& before)
{
    const int arm_x = slam_arm_x(before.table_x);
    view.move_pointer(arm_x + pointer_offset, slam_pointer_y);
    // The fist over the table first: a browser hands the page a move with
    // its next frame, which a busy one may draw after a key pressed since.
    ::testing::AssertionResult over = wait_for_frame([arm_x](const FramePlacement& f) { return f.arm_x == arm_x; });
    if (!over)
        return over << "\n(the pointer moved over the table)";
    view.key("space", true);
    ::testing::AssertionResult smashed = wait_for_frame([](const FramePlacement& f) { return f.table_smashed; });
    view.key("space", false);
    if (!smashed)
        return smashed << "\n(Space held with the fist over the table)";
    // Risen first: a fist still low would smash a new table placed under it.
    ::testing::AssertionResult risen = wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; });
    if (!risen)
        return risen << "\n(Space let go after the slam)";
    return ::testing::AssertionSuccess();
}
