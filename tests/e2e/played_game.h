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

// What a player sees of the game and does to it, whatever it runs in.
struct GameView {
    std::function<std::string()> title;
    std::function<bool()> fits_its_window;  // the game's 640x480 lies wholly in its window (or page)
    std::function<Picture()> screenshot;    // the game's 640x480, as RGB
    std::function<void(int x, int y)> move_pointer;  // game coordinates
    std::function<void(const char* keysym_name, bool down)> key;
    std::function<void()> request_close;  // as a window manager asks
    // The player turns to another window or tab (false), and back (true).
    std::function<void(bool has_it)> focus;
    std::function<ExitResult(std::chrono::milliseconds deadline)> wait_for_exit;
    // What the game said, on standard output and error, without what the
    // platform says beside it (see `platform_output`).
    std::function<std::string()> output;
    std::function<std::string()> platform_output;
};

// A key pressed and released.
void tap(const GameView& view, const char* keysym_name);

class PlayedGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game's environment: the test's X server and the launcher's own.
    std::map<std::string, std::string> game_environment() const;

    // Starts the game with no wait for anything. Fails when the launcher
    // cannot hand the game its arguments or environment.
    [[nodiscard]] ::testing::AssertionResult launch(const std::vector<std::string>& arguments = {},
                                                    const std::map<std::string, std::string>& extra_environment = {});

    // Starts the game and waits for its window and its first exact frame,
    // the arm centred on the pointer.
    [[nodiscard]] ::testing::AssertionResult start_game(const std::vector<std::string>& arguments = {},
                                                        const std::map<std::string, std::string>& extra_environment = {});

    // Waits for the started game's first exact frame, the arm centred on
    // the pointer (after a page is reloaded, say).
    [[nodiscard]] ::testing::AssertionResult first_frame();

    // Polls screenshots until an exact frame satisfies `wanted`; the failure
    // says what the last screenshot showed.
    [[nodiscard]] ::testing::AssertionResult wait_for_frame(
        const std::function<bool(const FramePlacement&)>& wanted, std::optional<int> hidden_arm_x = std::nullopt,
        std::chrono::milliseconds deadline = condition_deadline);

    // A slam as a player makes one: the pointer over the table that stood
    // where `before` shows it, Space held until the frames show it smashed,
    // then let go until the fist is back at rest.
    [[nodiscard]] ::testing::AssertionResult slam_the_table(const FramePlacement& before);

    // A page in a browser's window: the page's console messages so far.
    std::vector<ConsoleMessage> page_console() const;

    // Serves the built page, with this test's pictures packed beside it the
    // way the build packs the project's, from `page_folder`; sets `page_url`.
    [[nodiscard]] ::testing::AssertionResult serve_page();
    // Packs the pictures of `pictures_folder`/img into the served page in
    // place of its own, and writes its service worker for them, as the build
    // does (a new release of the page brings new pictures so).
    [[nodiscard]] ::testing::AssertionResult pack_page_pictures(const std::string& pictures_folder);

    // What the platform said beside the game, for a failure message.
    std::string platform_note() const;

    Launcher launcher = launcher_from_environment();
    TestPictures pictures = make_test_pictures();
    TempFolder folder;
    GameView view;
    FramePlacement shown;  // the last exact frame seen

    // In an X window:
    std::optional<XServer> server;
    std::optional<ChildProcess> game;
    GameWindow window;

    // On a page:
    std::optional<Screen> page_screen;  // the screen it is shown on; a desktop window if none
    std::string page_folder;
    std::string page_url;
    FileServer::Caching page_caching = FileServer::Caching::unsaid;  // how its host lets browsers keep files
    FileServer::Encoding page_encoding = FileServer::Encoding::none;  // what its host does to the bytes
    // What the test does to the page's files before they are served (a
    // file taken away, say); nothing when empty.
    std::function<void(const std::string& page_folder)> change_page;
    std::optional<FileServer> site;
    std::optional<Browser> browser;  // headless Chromium's DevTools; a browser in a window is `game`

private:
    // The game, or a browser with its page, in a window of the test's X server.
    ::testing::AssertionResult show_in_x(const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment);
    ::testing::AssertionResult show_in_browser();
};
