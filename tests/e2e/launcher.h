// How each platform's build of the game is started and played: a table of launcher kinds, each a driver.
//
// CTest points MORDAVEX_E2E_PLATFORM at a platform file of `key=value`
// lines: `name` (the platform's, as its tests are prefixed), `kind` (one of
// `launcher_kinds`), `game` (a program, or the folder of a built page), and
// that kind's own settings, described in the kind's own file
// (launcher_<kind>.cpp). A new platform of a kind that exists is a new
// platform file, nothing more; a new kind is its file, and in launcher.cpp
// its entry in `launcher_kinds` with its make's declaration above it.
//
// As SDL's video bootstrap entries fill a device's functions, each kind's
// `make` fills a `GameDriver`: the operations its game needs, from readying
// the test's folder to ending what it left running. The tests call them and
// never ask which kind they have.
#pragma once

#include "browser.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Settings = std::map<std::string, std::string>;

// The middle of the game's 640x480, where a shown game gets the pointer.
constexpr int game_centre_x = 320;
constexpr int game_centre_y = 240;
using Environment = std::map<std::string, std::string>;

// What a launcher can do to the game it starts, and what the game it starts
// shows of itself. A scenario that needs what its launcher lacks is
// skipped, saying so; an input it cannot deliver fails the test.
struct Capabilities {
    bool environment = true;          // variables for the game, SDL_VIDEODRIVER among them
    bool close_request = true;        // a window manager's request to close
    bool frames_while_away = true;    // what the game draws while the player has turned away can be seen
    std::vector<std::string> keys;    // the keys it can press, named as X names them; empty: any
};

// The game's own lines of a platform's output, and the platform's, apart.
struct SplitOutput {
    std::string game;
    std::string platform;
};

// What a player sees of the game and does to it, whatever it runs in: its
// kind's `start` fills these.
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

// How a test's page is hosted, and what the test does to it: the page's
// own files, with the test's pictures packed beside them.
struct PageHost {
    std::optional<Screen> screen;  // the screen it is shown on; a desktop window if none
    FileServer::Caching caching = FileServer::Caching::unsaid;  // how its host lets browsers keep files
    FileServer::Encoding encoding = FileServer::Encoding::none;  // what its host does to the bytes
    // What the test does to the page's files before they are served (a
    // file taken away, say); nothing when empty.
    std::function<void(const std::string& page_folder)> change;
    // Shown in a browser started for this test alone, not in a fresh context
    // of the platform's shared one (which Chromium treats as off the record).
    bool browser_of_its_own = false;
    std::string folder;  // where it is served from, once it is
    std::string url;
};

// What one test's game stands on while it plays, as its driver keeps it.
struct Session {
    std::string folder;            // the test's own, with its pictures in img/
    Environment environment;       // given to what the driver starts, besides DISPLAY
    std::optional<XServer> server;        // the test's X screen, for a kind that shows a window
    std::optional<ChildProcess> process;  // the game, or the browser showing its page
    GameWindow window;
    PageHost page;
    std::optional<FileServer> site;   // the page's host
    std::optional<Browser> browser;   // a browser driven over DevTools
    // Commands that end what the driver left running after the game.
    std::vector<std::vector<std::string>> after_game;
};

// The operations a kind's game needs, as its `make` fills them. Each kind
// keeps its own data private to its file (as an SDL video driver keeps its
// `hidden` record): a record of its own that these operations hold.
// `start` and `show` must be filled: make_launcher finds a launcher whose
// driver leaves one empty unavailable, naming it. The others may be empty.
struct GameDriver {
    // Readies the test's folder (and its screen) for one game, before it starts.
    std::function<::testing::AssertionResult(Session& session)> ready;
    // Starts the game with `environment` besides the driver's own, with no
    // wait for anything, and fills `view`.
    std::function<::testing::AssertionResult(Session& session, const Environment& environment, GameView& view)>
        start;
    // Waits until the started game shows itself where the player can reach
    // it: its window found, the keyboard on it.
    std::function<::testing::AssertionResult(Session& session, GameView& view)> show;
    // What the page said in its console, as the browser tells it; nothing
    // for a kind that plays no page.
    std::function<std::vector<ConsoleMessage>(Session& session)> console;
    // Ends what the driver started and checks what it left; after the game.
    std::function<::testing::AssertionResult(Session& session)> end;
    // The game's own lines of what its platform printed, and the
    // platform's; everything is the game's when empty (see split_output).
    std::function<SplitOutput(const std::string& output)> split;
    // What the platform says beside the game is a browser's chatter about
    // itself: shown only when a test failed.
    bool platform_output_is_chatter = false;
};

