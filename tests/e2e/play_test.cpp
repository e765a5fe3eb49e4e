// The shipped executable, played through a real X server as a player would.
#include "test_pictures.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

using namespace std::string_view_literals;

namespace {

constexpr const char* window_title = "Dovrik: MORDAVEX";
constexpr int rest_y = -150;
constexpr int lowest_y = 380;

// Which SDL the game runs on: CTest runs the suite once for each.
std::string expected_sdl()
{
    const char* runtime = std::getenv("MORDAVEX_E2E_SDL");
    return runtime != nullptr ? runtime : "classic";
}

// The game's environment: the test's X server, and the SDL runtime under test.
std::map<std::string, std::string> game_environment(const std::string& display)
{
    std::map<std::string, std::string> environment{{"DISPLAY", display}};
    if (expected_sdl() == "compat") {
        environment["LD_LIBRARY_PATH"] = SDL12_COMPAT_DIR;
#if defined(__SANITIZE_ADDRESS__)
        // SDL2 under sdl12-compat loads Mesa's driver and unloads it before
        // the leak check, so Mesa's leftovers can no longer be told from
        // ours by name. Leaks are checked on classic SDL, which runs the same
        // game code; here AddressSanitizer and UBSan still check every access.
        const char* options = std::getenv("ASAN_OPTIONS");
        environment["ASAN_OPTIONS"] = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
#endif
    }
    return environment;
}

bool shows_exactly(const Picture& shot, const TestPictures& pictures, const FramePlacement& where)
{
    const Picture expected = compose_expected_frame(pictures, where);
    return expected.pixels.size() == shot.pixels.size() &&
           std::equal(expected.pixels.begin(), expected.pixels.end(), shot.pixels.begin());
}

// Reads where everything stands from one screenshot, and accepts it only if
// the whole screenshot is exactly the frame composed from those places. An
// arm wholly hidden (behind the head, say) is looked for at `hidden_arm_x`,
// at every height the arm can take: all multiples of ten.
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
        where.arm_x = *hidden_arm_x;
        for (where.arm_y = rest_y; where.arm_y <= lowest_y; where.arm_y += 10) {
            if (shows_exactly(shot, pictures, where))
                return where;
        }
    }
    return std::nullopt;
}

class PlayedGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.path.empty());
        ASSERT_TRUE(write_test_pictures(folder.path, pictures));
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
    }

    // Starts the game and waits for its window and its first drawn frame.
    void start_game(const std::vector<std::string>& extra_arguments = {})
    {
        std::vector<std::string> arguments{MORDAVEX_PATH};
        arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
        game.emplace(folder.path, arguments, game_environment(server.display_name));
        ASSERT_TRUE(find_window(server.display, window_title, window)) << game->output();
        check_sdl_runtime();
        window.move_pointer(320, 240);
        ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == 220; }, 220)) << "no exact frame";
    }

    void check_sdl_runtime()
    {
        const std::string sdl = game->loaded_sdl();
        if (expected_sdl() == "compat")
            EXPECT_NE(sdl.find("sdl12-compat"), std::string::npos) << sdl;
        else
            EXPECT_EQ(sdl.find("sdl12-compat"), std::string::npos) << sdl;
    }

    // Polls screenshots until an exact frame satisfies `wanted`.
    bool wait_for_frame(const std::function<bool(const FramePlacement&)>& wanted,
                        std::optional<int> hidden_arm_x = std::nullopt)
    {
        return wait_until([&] {
            const std::optional<FramePlacement> frame = read_frame(window.screenshot(), pictures, hidden_arm_x);
            if (frame && wanted(*frame)) {
                shown = *frame;
                return true;
            }
            return false;
        });
    }

    TestPictures pictures = make_test_pictures();
    TempFolder folder;
    XServer server;
    std::optional<GameProcess> game;
    GameWindow window;
    FramePlacement shown;  // the last exact frame seen
};

TEST_F(PlayedGame, WindowAndFirstFrame)
{
    start_game({"--ignored", "arguments"});
    EXPECT_EQ(window.title(), window_title);
    int width = 0, height = 0;
    window.size(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == 220; }));
    EXPECT_EQ(shown.arm_y, rest_y);
    EXPECT_FALSE(shown.table_smashed);
    EXPECT_GE(shown.table_x, 122);
    EXPECT_LE(shown.table_x, 521);
    EXPECT_GE(shown.table_y, 140);
    EXPECT_LE(shown.table_y, 379);
}

TEST_F(PlayedGame, ArmFollowsThePointer)
{
    start_game();
    for (const int pointer_x : {0, 150, 639}) {
        window.move_pointer(pointer_x, 100);
        // At the far right the resting arm lies wholly behind the head.
        EXPECT_TRUE(wait_for_frame([&](const FramePlacement& f) { return f.arm_x == pointer_x - 100; },
                                   pointer_x - 100))
            << "pointer at " << pointer_x;
    }
}

