// Minutes of random play on the real executable: it must keep up and not grow.
#include "launcher.h"
#include "test_pictures.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

namespace {

constexpr int default_soak_seconds = 120;
constexpr int settle_seconds = 5;  // start-up allocations are done by then
constexpr long allowed_growth_kb = 1024;
constexpr int keys_in_a_burst = 40;  // many more than one frame's worth

int soak_seconds()
{
    const char* seconds = std::getenv("MORDAVEX_SOAK_SECONDS");
    return seconds != nullptr ? std::atoi(seconds) : default_soak_seconds;
}

// Peak resident memory of a process, in kB, from /proc.
long peak_memory_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    long value = -1;
    while (status >> field) {
        if (field == "VmHWM:") {
            status >> value;
            break;
        }
    }
    return value;
}

// True when the game shows a frame with the test table in it: it is alive and drawing.
bool table_on_screen(const GameWindow& window)
{
    const Picture shot = window.screenshot();
    for (const Rgb pixel : shot.pixels) {
        if (pixel.b == table_tag || pixel.b == table_smashed_tag)
            return true;
    }
    return false;
}

TEST(Soak, MinutesOfRandomPlayStayResponsiveAndFlat)
{
    const Launcher launcher = launcher_from_environment();
    if (!launcher.unavailable.empty())
        GTEST_SKIP() << launcher.unavailable;
    TempFolder folder;
    ASSERT_TRUE(write_test_pictures(folder.path, make_test_pictures()));
    XServer server;
    ASSERT_TRUE(server.running());
    std::map<std::string, std::string> environment = launcher.environment;
    environment["DISPLAY"] = server.display_name;
    GameProcess game(folder.path, game_command(launcher, {}), environment);
    GameWindow window;
    ASSERT_TRUE(find_window(server.display, "Dovrik: MORDAVEX", window));
    window.move_pointer(320, 240);
    ASSERT_TRUE(wait_until([&] { return table_on_screen(window); }));

    std::mt19937 dice(20261212);
    const auto started = Clock::now();
    const auto settle_until = started + std::chrono::seconds(settle_seconds);
    const auto stop_at = started + std::chrono::seconds(soak_seconds());
    long settled_peak = -1;
    bool space_down = false;
    int checks = 0;
    while (Clock::now() < stop_at) {
        if (settled_peak < 0 && Clock::now() > settle_until)
            settled_peak = peak_memory_kb(game.pid);
        switch (dice() % 6) {
        case 0:  // a sweep of the pointer across the window
            for (int x = 0; x < 640; x += 40)
                window.move_pointer(dice() % 2 ? x : 639 - x, 100 + dice() % 300);
            break;
        case 1:
            space_down = !space_down;
            window.key("space", space_down);
            break;
        case 2:  // a burst of N
            for (int i = 0; i < 5; ++i)
                window.tap("n");
            break;
        case 3:  // many key events landing within one frame
            for (int i = 0; i < keys_in_a_burst; ++i)
                window.tap(i % 3 == 0 ? "space" : i % 3 == 1 ? "n" : "a");
            space_down = false;
            break;
        default:
            window.move_pointer(dice() % 640, dice() % 480);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(dice() % 120));
        if (++checks % 25 == 0) {
            ASSERT_EQ(game.wait_for_exit(std::chrono::milliseconds(0)).exited, false) << "the game ended by itself";
            ASSERT_TRUE(wait_until([&] { return table_on_screen(window); }, std::chrono::seconds(5)))
                << "the game stopped drawing";
        }
    }
    const long final_peak = peak_memory_kb(game.pid);

    window.move_pointer(320, 240);
    window.tap("Escape");
    const ExitResult result = game.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(result.exited) << "did not end promptly on Escape";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(game.output(), "");

    std::printf("soak: %d s of play, %d input rounds; peak memory %ld kB after %d s, %ld kB at the end\n",
                soak_seconds(), checks, settled_peak, settle_seconds, final_peak);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator keeps freed blocks and every allocation's
    // stack, so its process grows by itself; the bound is for the real game.
    std::printf("soak: memory bound not checked in the sanitizer build\n");
#else
    EXPECT_LT(final_peak - settled_peak, allowed_growth_kb);
#endif
}

}  // namespace