// The operations a driver must fill, by name, that `driver` leaves empty;
// empty when it fills them all.
std::string missing_operations(const GameDriver& driver);

// A page's own tools, for the tests of pages: how the build packs the
// pictures and writes the service worker.
struct PageTools {
    // Packs the pictures of `pictures_folder`/img into the served page in
    // place of its own, and writes its service worker for them, as the build
    // does (a new release of the page brings new pictures so).
    std::function<::testing::AssertionResult(Session& session, const std::string& pictures_folder)> pack_pictures;
};

// The Windows game's installer and what it installs, and Wine as the kind
// runs Windows programs, for the installer's tests: a test runs every
// Windows program through these, never a command of its own.
struct WineFacilities {
    std::string installer;    // the game's installer
    std::vector<std::string> files;     // the download's files, besides img/
    std::vector<std::string> pictures;  // the picture files, in img/
    std::string menu_name;    // the Start Menu shortcut's name
    std::string uninstall_key;  // the installed-programs entry, under HKLM
    // A Windows program (a Unix path, or a name Wine finds) and its
    // arguments, run under Wine.
    std::function<std::vector<std::string>(const std::vector<std::string>& program_and_arguments)> command;
    // A Windows program played as the kind plays the game: waited for, its
    // exit status as Windows reports it.
    std::function<std::vector<std::string>(const std::string& program)> play;
    // The game started as Explorer starts it, in `folder`, with no standard
    // handles.
    std::function<std::vector<std::string>(const std::string& folder)> from_explorer;
    // Makes a new prefix at `prefix`, as a new Windows user's, whose server
    // ends after the game, and gives the environment that runs Wine in it
    // on the test's screen.
    std::function<::testing::AssertionResult(Session& session, const std::string& prefix, Environment& wine)>
        new_prefix;
    // Waits until every process of the prefix that `wine` names has ended.
    std::function<::testing::AssertionResult(const Environment& wine)> wait_for_prefix;
};

// The program's SDL 1.2, for the tests of a native build.
struct ProgramFacts {
    std::string sdl_folder;     // where its SDL 1.2 must be loaded from; empty: anywhere
    bool sdl_over_sdl2 = false;  // sdl12-compat, which plays over SDL2
    std::string runtime_root;   // the Debian root whose libraries it runs with; empty: this machine's
};

// What only some kinds offer, for the suites that need it: a suite asks
// here, and skips saying why when its launcher offers none.
struct Facilities {
    std::optional<ProgramFacts> program;
    std::optional<WineFacilities> wine;
    std::optional<PageTools> page;
    bool devtools = false;  // the page is in a browser the test drives over DevTools (`Session::browser`)
};

// A launcher, as its kind's `make` fills it.
struct Launcher {
    std::string name;  // the platform's, as its tests are prefixed; only ever shown
    std::string game;  // the game to play, as the platform file names it
    // Why this platform cannot be played here; empty when it can.
    std::string unavailable;
    // Its build makes or enters a Debian root of its own, which only root can.
    bool needs_root = false;
    Capabilities can;
    GameDriver driver;
    Facilities offers;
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

// The game's own lines of `output`, and the platform's, apart, as the
// launcher's driver splits them.
SplitOutput split_output(const Launcher& launcher, const std::string& output);

// What a page's console says of its run, whichever browser wrote it down:
// the exit status it reported, once it has, and the game's own lines.
std::optional<int> reported_exit(const std::vector<ConsoleMessage>& console);
std::string game_lines(const std::vector<ConsoleMessage>& console);
