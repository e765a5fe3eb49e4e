// How each platform's build of the game is started, chosen at run time.
#include "launcher.h"

#include "browser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <regex>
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

Launcher named(const std::string& name, const std::string& game, const std::vector<std::string>& command)
{
    Launcher launcher;
    launcher.name = name;
    launcher.game = game;
    launcher.command = command;
    return launcher;
}

// The native executable on the system's SDL, or on sdl12-compat through
// the library path.
Launcher native_launcher(const std::string& name, const std::string& game, Settings& settings)
{
    Launcher launcher = named(name, game, {game});
    if (name == "compat") {
        launcher.sdl = "sdl12-compat";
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
    Launcher launcher = named("wine", game, {"wine", "cmd", "/c", windows_path(game)});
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
    Launcher launcher = named(name, game, {emulator, game});
    launcher.environment["QEMU_LD_PREFIX"] = runtime_root;
    if (emulator.empty() || runtime_root.empty())
        launcher.unavailable = "the platform file names no emulator or no runtime root";
    else if (!std::filesystem::exists(runtime_root + "/usr/lib"))
        launcher.unavailable = "no runtime root for " + name + " at '" + runtime_root +
                               "' (the " + name + "_build test fixture links it)";
    return launcher;
}

// The native game of another Debian release (Debian 13), built in a root of
// that release and started with the root's own loader and libraries, so
// that it plays on that release's SDL 1.2 (sdl12-compat alone there).
Launcher release_launcher(const std::string& name, const std::string& game, Settings& settings)
{
    Launcher launcher = named(name, game, {});
    launcher.sdl = "sdl12-compat";
    const std::string runtime_root = settings["runtime_root"];
    const std::string libraries = runtime_root + "/" + settings["library_dir"];
    std::string loader;
    if (std::filesystem::is_directory(libraries)) {
        for (const auto& file : std::filesystem::directory_iterator(libraries)) {
            const std::string file_name = file.path().filename().string();
            if (file_name.rfind("ld-linux", 0) == 0 && !file.is_symlink())
                loader = file.path().string();
        }
    }
    if (loader.empty()) {
        launcher.unavailable = "no loader in '" + libraries + "' (the " + name + "_build test fixture makes the root)";
        return launcher;
    }
    // libpulse finds its private library by a RUNPATH, which names a folder
    // of this machine's, not the root's: the root's is named here.
    launcher.command = {loader, "--library-path", libraries + ":" + libraries + "/pulseaudio", game};
    // Mesa's drivers from the root too, should a player ask SDL2 for OpenGL.
    launcher.environment["LIBGL_DRIVERS_PATH"] = libraries + "/dri";
    return launcher;
}

// What a page cannot do: it takes no command line, no environment and no
// window manager's close request. A browser in a window takes any key
// through XTEST.
Capabilities page_capabilities(std::vector<std::string> keys)
{
    return {false, false, false, std::move(keys)};
}

std::string page_unavailable(const std::string& game)
{
    return std::filesystem::exists(game + "/index.html")
               ? ""
               : "no page at '" + game + "/index.html': build it with scripts/build-web.sh";
}

// The browser's build, a folder with its page, played in headless Chromium
// over the DevTools protocol (see played_game.cpp): the launcher only says
// where the page is.
Launcher chromium_launcher(const std::string& game)
{
    Launcher launcher = named("web", game, {game});
    launcher.view = View::page_devtools;
    launcher.can = page_capabilities(page_key_names());
    launcher.unavailable = page_unavailable(game);
    return launcher;
}

// Firefox's profile: the page's console on standard output, and no
// first-run pages or reports in the way.
constexpr const char* firefox_settings =
    "user_pref(\"devtools.console.stdout.content\", true);\n"
    "user_pref(\"browser.dom.window.dump.enabled\", true);\n"
    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
    "user_pref(\"datareporting.healthreport.uploadEnabled\", false);\n"
    "user_pref(\"toolkit.telemetry.enabled\", false);\n"
    "user_pref(\"app.normandy.enabled\", false);\n"
    "user_pref(\"app.update.disabledForTesting\", true);\n"
    "user_pref(\"extensions.update.enabled\", false);\n"
    "user_pref(\"browser.safebrowsing.update.enabled\", false);\n"
    "user_pref(\"network.captive-portal-service.enabled\", false);\n"
    "user_pref(\"network.connectivity-service.enabled\", false);\n";

// A browser that shows the page in a window of the test's X server, sized to
// its screen, where the player's hands and eyes reach it as they reach a
// program's window. The page's URL follows the command.
Launcher windowed_browser_launcher(const std::string& name, const std::string& game, const std::string& browser)
{
    Launcher launcher = named(name, game, {});
    launcher.view = View::page_in_window;
    launcher.can = page_capabilities({});
    launcher.unavailable = page_unavailable(game);
    if (name == "firefox") {
        launcher.command = {browser, "--kiosk", "--no-remote", "--new-instance", "--profile", "firefox-profile"};
        launcher.files["firefox-profile/user.js"] = firefox_settings;
        launcher.console = ConsoleFormat::firefox;
        launcher.title_suffix = " \u2014 Mozilla Firefox";
    } else {
        launcher.command = {browser, "--enable-write-console-messages-to-stdout=true"};
        launcher.environment["GDK_BACKEND"] = "x11";
        launcher.console = ConsoleFormat::webkit;
    }
    if (browser.empty() || !std::filesystem::exists(browser))
        launcher.unavailable = "no " + name + " browser at '" + browser + "' (scripts/install-deps.sh test installs it)";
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
                        : name == "web"   ? chromium_launcher(game)
                        : name == "firefox" || name == "webkit"
                            ? windowed_browser_launcher(name, game, settings["browser"])
                        : name == "arm64" ? emulated_launcher(name, game, settings)
                        : name == "debian13" ? release_launcher(name, game, settings)
                                          : native_launcher(name, game, settings);
    if (name != "classic" && name != "compat" && name != "wine" && name != "web" && name != "arm64" &&
        name != "debian13" && name != "firefox" && name != "webkit")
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

namespace {

// Firefox writes its own modules' console lines with the module's name
// first ("services.settings: …"); a page's come as their values ("\"text\"").
const std::regex firefox_console_line(R"(^console\.(\w+): (.*)$)");
const std::regex firefox_own_module(R"(^[A-Za-z][\w.-]*:( |$))");
const std::regex error_name(R"(^\w*Error: )");
const std::regex firefox_uncaught(R"(^JavaScript error: (https?://[^,]*), line \d+: (.*)$)");
// WebKit names where a message came from, unless the page's console API
// wrote it: "CONSOLE JS ERROR" for an uncaught exception, "CONSOLE NETWORK
// ERROR" for a failed load.
const std::regex webkit_console_line(
    R"(^\S*:\d+:\d+: CONSOLE (?:(XML|JS|NETWORK|STORAGE|APPCACHE|RENDERING|CSS|SECURITY|CONTENTBLOCKER|MEDIA|)"
    R"(MEDIASOURCE|WEBRTC|ITP|PRIVATECLICKMEASUREMENT|PAYMENTREQUEST|OTHER) )?(LOG|WARN|WARNING|ERROR|DEBUG|INFO) (.*)$)");

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A console value as Firefox quotes a string: the text within.
std::string unquoted(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::vector<ConsoleMessage> console_messages(ConsoleFormat format, const std::string& output)
{
    std::vector<ConsoleMessage> messages;
    std::istringstream lines(output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (format == ConsoleFormat::firefox) {
            if (std::regex_match(line, match, firefox_uncaught)) {
                messages.push_back({"error", "uncaught: " + match[2].str() + " (" + match[1].str() + ")"});
            } else if (std::regex_match(line, match, firefox_console_line)) {
                const std::string text = match[2];
                if (std::regex_search(text, firefox_own_module) && !std::regex_search(text, error_name))
                    continue;
                messages.push_back({match[1], unquoted(text)});
            }
        } else if (format == ConsoleFormat::webkit && std::regex_match(line, match, webkit_console_line)) {
            const std::string source = match[1];
            const std::string level = match[2] == "WARNING" ? "warn" : lower(match[2]);
            messages.push_back({level, source.empty() ? match[3].str() : lower(source) + ": " + match[3].str()});
        }
    }
    return messages;
}
