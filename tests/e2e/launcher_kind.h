// What the launcher kinds' own files share: reading their settings, the
// test's X screen and a window on it, and the page as the build made it.
#pragma once

#include "launcher.h"

#include <string>
#include <vector>

// A platform file's setting; empty when it gives none.
std::string setting(const Settings& settings, const std::string& key);

// A setting's space-separated words.
std::vector<std::string> words(const std::string& text);

// The game's own lines of `output`, and the platform's, as `split` tells
// them apart; everything is the game's when `split` is empty. The one place
// a driver's split is applied.
SplitOutput split_output(const std::function<SplitOutput(const std::string&)>& split, const std::string& output);


// The test's own X screen, for a kind that shows the game in a window.
::testing::AssertionResult start_x_server(Session& session, int width, int height, OpenGL opengl);

// Starts `command` on the test's X screen, with the session's environment
// and the test's.
void start_on_x(Session& session, const std::vector<std::string>& command, const Environment& environment);

// How the game in a window reports itself besides its window: its title as
// the game set it, and its exit status once it has one.
struct WindowReports {
    std::function<std::string(const std::string& shown_title)> title_of;  // empty: the window's title
    std::function<std::optional<int>(const std::string& output)> exit_of;  // empty: the process's own
};

// A player's eyes and hands on a window of the test's X screen, through
// XTEST; what the process printed split as `split` says (see split_output).
void fill_window_view(Session& session, GameView& view, const Capabilities& can, const WindowReports& reports,
                      const std::function<SplitOutput(const std::string&)>& split);

// Finds the game's window once it is mapped, and its 640x480 in it, the
// pointer over its middle.
::testing::AssertionResult find_window_and_game(Session& session, GameView& view, bool a_browsers);

// Why the page in `game` cannot be served; empty when it can.
std::string page_unavailable(const std::string& game);

// What a page cannot do: it takes no environment and no window manager's
// close request.
Capabilities page_capabilities(std::vector<std::string> keys);

// The page's tools as the build runs them. Settings:
//   pack_pictures         packs a folder's img/ into a page's folder
//   write_service_worker  writes a page's service worker for its files
//   pictures_cache        keeps what the two made, for tests that would
//                         make the same (emptied as the page is built)
PageTools page_tools(const Settings& settings);

// The page as built, with the test's folder of pictures packed beside it
// the way the build packs the project's, served on 127.0.0.1.
::testing::AssertionResult serve_page(Session& session, const std::string& page, const PageTools& tools);
