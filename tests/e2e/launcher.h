// How each platform's build of the game is started: a table of launcher kinds, one chosen at run time.
//
// CTest points MORDAVEX_E2E_PLATFORM at a platform file of `key=value`
// lines: `name` (the platform's, as its tests are prefixed), `kind` (one of
// `launcher_kinds`), `game` (a program, or the folder of a built page), and
// that kind's own settings, described beside each kind in launcher.cpp. A
// new platform of a kind that exists is a new platform file, nothing more.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Settings = std::map<std::string, std::string>;

// What a launcher can do to the game it starts, and what the game it starts
// shows of itself. A scenario that needs what its launcher lacks is
// skipped, saying so; an input it cannot deliver fails the test.
struct Capabilities {
    bool arguments = true;            // a command line for the game
    bool environment = true;          // variables for the game, SDL_VIDEODRIVER among them
    bool close_request = true;        // a window manager's request to close
    bool frames_while_away = true;    // what the game draws while the player has turned away can be seen
    std::vector<std::string> keys;    // the keys it can press, named as X names them; empty: any
    bool windows_installer = false;   // an installer of the game's, run with the game's own runtime
};

// How the player sees the game and reaches it.
enum class View {
    x_window,  // a window on the test's X server, through XTEST: a program's, or a browser's showing the page
    devtools,  // a page in headless Chromium, through the DevTools protocol
};

// One message of a page's console, as a browser in a window wrote it.
struct ConsoleMessage {
    std::string level;  // "error" (console.error and uncaught exceptions), "warn", "info", "log", "debug"
    std::string text;
};

// The game's own lines of a platform's output, and the platform's, apart.
struct SplitOutput {
    std::string game;
    std::string platform;
};

// A launcher, as its kind's `make` fills it: what it starts and how, and
// the operations that differ from kind to kind. An operation left empty
// means the kind has nothing to do there.
struct Launcher {
    std::string name;  // the platform's, as its tests are prefixed; only ever shown
    std::string game;  // the game to play, as the platform file names it
    // Runs the game (or, for a page in a window, the browser) with the
    // arguments that follow.
    std::vector<std::string> command;
    // Given to the game besides DISPLAY.
    std::map<std::string, std::string> environment;
    // Why this platform cannot be played here; empty when it can.
    std::string unavailable;
    // Its build makes or enters a Debian root of its own, which only root can.
    bool needs_root = false;
    Capabilities can;
    View view = View::x_window;
    // The game is the folder of a built page: served, with its URL after the
    // command. A browser's window is found by its title's start and is
    // made to fill the screen; a click gives the page the keyboard.
    bool plays_a_page = false;
    // The test's X screen.
    int screen_width = 0;
    int screen_height = 0;
    // The game's SDL 1.2: where it must be loaded from (empty: anywhere),
    // and whether it is sdl12-compat, which plays over SDL2.
    std::string sdl_folder;
    bool sdl_over_sdl2 = false;
    // The Debian root whose libraries the game runs with; empty: this machine's.
    std::string runtime_root;

    // Readies the test's folder for one game, before it starts; may add to
    // `environment` and to `after_game`.
    std::function<::testing::AssertionResult(Launcher& launcher, const std::string& folder)> before_game;
    // Commands that end what the launcher left running after the game.
    std::vector<std::vector<std::string>> after_game;
    // The game's lines of the output, and the platform's; everything is the
    // game's when empty.
    std::function<SplitOutput(const std::string& output)> split;
    // The page's console messages in a browser's output; empty: it shows none.
    std::function<std::vector<ConsoleMessage>(const std::string& output)> console;
    // The exit status the page reported in its console, once it has; empty
    // when the process's own exit status is the game's.
    std::function<std::optional<int>(const std::string& output)> reported_exit;
    // The window's title as the game set it; the window's title when empty.
    std::function<std::string(const std::string& shown_title)> game_title_of;
};

// An entry of the table of kinds: its name, as a platform file's `kind`
// gives it, and how a launcher of that kind is made from the file's settings.
struct LauncherKind {
    const char* name;
    Launcher (*make)(const Settings& settings);
};
extern const std::vector<LauncherKind> launcher_kinds;

// How a browser writes the page's console among its own lines, by the name
// a platform file's `console` gives.
struct ConsoleFormat {
    const char* name;
    std::vector<ConsoleMessage> (*read)(const std::string& output);
};
extern const std::vector<ConsoleFormat> console_formats;

// The launcher that platform settings describe: its kind's, with `name`,
// `game` and whether the game is there checked for every kind alike.
Launcher make_launcher(const Settings& settings);

// The launcher the platform file names in MORDAVEX_E2E_PLATFORM describes.
Launcher launcher_from_environment();

// Another line of the platform file, for tests of that platform alone;
// empty when it has none.
std::string platform_setting(const std::string& key);

// A Unix path as Wine's Z: drive names it.
std::string windows_path(const std::string& unix_path);

// The whole command line that starts the game with `arguments`.
std::vector<std::string> game_command(const Launcher& launcher, const std::vector<std::string>& arguments);

// True when the launcher can press the key named so.
bool can_press(const Launcher& launcher, const std::string& keysym_name);

// The game's own lines of `output`, and the platform's, apart.
SplitOutput split_output(const Launcher& launcher, const std::string& output);
