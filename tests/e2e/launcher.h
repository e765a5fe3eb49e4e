// How each platform's build of the game is started, chosen at run time.
//
// CTest points MORDAVEX_E2E_PLATFORM at a platform file of `key=value`
// lines: `launcher` (classic, compat, wine or web), `game` (the game to play),
// and what that launcher needs besides (`compat_dir`, `wineprefix`,
// `pack_pictures`).
#pragma once

#include <map>
#include <string>
#include <vector>

struct Launcher {
    std::string name;
    std::string game;  // the game to play, as the platform file names it  // "classic", "compat", "wine" or "web", as the tests are named
    // Runs the game with the arguments that follow.
    std::vector<std::string> command;
    // Given to the game besides DISPLAY.
    std::map<std::string, std::string> environment;
    // Ends what the launcher leaves running after the game; empty for none.
    std::vector<std::string> after_game;
    // Why this platform cannot be played here; empty when it can.
    std::string unavailable;
};

// The launcher the platform file describes.
Launcher launcher_from_environment();

// Another line of the platform file, for tests of that platform alone;
// empty when it has none.
std::string platform_setting(const std::string& key);

// A Unix path as Wine's Z: drive names it.
std::string windows_path(const std::string& unix_path);

// The whole command line that starts the game with `arguments`.
std::vector<std::string> game_command(const Launcher& launcher, const std::vector<std::string>& arguments);
