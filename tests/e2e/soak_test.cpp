// Minutes of random play on the real executable: it must keep following the
// player and not grow.
#include "played_game.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

namespace {

constexpr int default_soak_seconds = 120;
constexpr int settle_seconds = 5;  // start-up allocations are done by then
constexpr long allowed_growth_kb = 1024;
constexpr int keys_in_a_burst = 40;  // many more than one frame's worth
constexpr int rounds_between_checks = 25;
// A live game follows the pointer within a frame or two, a stopped one
// never does: the check waits as any state is waited for, as the soak runs
// beside other suites on a busy machine.
constexpr std::chrono::milliseconds liveness_deadline = condition_deadline;
// Pointer places where the whole arm shows, left of the head.
constexpr int leftmost_check_x = 100;
constexpr int check_x_span = 300;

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

class Soak : public PlayedGame {
protected:
    // Moves the pointer somewhere new and waits for an exact frame with the
    // arm under it. The screen keeps a stopped game's last frame, so only a
    // change the game itself draws shows that it is alive.
    ::testing::AssertionResult follows_the_pointer(int pointer_x)
    {
        view.move_pointer(pointer_x, 100);
        return wait_for_frame([&](const FramePlacement& f) { return f.arm_x == pointer_x - pointer_offset; },
                              pointer_x - pointer_offset, liveness_deadline);
    }
};

TEST_F(Soak, MinutesOfRandomPlayStayResponsiveAndFlat)
{
    ASSERT_TRUE(start_game());

    std::mt19937 dice(20261212);
    const auto started = Clock::now();
    const auto settle_until = started + std::chrono::seconds(settle_seconds);
    const auto stop_at = started + std::chrono::seconds(soak_seconds());
    long settled_peak = -1;
    bool space_down = false;
    int rounds = 0;
    int checks = 0;
    int checked_x = shown.arm_x + pointer_offset;
    while (Clock::now() < stop_at) {
        if (settled_peak < 0 && Clock::now() > settle_until)
            settled_peak = peak_memory_kb(game->pid);
        switch (dice() % 6) {
        case 0:  // a sweep of the pointer across the window
            for (int x = 0; x < 640; x += 40)
                view.move_pointer(dice() % 2 ? x : 639 - x, 100 + dice() % 300);
            break;
        case 1:
            space_down = !space_down;
            view.key("space", space_down);
            break;
        case 2:  // a burst of N
            for (int i = 0; i < 5; ++i)
                tap(view, "n");
            break;
        case 3:  // many key events landing within one frame
            for (int i = 0; i < keys_in_a_burst; ++i)
                tap(view, i % 3 == 0 ? "space" : i % 3 == 1 ? "n" : "a");
            space_down = false;
            break;
        default:
            view.move_pointer(dice() % 640, dice() % 480);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(dice() % 120));
        if (++rounds % rounds_between_checks == 0) {
            ASSERT_FALSE(game->has_ended()) << "the game ended by itself: " << game->report();
            int x = leftmost_check_x + static_cast<int>(dice() % check_x_span);
            if (x == checked_x)  // somewhere new, or the frame on the screen proves nothing
                x = leftmost_check_x + (x - leftmost_check_x + 1) % check_x_span;
            ASSERT_TRUE(follows_the_pointer(x)) << "after " << rounds << " rounds, the pointer moved to " << x;
            checked_x = x;
            ++checks;
        }
    }
    const long final_peak = peak_memory_kb(game->pid);

    view.move_pointer(320, 240);
    tap(view, "Escape");
    const ExitResult result = game->wait_for_exit(condition_deadline);
    ASSERT_TRUE(result.exited) << "did not end within " << seconds_text(condition_deadline)
                               << " of Escape: " << game->report();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(view.output(), "");

    std::printf("soak: %d s of play, %d input rounds, the arm followed the pointer at %d checks; "
                "peak memory %ld kB after %d s, %ld kB at the end\n",
                soak_seconds(), rounds, checks, settled_peak, settle_seconds, final_peak);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator keeps freed blocks and every allocation's
    // stack, so its process grows by itself; the bound is for the real game.
    std::printf("soak: memory bound not checked in the sanitizer build\n");
#else
    EXPECT_LT(final_peak - settled_peak, allowed_growth_kb);
#endif
}

// The soak's check must see a game that has stopped drawing, although its
// last frame stays on the screen.
TEST_F(Soak, ItsCheckFailsAgainstAFrozenGame)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(follows_the_pointer(150));
    ASSERT_EQ(kill(game->pid, SIGSTOP), 0);
    const auto frozen_at = Clock::now();
    const ::testing::AssertionResult followed = follows_the_pointer(250);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - frozen_at);
    ASSERT_EQ(kill(game->pid, SIGCONT), 0);
    EXPECT_FALSE(followed);
    std::printf("soak: against the frozen game the check failed after %s: %s\n", seconds_text(took).c_str(),
                followed.message());
    EXPECT_TRUE(follows_the_pointer(250)) << "alive again once continued";
}

}  // namespace
