// How each platform's build of the game is started, chosen at run time.
//
// CTest points MORDAVEX_E2E_PLATFORM at a platform file of `key=value`
// lines: `launcher` (classic, compat, wine, arm64, debian13, web, firefox or webkit),
// `game` (the game to play: a program, or the folder of a built page), and
// what that launcher needs besides (`compat_dir`, `wineprefix`, `make_prefix`,
// `pack_pictures`, `write_service_worker`, `emulator`, `runtime_root`,
// `browser`, `library_dir`).
#pragma once

#include <map>
#include <string>
#include <vector>

// What a launcher can do to the game it starts. A scenario that needs what
// its launcher lacks is skipped, saying so; an input it cannot deliver
// fails the test.
struct Capabilities {
    bool arguments = true;            // a command line for the game
    bool environment = true;          // variables for the game, SDL_VIDEODRIVER among them
    bool close_request = true;        // a window manager's request to close
    std::vector<std::string> keys;    // the keys it can press, named as X names them; empty: any
};

// How the player sees the game and reaches it.
enum class View {
    program_window,  // a program's own window on the test's X server, through XTEST
    page_in_window,  // a page in a browser's window on the test's X server, through XTEST
    page_devtools,   // a page in headless Chromium, through the DevTools protocol
};

// How a browser in a window writes the page's console on its standard output.
enum class ConsoleFormat {
    none,
    firefox,  // `console.warn: "text"`, `JavaScript error: URL, line N: text`
    webkit,   // `URL:LINE:COLUMN: CONSOLE WARN text`, `… CONSOLE JS ERROR text`
};

struct Launcher {
    std::string name;  // "classic", "compat", "wine", "arm64", "debian13", "web", "firefox" or "webkit", as the tests are named
    std::string game;  // the game to play, as the platform file names it
    // Runs the game with the arguments that follow.
    std::vector<std::string> command;
    // Given to the game besides DISPLAY.
    std::map<std::string, std::string> environment;
    // Ends what the launcher leaves running after the game; empty for none.
    std::vector<std::string> after_game;
    // Why this platform cannot be played here; empty when it can.
    std::string unavailable;
    Capabilities can;
    // How the lines start that the platform itself writes beside the
    // game's own, such as Wine's diagnostics ('#' stands for any hex digit).
    std::vector<std::string> platform_lines;
    // Wine's: the prefix that each game plays in a copy of, in its test's
    // folder, so that no game starts where an earlier one's server has just
    // been ended. Empty for other launchers.
    std::string prefix_template;
    View view = View::program_window;
    // The SDL 1.2 a native game plays on: "classic", or "sdl12-compat" (over SDL2).
    std::string sdl = "classic";
    // A browser in a window: how it writes the console, what it adds to the
    // page's title in its window's, and the files it wants in the test's
    // folder before it starts (its profile), by path under that folder.
    ConsoleFormat console = ConsoleFormat::none;
    std::string title_suffix;
    std::map<std::string, std::string> files;
};

// True when the launcher plays the built page rather than a program.
inline bool plays_a_page(const Launcher& launcher) { return launcher.view != View::program_window; }

// One message of a page's console, as a browser in a window wrote it.
struct ConsoleMessage {
    std::string level;  // "error" (console.error and uncaught exceptions), "warn", "info", "log", "debug"
    std::string text;
};

// The page's console messages among a browser's output lines; the browser's
// own lines are left out.
std::vector<ConsoleMessage> console_messages(ConsoleFormat format, const std::string& output);

// What Wine says of itself whatever WINEDEBUG asks, beside a game's own
// output: its loader, its client library, its server, and any debug
// channel left on (a thread number, then the class).
const std::vector<std::string> wine_own_lines{"wine: ",         "wine client error:", "wineserver: ",
                                              "####:err:",      "####:fixme:",        "####:warn:",
                                              "####:trace:"};

// The launcher the platform file describes.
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
struct SplitOutput {
    std::string game;
    std::string platform;
};
SplitOutput split_output(const Launcher& launcher, const std::string& output);
