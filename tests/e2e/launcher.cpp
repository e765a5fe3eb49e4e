// How each platform's build of the game is started: a table of launcher kinds, one chosen at run time.
#include "launcher.h"

#include "browser.h"
#include "x_harness.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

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

std::string setting(const Settings& settings, const std::string& key)
{
    const auto found = settings.find(key);
    return found != settings.end() ? found->second : "";
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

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

// The lines of `output` that start like one of `starts` are the platform's
// ('#' in a start stands for any hex digit); the rest are the game's.
SplitOutput split_by_line_starts(const std::vector<std::string>& starts, const std::string& output)
{
    SplitOutput split;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const bool platforms = std::any_of(starts.begin(), starts.end(),
                                           [&](const std::string& start) { return starts_like(line, start); });
        std::string& kept = platforms ? split.platform : split.game;
        kept += line;
        if (!lines.eof())
            kept += '\n';
    }
    return split;
}

// A program in a window of the test's X server. Settings:
//   library_path  a folder given to it as LD_LIBRARY_PATH (sdl12-compat's, say)
//   sdl           "sdl12-compat" when its SDL 1.2 plays over SDL2; classic SDL else
//   sdl_folder    the folder its SDL 1.2 must come from; the runtime root's when it has one
//   enter_root    a script that plays it chrooted in `runtime_root`, a bare
//                 root, with its folder seen there as /build/game (see
//                 in_bare_root.sh): nothing of this machine's can stand in
//                 for what the root lacks
//   runtime_root  a Debian root whose libraries it runs with: another
//                 architecture's, through `emulator` (qemu's user mode), or
//                 another release's, through that root's own loader in
//                 `library_dir` (the root's multiarch folder)
Launcher program_launcher(const Settings& settings)
{
    Launcher launcher;
    launcher.screen_width = desktop_screen_width;
    launcher.screen_height = desktop_screen_height;
    launcher.sdl_over_sdl2 = setting(settings, "sdl") == "sdl12-compat";
    const std::string game = setting(settings, "game");
    const std::string runtime_root = setting(settings, "runtime_root");
    const std::string emulator = setting(settings, "emulator");
    const std::string library_path = setting(settings, "library_path");
    launcher.runtime_root = runtime_root;
    launcher.sdl_folder = setting(settings, "sdl_folder");
    if (launcher.sdl_folder.empty())
        launcher.sdl_folder = runtime_root;
    launcher.command = {game};
    if (!library_path.empty()) {
        launcher.environment["LD_LIBRARY_PATH"] = library_path;
        if (!std::filesystem::is_directory(library_path))
            launcher.unavailable = "no folder '" + library_path + "' for the game's libraries";
    }
    const std::string enter_root = setting(settings, "enter_root");
    if (!runtime_root.empty() && !std::filesystem::exists(runtime_root + "/usr/lib")) {
        launcher.unavailable = "no runtime root at '" + runtime_root + "' (this platform's build fixture makes it)";
    } else if (!enter_root.empty()) {
        // There, the game's folder is the root's /build/game.
        launcher.command = {enter_root, runtime_root, game};
        const std::filesystem::path game_folder = std::filesystem::path(game).parent_path();
        const std::filesystem::path sdl_in_game_folder =
            std::filesystem::path(launcher.sdl_folder).lexically_relative(game_folder);
        if (launcher.sdl_folder != runtime_root && !sdl_in_game_folder.empty() &&
            *sdl_in_game_folder.begin() != "..") {
            std::filesystem::path sdl_in_root = std::filesystem::weakly_canonical(runtime_root) / "build/game";
            if (sdl_in_game_folder != ".")
                sdl_in_root /= sdl_in_game_folder;
            launcher.sdl_folder = sdl_in_root.string();
        }
    } else if (!emulator.empty()) {
        launcher.command = {emulator, game};
        launcher.environment["QEMU_LD_PREFIX"] = runtime_root;
    } else if (!runtime_root.empty()) {
        const std::string libraries = runtime_root + "/" + setting(settings, "library_dir");
        std::string loader;
        if (std::filesystem::is_directory(libraries)) {
            for (const auto& file : std::filesystem::directory_iterator(libraries)) {
                const std::string file_name = file.path().filename().string();
                if (file_name.rfind("ld-linux", 0) == 0 && !file.is_symlink())
                    loader = file.path().string();
            }
        }
        if (loader.empty())
            launcher.unavailable = "no loader in '" + libraries + "' (library_dir in the platform file)";
        // libpulse finds its private library by a RUNPATH, which names a folder
        // of this machine's, not the root's: the root's is named here.
        launcher.command = {loader, "--library-path", libraries + ":" + libraries + "/pulseaudio", game};
        // Mesa's drivers from the root too, should a player ask SDL2 for OpenGL.
        launcher.environment["LIBGL_DRIVERS_PATH"] = libraries + "/dri";
    }
#if defined(__SANITIZE_ADDRESS__)
    // SDL2 under sdl12-compat may load Mesa's driver and unload it before
    // the leak check, so Mesa's leftovers can no longer be told from
    // ours by name. Leaks are checked on classic SDL, which runs the same
    // game code; here AddressSanitizer and UBSan still check every access.
    if (launcher.sdl_over_sdl2)
        launcher.environment["ASAN_OPTIONS"] = variable("ASAN_OPTIONS") + ":detect_leaks=0";
#endif
    return launcher;
}