TEST_F(PlayedGame, HoldingSpaceDrivesTheArmDownAndReleasingLetsItRise)
{
    start_game();
    window.move_pointer(0, 100);  // the arm far left of any table: nothing gets hit
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == -100; }));

    window.key("space", true);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }));
    window.key("space", false);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y > rest_y && f.arm_y < lowest_y; }))
        << "the arm rises step by step";
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }));
    EXPECT_FALSE(shown.table_smashed);
}

TEST_F(PlayedGame, SlamSmashesTheTableAndNBringsANewOne)
{
    start_game();
    const FramePlacement before = shown;
    window.move_pointer(before.table_x + 100, 100);  // the fist squarely over the table

    window.key("space", true);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.table_smashed; }, before.table_x));
    EXPECT_EQ(shown.table_x, before.table_x) << "smashed where it stood";
    EXPECT_EQ(shown.table_y, before.table_y);
    window.key("space", false);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }, before.table_x));
    EXPECT_TRUE(shown.table_smashed) << "stays smashed until N";

    window.tap("n");
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }, before.table_x));
    EXPECT_GE(shown.table_x, 122);
    EXPECT_LE(shown.table_x, 521);
}

TEST_F(PlayedGame, LostDisplayEndsTheGameAtOnce)
{
    start_game();
    server.kill_now();
    // Xlib reports the broken connection to the display on stderr and exits
    // with status 1: no hang, no spinning on a dead socket, no core dump.
    const ExitResult result = game->wait_for_exit(std::chrono::seconds(5));
    ASSERT_TRUE(result.exited) << "still running, or killed by signal " << result.signal;
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(game->output().find(server.display_name), std::string::npos) << game->output();
}

enum class Ending { escape, close_request, terminate_signal, interrupt_signal };

std::string ending_name(const ::testing::TestParamInfo<Ending>& info)
{
    static const char* const names[] = {"Escape", "CloseRequest", "SIGTERM", "SIGINT"};
    return names[static_cast<int>(info.param)];
}

void PrintTo(Ending ending, std::ostream* out) { *out << ending_name({ending, 0}); }

class EndedGame : public PlayedGame, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedGame, EndsWithStatusZeroAndPrintsNothing)
{
    start_game();
    switch (GetParam()) {
    case Ending::escape:
        window.tap("Escape");
        break;
    case Ending::close_request:
        window.request_close();
        break;
    case Ending::terminate_signal:
        kill(game->pid, SIGTERM);
        break;
    case Ending::interrupt_signal:
        kill(game->pid, SIGINT);
        break;
    }
    const ExitResult result = game->wait_for_exit();
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(game->output(), "");
}

INSTANTIATE_TEST_SUITE_P(Player, EndedGame,
                         ::testing::Values(Ending::escape, Ending::close_request, Ending::terminate_signal,
                                           Ending::interrupt_signal),
                         ending_name);

struct StartFailure {
    const char* name;
    const char* broken_file;    // removed, or overwritten when `contents` is not empty
    std::string_view contents;
    const char* video_driver;  // null: the X server's
    const char* cause;         // what the one line must name
};

void PrintTo(const StartFailure& f, std::ostream* out) { *out << f.name; }

class GameThatCannotStart : public PlayedGame, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(GameThatCannotStart, EndsWithStatusOneAndOneLineNamingTheCause)
{
    const StartFailure f = GetParam();
    if (f.broken_file != nullptr) {
        const std::string path = folder.path + "/img/" + f.broken_file;
        std::remove(path.c_str());
        if (!f.contents.empty())
            std::ofstream(path, std::ios::binary) << f.contents;
    }
    std::map<std::string, std::string> environment = game_environment(server.display_name);
    if (f.video_driver != nullptr)
        environment["SDL_VIDEODRIVER"] = f.video_driver;
    game.emplace(folder.path, std::vector<std::string>{MORDAVEX_PATH}, environment);

    const ExitResult result = game->wait_for_exit();
    ASSERT_TRUE(result.exited) << "hung or crashed: signal " << result.signal;
    EXPECT_EQ(result.status, 1);
    const std::string output = game->output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.rfind("mordavex: ", 0), 0u) << output;
    EXPECT_NE(output.find(f.cause), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Player, GameThatCannotStart,
    ::testing::Values(StartFailure{"MissingPicture", "arm.bmp", {}, nullptr, "img/arm.bmp"},
                      StartFailure{"CorruptPicture", "table.bmp", "BM this is not a bitmap at all", nullptr,
                                   "img/table.bmp"},
                      StartFailure{"PictureClaimingAnImpossibleSize", "head.bmp",
                                   "BMF\x00\x00\x00\x00\x10\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x25\x02"
                                   "\x00\x00\x00\x18\xff\xff\x01\xff\xfe\x02\x00\x00\x00\x00"sv,
                                   nullptr, "img/head.bmp"},
                      StartFailure{"VideoDriverThatCannotStart", nullptr, {}, "no_such_driver",
                                   "cannot start SDL"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
