// How each platform's build of the game is started, chosen at run time.
#include "launcher.h"

#include "browser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>

namespace {

using Settings = std::map<std::string, std::string>;

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

Settings read_platform_file(const std::string& path)
{
    Settings settings;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

// The native executable on the system's SDL, or on sdl12-compat through
// the library path.
Launcher native_launcher(const std::string& name, const std::string& game, Settings& settings)
{
    Launcher launcher{name, game, {game}, {}, {}, {}, {}, {}, {}};
    if (name == "compat") {
        const std::string compat_dir = settings["compat_dir"];
        if (!std::filesystem::exists(compat_dir))
            launcher.unavailable = "no sdl12-compat runtime in '" + compat_dir + "' (apt-get install libsdl1.2-compat)";
        launcher.environment["LD_LIBRARY_PATH"] = compat_dir;
#if defined(__SANITIZE_ADDRESS__)
        // SDL2 under sdl12-compat may load Mesa's driver and unload it before
        // the leak check, so Mesa's leftovers can no longer be told from
        // ours by name. Leaks are checked on classic SDL, which runs the same
        // game code; here AddressSanitizer and UBSan still check every access.
        launcher.environment["ASAN_OPTIONS"] = variable("ASAN_OPTIONS") + ":detect_leaks=0";
#endif
    }
    return launcher;
}

// The Windows exe under Wine, in a copy of a prefix made for the tests (see
// wine_prefix.sh): without a window manager Wine must draw its own frame,
// or keys are lost and closing blocks. Each game's server is ended after
// it, so nothing of Wine outlives its test.
//
// The game is started through `cmd /c`, which waits for it and exits with
// its exit code as Windows reports it. Started directly, the exit status
// is that of the game's Unix process, which Wine's server may still kill
// while a busy machine is slow to finish the game's exit.
Launcher wine_launcher(const std::string& game, Settings& settings)
{
    Launcher launcher{"wine", game, {"wine", "cmd", "/c", windows_path(game)}, {}, {}, {}, {}, {}, {}};
    launcher.platform_lines = wine_own_lines;
    launcher.prefix_template = settings["wineprefix"];
    launcher.environment = {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    if (!std::filesystem::exists(launcher.prefix_template + "/system.reg"))
        launcher.unavailable = "no Wine prefix in '" + launcher.prefix_template + "' (made by the wine_prefix test fixture)";
    else if (!std::filesystem::exists(settings["make_prefix"]))
        launcher.unavailable = "no prefix script at '" + settings["make_prefix"] + "' in the platform file";
    return launcher;
}

// Another architecture's build of the native game (arm64, from its Debian
// package), emulated by qemu's user mode against the same X server, with
// that architecture's libraries from the root it was built in.
Launcher emulated_launcher(const std::string& name, const std::string& game, Settings& settings)
{
    const std::string emulator = settings["emulator"];
    const std::string runtime_root = settings["runtime_root"];
    Launcher launcher{name, game, {emulator, game}, {{"QEMU_LD_PREFIX", runtime_root}}, {}, {}, {}, {}, {}};
    if (emulator.empty() || runtime_root.empty())
        launcher.unavailable = "the platform file names no emulator or no runtime root";
    else if (!std::filesystem::exists(runtime_root + "/usr/lib"))
        launcher.unavailable = "no runtime root for " + name + " at '" + runtime_root +
                               "' (the " + name + "_build test fixture links it)";
    return launcher;
}

// The browser's build, a folder with its page, played in headless Chromium
// (see played_game.cpp): the launcher only says where the page is.
Launcher web_launcher(const std::string& game)
{
    Launcher launcher{"web", game, {game}, {}, {}, {}, {}, {}, {}};
    // A page has no command line, no environment and no window manager,
    // and the browser, not SDL, decodes its pictures.
    launcher.can = {false, false, false, false, page_key_names()};
    if (!std::filesystem::exists(game + "/index.html"))
        launcher.unavailable = "no page at '" + game + "/index.html': build it with scripts/build-web.sh";
    return launcher;
}

}  // namespace

Launcher launcher_from_environment()
{
    const std::string platform_file = variable("MORDAVEX_E2E_PLATFORM");
    Settings settings = read_platform_file(platform_file);
    const std::string name = settings["launcher"];
    const std::string game = settings["game"];
    Launcher launcher = name == "wine"    ? wine_launcher(game, settings)
                        : name == "web"   ? web_launcher(game)
                        : name == "arm64" ? emulated_launcher(name, game, settings)
                                          : native_launcher(name, game, settings);
    if (name != "classic" && name != "compat" && name != "wine" && name != "web" && name != "arm64")
        launcher.unavailable = "no launcher named in the platform file '" + platform_file + "' (MORDAVEX_E2E_PLATFORM)";
    else if (game.empty() || !std::filesystem::exists(game))
        launcher.unavailable = "no game to play at '" + game + "': build this platform first";
    return launcher;
}

std::string platform_setting(const std::string& key)
{
    Settings settings = read_platform_file(variable("MORDAVEX_E2E_PLATFORM"));
    return settings[key];
}

std::string windows_path(const std::string& unix_path)
{
    std::string path = "Z:" + unix_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<std::string> game_command(const Launcher& launcher, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = launcher.command;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

bool can_press(const Launcher& launcher, const std::string& keysym_name)
{
    return launcher.can.keys.empty() ||
           std::find(launcher.can.keys.begin(), launcher.can.keys.end(), keysym_name) != launcher.can.keys.end();
}

namespace {

bool starts_like(const std::string& line, const std::string& start)
{
    if (line.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i) {
        const bool matches = start[i] == '#' ? std::isxdigit(static_cast<unsigned char>(line[i])) != 0
                                             : line[i] == start[i];
        if (!matches)
            return false;
    }
    return true;
}

}  // namespace

SplitOutput split_output(const Launcher& launcher, const std::string& output)
{
    SplitOutput split;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const bool platforms = std::any_of(launcher.platform_lines.begin(), launcher.platform_lines.end(),
                                           [&](const std::string& start) { return starts_like(line, start); });
        std::string& kept = platforms ? split.platform : split.game;
        kept += line;
        if (!lines.eof())
            kept += '\n';
    }
    return split;
}
