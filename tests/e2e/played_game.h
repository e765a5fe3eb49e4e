// A game started by the platform's launcher in a real X window under Xvfb,
// playing the coded test pictures, with a player's hands on it.
#pragma once

#include "frames.h"
#include "launcher.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

constexpr const char* game_title = "Dovrik: MORDAVEX";

class PlayedGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game's environment: the test's X server and the launcher's own.
    std::map<std::string, std::string> game_environment() const;

    // Starts the game with no wait for anything.
    void launch(const std::vector<std::string>& arguments = {},
                const std::map<std::string, std::string>& extra_environment = {});

    // Starts the game and waits for its window and its first exact frame,
    // the arm centred on the pointer.
    void start_game(const std::vector<std::string>& arguments = {});

    // Polls screenshots until an exact frame satisfies `wanted`.
    bool wait_for_frame(const std::function<bool(const FramePlacement&)>& wanted,
                        std::optional<int> hidden_arm_x = std::nullopt);

    Launcher launcher = launcher_from_environment();
    TestPictures pictures = make_test_pictures();
    TempFolder folder;
    std::optional<XServer> server;
    std::optional<GameProcess> game;
    GameWindow window;
    FramePlacement shown;  // the last exact frame seen
};
