// A game started by the platform's launcher, playing the coded test
// pictures, with a player's hands on it.
#include "played_game.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int centre_x = 320;
constexpr int centre_y = 240;
// Where the pointer steers the fist for a slam: any height does.
constexpr int slam_pointer_y = 100;
// Copying a Wine prefix of some 700 MB, most of it in the page cache.
constexpr std::chrono::seconds prefix_copy_deadline{60};
// A browser in a window fills a screen 640 CSS pixels wide, where the page
// shows the room, and so the canvas, at 1:1 above its controls.
constexpr int page_screen_width = 640;
constexpr int page_screen_height = 768;
// What the page writes to its console when the game's run ends.
const std::string run_ended = "The run ended with status ";
// The game's own line on standard error, as the page's console shows it.
const std::string game_line_start = "mordavex: ";

std::string placement_text(const FramePlacement& f)
{
    return "arm at (" + std::to_string(f.arm_x) + ", " + std::to_string(f.arm_y) + "), " +
           (f.table_smashed ? "smashed" : "intact") + " table at (" + std::to_string(f.table_x) + ", " +
           std::to_string(f.table_y) + ")";
}

}  // namespace

void tap(const GameView& view, const char* keysym_name)
{
    view.key(keysym_name, true);
    view.key(keysym_name, false);
}

void PlayedGame::SetUp()
{
    // The test command installs every runtime and builds every platform
    // first: a platform that cannot be played is a failure, never a pass.
    ASSERT_TRUE(launcher.unavailable.empty()) << launcher.name << ": " << launcher.unavailable;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(write_test_pictures(folder.path, pictures));
    if (!launcher.prefix_template.empty()) {
        const std::string prefix = folder.path + "/wine-prefix";
        const std::string make_prefix = platform_setting("make_prefix");
        ASSERT_TRUE(run_command({make_prefix, "copy", launcher.prefix_template, prefix}, {}, prefix_copy_deadline));
        launcher.environment["WINEPREFIX"] = prefix;
        launcher.after_game = {make_prefix, "end", prefix};
    }
    if (launcher.view == View::program_window)
        server.emplace();
    else if (launcher.view == View::page_in_window)
        server.emplace(page_screen_width, page_screen_height);
    if (server) {
        ASSERT_TRUE(server->running()) << server->failure;
    }
}

void PlayedGame::TearDown()
{
    if (browser && browser->running()) {
        evaluate(*browser, "0");  // the page's last reports
        EXPECT_TRUE(browser->page_errors.empty()) << "the page reported: " << browser->page_errors.front();
    }
    if (launcher.view == View::page_in_window && game) {
        for (const ConsoleMessage& message : page_console()) {
            EXPECT_NE(message.level, "error") << "the page reported: " << message.text;
        }
    }
    // Never dropped: what the platform said beside the game shows with the
    // test's output; a browser's chatter about itself, when the test failed.
    if (view.platform_output && (launcher.view != View::page_in_window || HasFailure())) {
        const std::string said = view.platform_output();
        if (!said.empty())
            std::printf("%s said, beside the game:\n%s\n", launcher.name.c_str(), said.c_str());
    }
    browser.reset();
    site.reset();
    game.reset();
    if (!launcher.after_game.empty()) {
        EXPECT_TRUE(run_command(launcher.after_game, launcher.environment)) << "ending what the game left running";
    }
}

std::string PlayedGame::platform_note() const
{
    const std::string said = view.platform_output ? view.platform_output() : "";
    return said.empty() ? "" : "\n(" + launcher.name + " said, beside the game:\n" + said + ")";
}

std::map<std::string, std::string> PlayedGame::game_environment() const
{
    std::map<std::string, std::string> environment = launcher.environment;
    if (server)
        environment["DISPLAY"] = server->display_name;
    return environment;
}

