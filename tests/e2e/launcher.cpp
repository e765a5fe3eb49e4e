// How each platform's build of the game is started and played: a table of launcher kinds, each a driver.
#include "launcher.h"

#include "browser.h"
#include "frames.h"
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

constexpr int centre_x = 320;
constexpr int centre_y = 240;

std::vector<std::string> joined(std::vector<std::string> command, const std::vector<std::string>& arguments)
{
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The test's own X screen, for a kind that shows the game in a window.
::testing::AssertionResult start_x_server(Session& session, int width, int height)
{
    session.server.emplace(width, height);
    if (!session.server->running())
        return ::testing::AssertionFailure() << session.server->failure;
    return ::testing::AssertionSuccess();
}

// Starts `command` on the test's X screen, with the session's environment
// and the test's.
void start_on_x(Session& session, const std::vector<std::string>& command, const Environment& environment)
{
    Environment given = session.environment;
    given["DISPLAY"] = session.server->display_name;
    for (const auto& [name, value] : environment)
        given[name] = value;
    session.process.emplace(command, given, session.folder);
}

// How the game in a window reports itself: its title as the game set it,
// its exit status once it has one, and its output split from the platform's.
struct WindowReports {
    std::function<std::string(const std::string& shown_title)> title_of;  // empty: the window's title
    std::function<std::optional<int>(const std::string& output)> exit_of;  // empty: the process's own
    std::function<SplitOutput(const std::string& output)> split;           // empty: all the game's
};

// A player's eyes and hands on a window of the test's X screen, through XTEST.
void fill_window_view(Session& session, GameView& view, const Capabilities& can, const WindowReports& reports)
{
    Session* s = &session;
    view.title = [s, reports] {
        return reports.title_of ? reports.title_of(s->window.title()) : s->window.title();
    };
    view.fits_its_window = [s] { return s->window.holds_game_area(); };
    view.screenshot = [s] { return s->window.screenshot(); };
    view.move_pointer = [s](int x, int y) { s->window.move_pointer(x, y); };
    const std::vector<std::string> keys = can.keys;
    view.key = [s, keys](const char* name, bool down) {
        const bool pressable = keys.empty() || std::find(keys.begin(), keys.end(), name) != keys.end();
        EXPECT_TRUE(pressable && s->window.key(name, down)) << "cannot press the key '" << name << "'";
    };
    view.focus = [s](bool has_it) { s->window.focus(has_it); };
    const bool close_request = can.close_request;
    view.request_close = [s, close_request] {
        if (close_request)
            s->window.request_close();
        else
            ADD_FAILURE() << "this launcher has no close request to send";
    };
    view.wait_for_exit = [s, reports](std::chrono::milliseconds deadline) {
        if (!reports.exit_of)
            return s->process->wait_for_exit(deadline);
        ExitResult result;
        wait_until(
            [&] {
                const std::optional<int> status = reports.exit_of(s->process->output());
                result.exited = status.has_value();
                result.status = status.value_or(-1);
                return result.exited;
            },
            deadline);
        return result;
    };
    auto split = [reports](const std::string& output) {
        return reports.split ? reports.split(output) : SplitOutput{output, ""};
    };
    view.output = [s, split] { return split(s->process->output()).game; };
    view.platform_output = [s, split] { return split(s->process->output()).platform; };
}

// Finds the game's window once it is mapped, and its 640x480 in it, the
// pointer over its middle.
::testing::AssertionResult find_window_and_game(Session& session, GameView& view, bool a_browsers)
{
    ::testing::AssertionResult found = find_game_window(session.server->display, *session.process, session.window,
                                                        a_browsers);
    if (!found)
        return found;
    view.move_pointer(centre_x, centre_y);
    ::testing::AssertionResult located = locate_game_area(session.window);
    if (!located)
        return located << "; " << session.process->report();
    return ::testing::AssertionSuccess();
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
    ProgramFacts facts;
    facts.sdl_over_sdl2 = setting(settings, "sdl") == "sdl12-compat";
    const std::string game = setting(settings, "game");
    const std::string runtime_root = setting(settings, "runtime_root");
    const std::string emulator = setting(settings, "emulator");
    const std::string library_path = setting(settings, "library_path");
    facts.runtime_root = runtime_root;
    facts.sdl_folder = setting(settings, "sdl_folder");
    if (facts.sdl_folder.empty())
        facts.sdl_folder = runtime_root;
    std::vector<std::string> command{game};
    Environment environment;
    if (!library_path.empty()) {
        environment["LD_LIBRARY_PATH"] = library_path;
        if (!std::filesystem::is_directory(library_path))
            launcher.unavailable = "no folder '" + library_path + "' for the game's libraries";
    }
    const std::string enter_root = setting(settings, "enter_root");
    if (!runtime_root.empty() && !std::filesystem::exists(runtime_root + "/usr/lib")) {
        launcher.unavailable = "no runtime root at '" + runtime_root + "' (this platform's build fixture makes it)";
    } else if (!enter_root.empty()) {
        // There, the game's folder is the root's /build/game.
        command = {enter_root, runtime_root, game};
        const std::filesystem::path game_folder = std::filesystem::path(game).parent_path();
        const std::filesystem::path sdl_in_game_folder =
            std::filesystem::path(facts.sdl_folder).lexically_relative(game_folder);
        if (facts.sdl_folder != runtime_root && !sdl_in_game_folder.empty() && *sdl_in_game_folder.begin() != "..") {
            std::filesystem::path sdl_in_root = std::filesystem::weakly_canonical(runtime_root) / "build/game";
            if (sdl_in_game_folder != ".")
                sdl_in_root /= sdl_in_game_folder;
            facts.sdl_folder = sdl_in_root.string();
        }
    } else if (!emulator.empty()) {
        command = {emulator, game};
        environment["QEMU_LD_PREFIX"] = runtime_root;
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
        command = {loader, "--library-path", libraries + ":" + libraries + "/pulseaudio", game};
        // Mesa's drivers from the root too, should a player ask SDL2 for OpenGL.
        environment["LIBGL_DRIVERS_PATH"] = libraries + "/dri";
    }
#if defined(__SANITIZE_ADDRESS__)
    // SDL2 under sdl12-compat may load Mesa's driver and unload it before
    // the leak check, so Mesa's leftovers can no longer be told from
    // ours by name. Leaks are checked on classic SDL, which runs the same
    // game code; here AddressSanitizer and UBSan still check every access.
    if (facts.sdl_over_sdl2)
        environment["ASAN_OPTIONS"] = variable("ASAN_OPTIONS") + ":detect_leaks=0";
#endif
    launcher.program = facts;
    const Capabilities can = launcher.can;
    launcher.driver.ready = [environment](Session& session) {
        session.environment = environment;
        return start_x_server(session, desktop_screen_width, desktop_screen_height);
    };
    launcher.driver.start = [command, can](Session& session, const Environment& given, GameView& view) {
        start_on_x(session, command, given);
        fill_window_view(session, view, can, {});
        return ::testing::AssertionSuccess();
    };
    launcher.driver.show = [](Session& session, GameView& view) { return find_window_and_game(session, view, false); };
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
//   installer    the game's installer; files: the download's files besides
//                its pictures; pictures: the picture files it installs;
//                menu_name: its Start Menu shortcut's; uninstall_key: its
//                installed-programs entry, under HKLM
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
    const std::vector<std::string> command{"wine", "cmd", "/c", windows_path(setting(settings, "game"))};
    const Environment environment{{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    launcher.split = [](const std::string& output) { return split_by_line_starts(wine_own_lines, output); };
    const std::string prefix_template = setting(settings, "wineprefix");
    const std::string make_prefix = setting(settings, "make_prefix");
    if (!std::filesystem::exists(prefix_template + "/system.reg"))
        launcher.unavailable = "no Wine prefix in '" + prefix_template + "' (made by the wine_prefix test fixture)";
    else if (!std::filesystem::exists(make_prefix))
        launcher.unavailable = "no prefix script at '" + make_prefix + "' in the platform file";
    WindowsInstaller windows;
    windows.installer = setting(settings, "installer");
    windows.make_prefix = make_prefix;
    windows.files = words(setting(settings, "files"));
    windows.pictures = words(setting(settings, "pictures"));
    windows.menu_name = setting(settings, "menu_name");
    windows.uninstall_key = setting(settings, "uninstall_key");
    launcher.windows = windows;
    launcher.driver.ready = [environment, prefix_template, make_prefix](Session& session) {
        const std::string prefix = session.folder + "/wine-prefix";
        session.environment = environment;
        session.environment["WINEPREFIX"] = prefix;
        session.after_game.push_back({make_prefix, "end", prefix});
        ::testing::AssertionResult copied =
            run_command({make_prefix, "copy", prefix_template, prefix}, {}, prefix_copy_deadline);
        if (!copied)
            return copied;
        return start_x_server(session, desktop_screen_width, desktop_screen_height);
    };
    const Capabilities can = launcher.can;
    const auto split = launcher.split;
    launcher.driver.start = [command, can, split](Session& session, const Environment& given, GameView& view) {
        start_on_x(session, command, given);
        fill_window_view(session, view, can, {{}, {}, split});
        return ::testing::AssertionSuccess();
    };
    launcher.driver.show = [](Session& session, GameView& view) { return find_window_and_game(session, view, false); };
    return launcher;
}

std::string page_unavailable(const std::string& game)
{
    return std::filesystem::exists(game + "/index.html")
               ? ""
               : "no page at '" + game + "/index.html': build it with scripts/build-web.sh";
}

// What a page cannot do: it takes no environment and no window manager's
// close request.
Capabilities page_capabilities(std::vector<std::string> keys)
{
    Capabilities can;
    can.environment = false;
    can.close_request = false;
    can.keys = std::move(keys);
    return can;
}

// The page's tools as the build runs them. Settings:
//   pack_pictures         packs a folder's img/ into a page's folder
//   write_service_worker  writes a page's service worker for its files
PageTools page_tools(const Settings& settings)
{
    const std::string pack = setting(settings, "pack_pictures");
    const std::string write_service_worker = setting(settings, "write_service_worker");
    PageTools tools;
    tools.pack_pictures = [pack, write_service_worker](Session& session, const std::string& pictures_folder) {
        ::testing::AssertionResult packed = run_command({pack, pictures_folder, session.page.folder});
        if (!packed)
            return packed << "\n(packing the test's pictures for the page)";
        // The service worker names its cache after the files it keeps, as the build writes it.
        ::testing::AssertionResult written = run_command({write_service_worker, session.page.folder});
        if (!written)
            return written << "\n(writing the page's service worker)";
        return ::testing::AssertionSuccess();
    };
    return tools;
}

// The page as built, with the test's folder of pictures packed beside it
// the way the build packs the project's, served on 127.0.0.1.
::testing::AssertionResult serve_page(Session& session, const std::string& page, const PageTools& tools)
{
    session.page.folder = session.folder + "/page";
    std::filesystem::create_directories(session.page.folder);
    for (const auto& file : std::filesystem::directory_iterator(page)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("pictures.", 0) != 0 && name != "service-worker.js")
            std::filesystem::copy_file(file.path(), session.page.folder + "/" + name);
    }
    ::testing::AssertionResult packed = tools.pack_pictures(session, session.folder);
    if (!packed)
        return packed;
    if (session.page.change)
        session.page.change(session.page.folder);
    session.site.emplace(session.page.folder, session.page.caching, session.page.encoding);
    if (session.site->port <= 0)
        return ::testing::AssertionFailure() << session.site->failure;
    session.page.url = "http://127.0.0.1:" + std::to_string(session.site->port) + "/index.html";
    return ::testing::AssertionSuccess();
}

// The built page, a folder, in headless Chromium over the DevTools
// protocol: its frames read from the canvas, the player's hands given as
// DevTools input events, what the page says read from its console.
Launcher devtools_page_launcher(const Settings& settings)
{
    Launcher launcher;
    launcher.can = page_capabilities(page_key_names());
    // A headless browser shows a hidden tab's canvas as it last was: what
    // the game's worker draws meanwhile is seen once the tab is back.
    launcher.can.frames_while_away = false;
    launcher.unavailable = page_unavailable(setting(settings, "game"));
    launcher.devtools = true;
    launcher.platform_output_is_chatter = true;
    launcher.page = page_tools(settings);
    const std::string page = setting(settings, "game");
    const PageTools tools = *launcher.page;
    const std::vector<std::string> keys = launcher.can.keys;
    launcher.driver.start = [page, tools, keys](Session& session, const Environment&,
                                                GameView& view) {
        ::testing::AssertionResult served = serve_page(session, page, tools);
        if (!served)
            return served;
        session.browser.emplace(session.page.url, session.page.screen);
        if (!session.browser->running())
            return ::testing::AssertionFailure() << session.browser->failure;
        Browser* b = &*session.browser;
        view.title = [b] { return evaluate(*b, "document.title"); };
        view.fits_its_window = [b] {
            return evaluate(*b, "String(document.querySelectorAll('canvas').length === 1 &&"
                                " document.getElementById('canvas').width === 640 &&"
                                " document.getElementById('canvas').height === 480)") == "true";
        };
        view.screenshot = [b] { return canvas_picture(*b); };
        view.move_pointer = [b](int x, int y) {
            if (!move_pointer_over_canvas(*b, x, y)) {
                const std::optional<PageBox> canvas = element_box(*b, "canvas");
                ADD_FAILURE() << "the page took no pointer move to " << x << ", " << y << "; its canvas: "
                              << (canvas ? std::to_string(canvas->width) + "x" + std::to_string(canvas->height) +
                                               " at " + std::to_string(canvas->left) + ", " +
                                               std::to_string(canvas->top)
                                         : std::string("none"));
            }
        };
        view.key = [b, keys](const char* name, bool down) {
            const bool pressable = std::find(keys.begin(), keys.end(), name) != keys.end();
            EXPECT_TRUE(pressable && press_key_on_page(*b, name, down)) << "cannot press the key '" << name << "'";
        };
        view.focus = [b](bool has_it) {
            EXPECT_TRUE(has_it ? show_the_page_again(*b) : show_another_tab(*b))
                << "the browser would not " << (has_it ? "show the page again" : "show another tab");
        };
        view.request_close = [] { ADD_FAILURE() << "a page has no close request to send"; };
        // The console's messages come with the browser's replies: one asked
        // for reads those that came before it.
        view.wait_for_exit = [b](std::chrono::milliseconds deadline) {
            ExitResult result;
            wait_until(
                [&] {
                    evaluate(*b, "0");
                    const std::optional<int> status = reported_exit(b->console);
                    result.exited = status.has_value();
                    result.status = status.value_or(-1);
                    return result.exited;
                },
                deadline);
            return result;
        };
        view.output = [b] {
            evaluate(*b, "0");
            return game_lines(b->console);
        };
        // What the page says of itself besides the game, for a failure's message.
        view.platform_output = [b] {
            return "its status line: '" + evaluate(*b, "document.getElementById('status').textContent") + "'";
        };
        return ::testing::AssertionSuccess();
    };
    // The page has the keyboard as it starts; its canvas is read as it is.
    launcher.driver.show = [](Session&, GameView&) { return ::testing::AssertionSuccess(); };
    launcher.driver.console = [](Session& session) {
        if (!session.browser)
            return std::vector<ConsoleMessage>{};
        evaluate(*session.browser, "0");
        return session.browser->console;
    };
    launcher.driver.end = [](Session& session) {
        if (!session.browser || !session.browser->running())
            return ::testing::AssertionSuccess();
        evaluate(*session.browser, "0");  // the page's last reports
        if (!session.browser->page_errors.empty())
            return ::testing::AssertionFailure() << "the page reported: " << session.browser->page_errors.front();
        return ::testing::AssertionSuccess();
    };
    return launcher;
}

// A browser in a window on the test's X server, where the player's hands
// and eyes reach the page as they reach a program's window. The window
// fills a screen 640 CSS pixels wide, where the page shows the room, and so
// the canvas, at 1:1 above its controls.
constexpr int page_screen_width = 640;
constexpr int page_screen_height = 768;

// The page in a browser's window. Settings:
//   browser            the browser's program; browser_arguments: its command line before the URL
//   browser_environment  NAME=VALUE words given to it besides
//   console            how it writes the page's console (a name in `console_formats`)
//   title_suffix       what it adds to the page's title in its window's
//   profile_file, profile_from  a file it wants in the test's folder before
//                      it starts, by path under that folder, and where its
//                      contents are
// A browser's window is found by its title's start and is made to fill the
// screen; a click gives the page the keyboard.
Launcher windowed_page_launcher(const Settings& settings)
{
    Launcher launcher;
    // Any key reaches the page through XTEST.
    launcher.can = page_capabilities({});
    launcher.platform_output_is_chatter = true;
    launcher.page = page_tools(settings);
    const std::string page = setting(settings, "game");
    const std::string browser = setting(settings, "browser");
    std::vector<std::string> command = words(setting(settings, "browser_arguments"));
    command.insert(command.begin(), browser);
    Environment environment;
    for (const std::string& word : words(setting(settings, "browser_environment"))) {
        const auto equals = word.find('=');
        environment[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    launcher.unavailable = page_unavailable(page);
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
    // The game's lines are the page's console lines that it wrote itself;
    // the platform's, what the browser wrote besides the page's console.
    launcher.split = [read_console](const std::string& output) {
        SplitOutput split;
        split.game = game_lines(read_console(output));
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (read_console(line).empty())
                split.platform += line + "\n";
        }
        return split;
    };
    const std::string title_suffix = setting(settings, "title_suffix");
    WindowReports reports;
    reports.title_of = [title_suffix](std::string title) {
        if (!title_suffix.empty() && title.size() >= title_suffix.size() &&
            title.compare(title.size() - title_suffix.size(), title_suffix.size(), title_suffix) == 0)
            title.erase(title.size() - title_suffix.size());
        return title;
    };
    reports.exit_of = [read_console](const std::string& output) { return reported_exit(read_console(output)); };
    reports.split = launcher.split;
    const std::string profile_file = setting(settings, "profile_file");
    const std::string profile_from = setting(settings, "profile_from");
    if (!profile_file.empty() && !std::filesystem::exists(profile_from))
        launcher.unavailable = "no profile file at '" + profile_from + "' (profile_from in the platform file)";
    // The browser keeps its settings and caches in folders of the test's own.
    launcher.driver.ready = [environment, profile_file, profile_from](Session& session) {
        if (!profile_file.empty()) {
            const std::filesystem::path file = session.folder + "/" + profile_file;
            std::filesystem::create_directories(file.parent_path());
            std::filesystem::copy_file(profile_from, file, std::filesystem::copy_options::overwrite_existing);
        }
        const std::string home = session.folder + "/home";
        for (const char* sub : {"", "/.config", "/.cache", "/.local/share"})
            std::filesystem::create_directories(home + sub);
        session.environment = environment;
        session.environment["HOME"] = home;
        session.environment["XDG_CONFIG_HOME"] = home + "/.config";
        session.environment["XDG_CACHE_HOME"] = home + "/.cache";
        session.environment["XDG_DATA_HOME"] = home + "/.local/share";
        return start_x_server(session, page_screen_width, page_screen_height);
    };
    const Capabilities can = launcher.can;
    const PageTools tools = *launcher.page;
    launcher.driver.start = [page, tools, command, can, reports](Session& session, const Environment& given, GameView& view) {
        ::testing::AssertionResult served = serve_page(session, page, tools);
        if (!served)
            return served;
        start_on_x(session, joined(command, {session.page.url}), given);
        fill_window_view(session, view, can, reports);
        return ::testing::AssertionSuccess();
    };
    // A click on the room gives the page the keyboard, as a player's first click does.
    launcher.driver.show = [](Session& session, GameView& view) {
        ::testing::AssertionResult found = find_window_and_game(session, view, true);
        if (found)
            session.window.click(centre_x, centre_y);
        return found;
    };
    launcher.driver.console = [read_console](Session& session) {
        return session.process ? read_console(session.process->output()) : std::vector<ConsoleMessage>{};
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

std::string windows_path(const std::string& unix_path)
{
    std::string path = "Z:" + unix_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

SplitOutput split_output(const Launcher& launcher, const std::string& output)
{
    if (launcher.split)
        return launcher.split(output);
    return {output, ""};
}

// What the page writes to its console when the game's run ends.
const std::string run_ended = "The run ended with status ";
// The game's own line on standard error, as the page's console shows it.
const std::string game_line_start = "mordavex: ";

std::optional<int> reported_exit(const std::vector<ConsoleMessage>& console)
{
    std::optional<int> status;
    for (const ConsoleMessage& message : console) {
        if (message.text.rfind(run_ended, 0) == 0)
            status = std::atoi(message.text.c_str() + run_ended.size());
    }
    return status;
}

std::string game_lines(const std::vector<ConsoleMessage>& console)
{
    std::string lines;
    for (const ConsoleMessage& message : console) {
        if (message.text.rfind(game_line_start, 0) == 0)
            lines += message.text + "\n";
    }
    return lines;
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
