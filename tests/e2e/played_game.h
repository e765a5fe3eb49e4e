// A game started by the platform's launcher, playing the coded test
// pictures, with a player's hands on it: in a real X window under Xvfb
// (the native game, the Windows game under Wine, the page in Firefox's or
// WebKit's window) or on a page in headless Chromium.
#pragma once

#include "browser.h"
#include "frames.h"
#include "launcher.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// A key pressed and released.
void tap(const GameView& view, const char* keysym_name);

class PlayedGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the game with no wait for anything. Fails when the launcher
    // cannot hand the game an environment.
    [[nodiscard]] ::testing::AssertionResult launch(const Environment& extra_environment = {});

    // Starts the game and waits for it to show itself and for its first
    // exact frame, the arm centred on the pointer.
    [[nodiscard]] ::testing::AssertionResult start_game(const Environment& extra_environment = {});

    // Waits for the started game's first exact frame, the arm centred on
    // the pointer (after a page is reloaded, say); fails at once if the
    // game ends first.
    [[nodiscard]] ::testing::AssertionResult first_frame();

    // Polls screenshots until an exact frame satisfies `wanted`; the failure
    // says what the last screenshot showed.
    [[nodiscard]] ::testing::AssertionResult wait_for_frame(
        const std::function<bool(const FramePlacement&)>& wanted, std::optional<int> hidden_arm_x = std::nullopt,
        std::chrono::milliseconds deadline = condition_deadline);

    // A slam as a player makes one: the pointer over the table that stood
    // where `before` shows it (the arm at slam_arm_x), Space held until the
    // frames show it smashed, then let go until the fist is back at rest.
    [[nodiscard]] ::testing::AssertionResult slam_the_table(const FramePlacement& before);

    // What the platform said beside the game, for a failure message.
    std::string platform_note() const;

    // Why the launcher cannot play this suite's tests, which then skip,
    // saying so; empty when it can. A suite that needs what only some
    // launchers have (DevTools, an installer) says what it lacks.
    virtual std::string lacks() const { return ""; }

    Launcher launcher = launcher_from_environment();
    TestPictures pictures = make_test_pictures();
    TempFolder folder;
    Session session;
    GameView view;
    FramePlacement shown;  // the last exact frame seen

    // What the tests of one kind of platform reach through the session.
    std::optional<XServer>& server = session.server;
    std::optional<ChildProcess>& game = session.process;  // the game, or a browser showing its page
    GameWindow& window = session.window;
    std::optional<Browser>& browser = session.browser;
};