::testing::AssertionResult PlayedGame::launch(const std::vector<std::string>& arguments,
                                              const std::map<std::string, std::string>& extra_environment)
{
    if (!arguments.empty() && !launcher.can.arguments)
        return ::testing::AssertionFailure() << launcher.name << " cannot hand the game a command line";
    if (!extra_environment.empty() && !launcher.can.environment)
        return ::testing::AssertionFailure() << launcher.name << " cannot hand the game an environment";
    if (launcher.view == View::page_devtools)
        return show_in_browser();
    if (launcher.view == View::page_in_window)
        return show_page_in_window();
    std::map<std::string, std::string> environment = game_environment();
    for (const auto& [name, value] : extra_environment)
        environment[name] = value;
    show_in_x(arguments, environment);
    return ::testing::AssertionSuccess();
}

void PlayedGame::show_in_x(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment)
{
    game.emplace(game_command(launcher, arguments), environment, folder.path);
    view.title = [this] { return window.title(); };
    view.fits_its_window = [this] { return window.holds_game_area(); };
    view.screenshot = [this] { return window.screenshot(); };
    view.move_pointer = [this](int x, int y) { window.move_pointer(x, y); };
    view.key = [this](const char* name, bool down) {
        if (!can_press(launcher, name)) {
            ADD_FAILURE() << launcher.name << " cannot press the key '" << name << "'";
            return;
        }
        window.key(name, down);
    };
    view.request_close = [this] { window.request_close(); };
    view.wait_for_exit = [this](std::chrono::milliseconds deadline) { return game->wait_for_exit(deadline); };
    view.output = [this] { return split_output(launcher, game->output()).game; };
    view.platform_output = [this] { return split_output(launcher, game->output()).platform; };
}

::testing::AssertionResult PlayedGame::pack_page_pictures(const std::string& pictures_folder)
{
    ::testing::AssertionResult packed = run_command({platform_setting("pack_pictures"), pictures_folder, page_folder});
    if (!packed)
        return packed << "\n(packing the test's pictures for the page)";
    // The service worker names its cache after the files it keeps, as the build writes it.
    ::testing::AssertionResult written = run_command({platform_setting("write_service_worker"), page_folder});
    if (!written)
        return written << "\n(writing the page's service worker)";
    return ::testing::AssertionSuccess();
}

// The page as built, with this test's folder of pictures packed beside it
// the way the build packs the project's, served on 127.0.0.1.
::testing::AssertionResult PlayedGame::serve_page()
{
    page_folder = folder.path + "/page";
    std::filesystem::create_directories(page_folder);
    for (const auto& file : std::filesystem::directory_iterator(launcher.game)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("pictures.", 0) != 0 && name != "service-worker.js")
            std::filesystem::copy_file(file.path(), page_folder + "/" + name);
    }
    ::testing::AssertionResult packed = pack_page_pictures(folder.path);
    if (!packed)
        return packed;
    site.emplace(page_folder, page_caching);
    if (site->port <= 0)
        return ::testing::AssertionFailure() << site->failure;
    page_url = "http://127.0.0.1:" + std::to_string(site->port) + "/index.html";
    return ::testing::AssertionSuccess();
}

std::vector<ConsoleMessage> PlayedGame::page_console() const
{
    return game ? console_messages(launcher.console, game->output()) : std::vector<ConsoleMessage>{};
}