// What Wine says of itself whatever WINEDEBUG asks, beside a game's own
// output: its loader, its client library, its server, and any debug
// channel left on (a thread number, then the class).
const std::vector<std::string> wine_own_lines{"wine: ",         "wine client error:", "wineserver: ",
                                              "####:err:",      "####:fixme:",        "####:warn:",
                                              "####:trace:"};

// Copying a Wine prefix of some 700 MB, most of it in the page cache.
constexpr std::chrono::seconds prefix_copy_deadline{60};

// The Windows exe under Wine. Settings:
//   wineprefix   the prefix made for the tests (see wine_prefix.sh), which
//                each game plays in a copy of, in its test's folder, so that
//                no game starts where an earlier one's server has just ended
//   make_prefix  the script that makes, copies and ends prefixes
//   installer    the game's installer; pictures: the picture files it installs
// Without a window manager Wine must draw its own frame, or keys are lost
// and closing blocks. Each game's server is ended after it, so nothing of
// Wine outlives its test.
//
// The game is started through `cmd /c`, which waits for it and exits with
// its exit code as Windows reports it. Started directly, the exit status
// is that of the game's Unix process, which Wine's server may still kill
// while a busy machine is slow to finish the game's exit.
Launcher wine_launcher(const Settings& settings)
{
    Launcher launcher;
    launcher.screen_width = desktop_screen_width;
    launcher.screen_height = desktop_screen_height;
    launcher.can.windows_installer = true;
    launcher.command = {"wine", "cmd", "/c", windows_path(setting(settings, "game"))};
    launcher.environment = {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    launcher.split = [](const std::string& output) { return split_by_line_starts(wine_own_lines, output); };
    const std::string prefix_template = setting(settings, "wineprefix");
    const std::string make_prefix = setting(settings, "make_prefix");
    if (!std::filesystem::exists(prefix_template + "/system.reg"))
        launcher.unavailable = "no Wine prefix in '" + prefix_template + "' (made by the wine_prefix test fixture)";
    else if (!std::filesystem::exists(make_prefix))
        launcher.unavailable = "no prefix script at '" + make_prefix + "' in the platform file";
    launcher.before_game = [prefix_template, make_prefix](Launcher& self, const std::string& folder) {
        const std::string prefix = folder + "/wine-prefix";
        self.after_game.push_back({make_prefix, "end", prefix});
        self.environment["WINEPREFIX"] = prefix;
        return run_command({make_prefix, "copy", prefix_template, prefix}, {}, prefix_copy_deadline);
    };
    return launcher;
}

std::string page_unavailable(const std::string& game)
{
    return std::filesystem::exists(game + "/index.html")
               ? ""
               : "no page at '" + game + "/index.html': build it with scripts/build-web.sh";
}

// What a page cannot do: it takes no command line, no environment and no
// window manager's close request.
Capabilities page_capabilities(std::vector<std::string> keys)
{
    Capabilities can;
    can.arguments = false;
    can.environment = false;
    can.close_request = false;
    can.keys = std::move(keys);
    return can;
}

// The built page, a folder, in headless Chromium over the DevTools protocol
// (see played_game.cpp): the launcher only says where the page is.
Launcher devtools_page_launcher(const Settings& settings)
{
    Launcher launcher;
    launcher.view = View::devtools;
    launcher.plays_a_page = true;
    launcher.can = page_capabilities(page_key_names());
    // A headless browser shows a hidden tab's canvas as it last was: what
    // the game's worker draws meanwhile is seen once the tab is back.
    launcher.can.frames_while_away = false;
    launcher.unavailable = page_unavailable(setting(settings, "game"));
    return launcher;
}

// A browser in a window on the test's X server, where the player's hands
// and eyes reach the page as they reach a program's window. The window
// fills a screen 640 CSS pixels wide, where the page shows the room, and so
// the canvas, at 1:1 above its controls.
constexpr int page_screen_width = 640;
constexpr int page_screen_height = 768;
// What the page writes to its console when the game's run ends.
const std::string run_ended = "The run ended with status ";
// The game's own line on standard error, as the page's console shows it.
const std::string game_line_start = "mordavex: ";

// The page in a browser's window. Settings:
//   browser            the browser's program; browser_arguments: its command line before the URL
//   browser_environment  NAME=VALUE words given to it besides
//   console            how it writes the page's console (a name in `console_formats`)
//   title_suffix       what it adds to the page's title in its window's
//   profile_file, profile_from  a file it wants in the test's folder before
//                      it starts, by path under that folder, and where its
//                      contents are
Launcher windowed_page_launcher(const Settings& settings)
{
    Launcher launcher;
    launcher.plays_a_page = true;
    launcher.screen_width = page_screen_width;
    launcher.screen_height = page_screen_height;
    // Any key reaches the page through XTEST.
    launcher.can = page_capabilities({});
    const std::string browser = setting(settings, "browser");
    launcher.command = words(setting(settings, "browser_arguments"));
    launcher.command.insert(launcher.command.begin(), browser);
    for (const std::string& word : words(setting(settings, "browser_environment"))) {
        const auto equals = word.find('=');
        launcher.environment[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    launcher.unavailable = page_unavailable(setting(settings, "game"));
    if (browser.empty() || !std::filesystem::exists(browser))
        launcher.unavailable = "no browser at '" + browser + "' (scripts/install-deps.sh test installs it)";
    const std::string console = setting(settings, "console");
    const auto format = std::find_if(console_formats.begin(), console_formats.end(),
                                     [&](const ConsoleFormat& f) { return console == f.name; });
    if (format == console_formats.end()) {
        launcher.unavailable = "no console format named '" + console + "' in the platform file";
        return launcher;
    }
    const auto read_console = format->read;
    launcher.console = read_console;
    // The game's lines are the page's console lines that it wrote itself;
    // the platform's, what the browser wrote besides the page's console.
    launcher.split = [read_console](const std::string& output) {
        SplitOutput split;
        for (const ConsoleMessage& message : read_console(output)) {
            if (message.text.rfind(game_line_start, 0) == 0)
                split.game += message.text + "\n";
        }
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (read_console(line).empty())
                split.platform += line + "\n";
        }
        return split;
    };
    launcher.reported_exit = [read_console](const std::string& output) {
        std::optional<int> status;
        for (const ConsoleMessage& message : read_console(output)) {
            if (message.text.rfind(run_ended, 0) == 0)
                status = std::atoi(message.text.c_str() + run_ended.size());
        }
        return status;
    };
    const std::string title_suffix = setting(settings, "title_suffix");
    launcher.game_title_of = [title_suffix](std::string title) {
        if (!title_suffix.empty() && title.size() >= title_suffix.size() &&
            title.compare(title.size() - title_suffix.size(), title_suffix.size(), title_suffix) == 0)
            title.erase(title.size() - title_suffix.size());
        return title;
    };
    const std::string profile_file = setting(settings, "profile_file");
    const std::string profile_from = setting(settings, "profile_from");
    if (!profile_file.empty() && !std::filesystem::exists(profile_from))
        launcher.unavailable = "no profile file at '" + profile_from + "' (profile_from in the platform file)";
    // The browser keeps its settings and caches in folders of the test's own.
    launcher.before_game = [profile_file, profile_from](Launcher& self, const std::string& folder) {
        if (!profile_file.empty()) {
            const std::filesystem::path file = folder + "/" + profile_file;
            std::filesystem::create_directories(file.parent_path());
            std::filesystem::copy_file(profile_from, file, std::filesystem::copy_options::overwrite_existing);
        }
        const std::string home = folder + "/home";
        for (const char* sub : {"", "/.config", "/.cache", "/.local/share"})
            std::filesystem::create_directories(home + sub);
        self.environment["HOME"] = home;
        self.environment["XDG_CONFIG_HOME"] = home + "/.config";
        self.environment["XDG_CACHE_HOME"] = home + "/.cache";
        self.environment["XDG_DATA_HOME"] = home + "/.local/share";
        return ::testing::AssertionSuccess();
    };
    return launcher;
}

}  // namespace

const std::vector<LauncherKind> launcher_kinds{
    {"program", program_launcher},
    {"wine", wine_launcher},
    {"page-devtools", devtools_page_launcher},
    {"page-window", windowed_page_launcher},
};

Launcher make_launcher(const Settings& settings)
{
    const std::string kind = setting(settings, "kind");
    const auto entry = std::find_if(launcher_kinds.begin(), launcher_kinds.end(),
                                    [&](const LauncherKind& k) { return kind == k.name; });
    Launcher launcher;
    if (entry != launcher_kinds.end())
        launcher = entry->make(settings);
    launcher.name = setting(settings, "name");
    launcher.game = setting(settings, "game");
    launcher.needs_root = setting(settings, "needs_root") == "yes";
    if (entry == launcher_kinds.end())
        launcher.unavailable = "no launcher kind named '" + kind + "' in the platform file";
    else if (launcher.game.empty() || !std::filesystem::exists(launcher.game))
        launcher.unavailable = "no game to play at '" + launcher.game + "': build this platform first";
    return launcher;
}

Launcher launcher_from_environment()
{
    const std::string platform_file = variable("MORDAVEX_E2E_PLATFORM");
    Launcher launcher = make_launcher(read_platform_file(platform_file));
    if (!std::filesystem::exists(platform_file))
        launcher.unavailable = "no platform file at '" + platform_file + "' (MORDAVEX_E2E_PLATFORM)";
    return launcher;
}

std::string platform_setting(const std::string& key)
{
    return setting(read_platform_file(variable("MORDAVEX_E2E_PLATFORM")), key);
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

SplitOutput split_output(const Launcher& launcher, const std::string& output)
{
    if (launcher.split)
        return launcher.split(output);
    return {output, ""};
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

std::vector<ConsoleMessage> firefox_console(const std::string& output)
{
    std::vector<ConsoleMessage> messages;
    std::istringstream lines(output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, firefox_uncaught)) {
            messages.push_back({"error", "uncaught: " + match[2].str() + " (" + match[1].str() + ")"});
        } else if (std::regex_match(line, match, firefox_console_line)) {
            const std::string text = match[2];
            if (std::regex_search(text, firefox_own_module) && !std::regex_search(text, error_name))
                continue;
            messages.push_back({match[1], unquoted(text)});
        }
    }
    return messages;
}

std::vector<ConsoleMessage> webkit_console(const std::string& output)
{
    std::vector<ConsoleMessage> messages;
    std::istringstream lines(output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, webkit_console_line)) {
            const std::string source = match[1];
            const std::string level = match[2] == "WARNING" ? "warn" : lower(match[2]);
            messages.push_back({level, source.empty() ? match[3].str() : lower(source) + ": " + match[3].str()});
        }
    }
    return messages;
}

}  // namespace

// Firefox: `console.warn: "text"`, `JavaScript error: URL, line N: text`.
// WebKit: `URL:LINE:COLUMN: CONSOLE WARN text`, `… CONSOLE JS ERROR text`.
const std::vector<ConsoleFormat> console_formats{
    {"firefox", firefox_console},
    {"webkit", webkit_console},
};