// The page in a browser's window on the test's X server: its frames read
// from the screen, the pointer and keys given through XTEST, and what the
// game says read from the page's console.
::testing::AssertionResult PlayedGame::show_page_in_window()
{
    ::testing::AssertionResult served = serve_page();
    if (!served)
        return served;
    for (const auto& [path, contents] : launcher.files) {
        const std::filesystem::path file = folder.path + "/" + path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << contents;
    }
    // The browser keeps its settings and caches in folders of the test's own.
    std::map<std::string, std::string> environment = game_environment();
    const std::string home = folder.path + "/home";
    for (const char* sub : {"", "/.config", "/.cache", "/.local/share"})
        std::filesystem::create_directories(home + sub);
    environment["HOME"] = home;
    environment["XDG_CONFIG_HOME"] = home + "/.config";
    environment["XDG_CACHE_HOME"] = home + "/.cache";
    environment["XDG_DATA_HOME"] = home + "/.local/share";
    game.emplace(game_command(launcher, {page_url}), environment, folder.path);

    view.title = [this] {
        std::string title = window.title();
        const std::string& suffix = launcher.title_suffix;
        if (!suffix.empty() && title.size() >= suffix.size() &&
            title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
            title.erase(title.size() - suffix.size());
        return title;
    };
    view.fits_its_window = [this] { return window.holds_game_area(); };
    view.screenshot = [this] { return window.screenshot(); };
    view.move_pointer = [this](int x, int y) { window.move_pointer(x, y); };
    view.key = [this](const char* name, bool down) { window.key(name, down); };
    view.request_close = [this] { ADD_FAILURE() << launcher.name << " has no close request to send"; };
    view.wait_for_exit = [this](std::chrono::milliseconds deadline) {
        ExitResult result;
        wait_until(
            [&] {
                for (const ConsoleMessage& message : page_console()) {
                    if (message.text.rfind(run_ended, 0) == 0) {
                        result.exited = true;
                        result.status = std::atoi(message.text.c_str() + run_ended.size());
                    }
                }
                return result.exited;
            },
            deadline);
        return result;
    };
    view.output = [this] {
        std::string lines;
        for (const ConsoleMessage& message : page_console()) {
            if (message.text.rfind(game_line_start, 0) == 0)
                lines += message.text + "\n";
        }
        return lines;
    };
    // What the browser wrote besides the page's console.
    view.platform_output = [this] {
        std::string others;
        std::istringstream lines(game->output());
        std::string line;
        while (std::getline(lines, line)) {
            if (console_messages(launcher.console, line).empty())
                others += line + "\n";
        }
        return others;
    };
    return ::testing::AssertionSuccess();
}

// The page in headless Chromium, driven over the DevTools protocol.
::testing::AssertionResult PlayedGame::show_in_browser()
{
    ::testing::AssertionResult served = serve_page();
    if (!served)
        return served;
    browser.emplace(page_url, page_screen);
    if (!browser->running())
        return ::testing::AssertionFailure() << browser->failure;

    view.title = [this] { return evaluate(*browser, "document.title"); };
    view.fits_its_window = [this] {
        return evaluate(*browser,
                        "String(document.querySelectorAll('canvas').length === 1 &&"
                        " document.getElementById('canvas').width === 640 &&"
                        " document.getElementById('canvas').height === 480)") == "true";
    };
    view.screenshot = [this] { return canvas_picture(*browser); };
    view.move_pointer = [this](int x, int y) {
        if (!move_pointer_over_canvas(*browser, x, y)) {
            const std::optional<PageBox> canvas = element_box(*browser, "canvas");
            ADD_FAILURE() << "the page took no pointer move to " << x << ", " << y << "; its canvas: "
                          << (canvas ? std::to_string(canvas->width) + "x" + std::to_string(canvas->height) + " at " +
                                           std::to_string(canvas->left) + ", " + std::to_string(canvas->top)
                                     : std::string("none"));
        }
    };
    view.key = [this](const char* name, bool down) {
        EXPECT_TRUE(can_press(launcher, name) && press_key_on_page(*browser, name, down))
            << launcher.name << " cannot press the key '" << name << "'";
    };
    view.request_close = [this] { ADD_FAILURE() << launcher.name << " has no close request to send"; };
    view.wait_for_exit = [this](std::chrono::milliseconds deadline) {
        ExitResult result;
        wait_until(
            [&] {
                const std::string status =
                    evaluate(*browser, "String(document.getElementById('status').dataset.exitStatus ?? '')");
                if (status.empty())
                    return false;
                result.exited = true;
                result.status = std::atoi(status.c_str());
                return true;
            },
            deadline);
        return result;
    };
    // The page shows the line the game writes when it cannot start.
    view.output = [this] {
        const std::string line = evaluate(
            *browser, "(() => { const s = document.getElementById('status');"
                      " return s.className === 'error' ? s.textContent + '\\n' : ''; })()");
        return line;
    };
    view.platform_output = [] { return std::string(); };
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PlayedGame::start_game(const std::vector<std::string>& arguments,
                                                  const std::map<std::string, std::string>& extra_environment)
{
    const ::testing::AssertionResult launched = launch(arguments, extra_environment);
    if (!launched)
        return launched;
    if (launcher.view == View::program_window) {
        const ::testing::AssertionResult found = find_game_window(server->display, *game, window);
        if (!found)
            return found;
        view.move_pointer(centre_x, centre_y);
        ::testing::AssertionResult located = locate_game_area(window);
        if (!located)
            return located << "; " << game->report();
    }
    if (launcher.view == View::page_in_window) {
        const ::testing::AssertionResult found = find_browser_window(server->display, *game, window);
        if (!found)
            return found;
        ::testing::AssertionResult located = locate_game_area(window);
        if (!located)
            return located << "; the page's console and the browser's output: " << game->report();
        // A click on the room gives the page the keyboard, as a player's first click does.
        window.click(centre_x, centre_y);
    }
    return first_frame();
}

::testing::AssertionResult PlayedGame::first_frame()
{
    if (launcher.view == View::page_devtools) {
        ExitResult ended;
        const bool shows_game = wait_until([&] {
            const std::optional<Point> corner = find_game_area(view.screenshot());
            ended = view.wait_for_exit(std::chrono::milliseconds(0));
            return (corner && corner->x == 0 && corner->y == 0) || ended.exited;
        });
        if (ended.exited)
            return ::testing::AssertionFailure() << "the game ended before its first frame: it " << describe(ended)
                                                 << "; the page said: '" << view.output() << "'";
        if (!shows_game)
            return ::testing::AssertionFailure()
                   << "the page showed no game within " << seconds_text(condition_deadline) << "; its status line: '"
                   << evaluate(*browser, "document.getElementById('status').textContent") << "'";
    }
    // The pointer may have been placed before the game area was known: place it again.
    view.move_pointer(centre_x, centre_y);
    ::testing::AssertionResult first = wait_for_frame(
        [](const FramePlacement& f) { return f.arm_x == centre_x - pointer_offset; }, centre_x - pointer_offset);
    if (!first)
        return first << " (the first frame, the arm under the pointer)" << platform_note();
    return first;
}

::testing::AssertionResult PlayedGame::wait_for_frame(const std::function<bool(const FramePlacement&)>& wanted,
                                                      std::optional<int> hidden_arm_x,
                                                      std::chrono::milliseconds deadline)
{
    std::optional<FramePlacement> last;
    const bool seen = wait_until(
        [&] {
            last = read_frame(view.screenshot(), pictures, hidden_arm_x);
            if (last && wanted(*last)) {
                shown = *last;
                return true;
            }
            return false;
        },
        deadline);
    if (seen)
        return ::testing::AssertionSuccess() << "the frame showed " << placement_text(shown);
    return ::testing::AssertionFailure() << "no such frame within " << seconds_text(deadline)
                                         << "; the last screenshot "
                                         << (last ? "showed " + placement_text(*last) : "was no exact frame");
}

::testing::AssertionResult PlayedGame::slam_the_table(const FramePlacement& before)
{
    view.move_pointer(before.table_x + pointer_offset, slam_pointer_y);
    view.key("space", true);
    ::testing::AssertionResult smashed =
        wait_for_frame([](const FramePlacement& f) { return f.table_smashed; }, before.table_x);
    view.key("space", false);
    if (!smashed)
        return smashed << "\n(Space held with the fist over the table)";
    // Risen first: a fist still low would smash a new table placed under it.
    ::testing::AssertionResult risen =
        wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }, before.table_x);
    if (!risen)
        return risen << "\n(Space let go after the slam)";
    return ::testing::AssertionSuccess();
}
