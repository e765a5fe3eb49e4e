// A game started by the platform's launcher, playing the coded test
// pictures, with a player's hands on it.
#include "played_game.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr int centre_x = 320;
constexpr int centre_y = 240;
// Where the pointer steers the fist for a slam: any height does.
constexpr int slam_pointer_y = 100;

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
    if (launcher.needs_root && geteuid() != 0)
        GTEST_SKIP() << launcher.name << " is built in a Debian root of its own (mmdebstrap, chroot): it needs root";
    // The test command installs every runtime and builds every platform
    // first: a platform that cannot be played is a failure, never a pass.
    ASSERT_TRUE(launcher.unavailable.empty()) << launcher.name << ": " << launcher.unavailable;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(write_test_pictures(folder.path, pictures));
    if (launcher.before_game) {
        ASSERT_TRUE(launcher.before_game(launcher, folder.path)) << "readying the test's folder for the game";
    }
    if (launcher.view == View::x_window) {
        server.emplace(launcher.screen_width, launcher.screen_height);
        ASSERT_TRUE(server->running()) << server->failure;
    }
}

void PlayedGame::TearDown()
{
    if (browser && browser->running()) {
        evaluate(*browser, "0");  // the page's last reports
        EXPECT_TRUE(browser->page_errors.empty()) << "the page reported: " << browser->page_errors.front();
    }
    for (const ConsoleMessage& message : page_console()) {
        EXPECT_NE(message.level, "error") << "the page reported: " << message.text;
    }
    // Never dropped: what the platform said beside the game shows with the
    // test's output; a browser's chatter about itself, when the test failed.
    if (view.platform_output && (!launcher.console || HasFailure())) {
        const std::string said = view.platform_output();
        if (!said.empty())
            std::printf("%s said, beside the game:\n%s\n", launcher.name.c_str(), said.c_str());
    }
    browser.reset();
    site.reset();
    game.reset();
    for (const std::vector<std::string>& command : launcher.after_game) {
        EXPECT_TRUE(run_command(command, launcher.environment)) << "ending what the game left running";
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
    if (launcher.view == View::devtools)
        return show_in_browser();
    std::map<std::string, std::string> environment = game_environment();
    for (const auto& [name, value] : extra_environment)
        environment[name] = value;
    return show_in_x(arguments, environment);
}

// Its frames are read from the screen, the pointer and keys given through
// XTEST; what the game says is read from its output, or from the page's
// console as the browser writes it.
::testing::AssertionResult PlayedGame::show_in_x(const std::vector<std::string>& arguments,
                                                 const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> command = game_command(launcher, arguments);
    if (launcher.plays_a_page) {
        ::testing::AssertionResult served = serve_page();
        if (!served)
            return served;
        command.push_back(page_url);
    }
    game.emplace(command, environment, folder.path);
    view.title = [this] {
        return launcher.game_title_of ? launcher.game_title_of(window.title()) : window.title();
    };
    view.fits_its_window = [this] { return window.holds_game_area(); };
    view.screenshot = [this] { return window.screenshot(); };
    view.move_pointer = [this](int x, int y) { window.move_pointer(x, y); };
    view.key = [this](const char* name, bool down) {
        EXPECT_TRUE(can_press(launcher, name) && window.key(name, down))
            << launcher.name << " cannot press the key '" << name << "'";
    };
    view.focus = [this](bool has_it) { window.focus(has_it); };
    view.request_close = [this] {
        if (launcher.can.close_request)
            window.request_close();
        else
            ADD_FAILURE() << launcher.name << " has no close request to send";
    };
    view.wait_for_exit = [this](std::chrono::milliseconds deadline) {
        if (!launcher.reported_exit)
            return game->wait_for_exit(deadline);
        ExitResult result;
        wait_until(
            [&] {
                const std::optional<int> status = launcher.reported_exit(game->output());
                result.exited = status.has_value();
                result.status = status.value_or(-1);
                return result.exited;
            },
            deadline);
        return result;
    };
    view.output = [this] { return split_output(launcher, game->output()).game; };
    view.platform_output = [this] { return split_output(launcher, game->output()).platform; };
    return ::testing::AssertionSuccess();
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
    if (change_page)
        change_page(page_folder);
    site.emplace(page_folder, page_caching, page_encoding);
    if (site->port <= 0)
        return ::testing::AssertionFailure() << site->failure;
    page_url = "http://127.0.0.1:" + std::to_string(site->port) + "/index.html";
    return ::testing::AssertionSuccess();
}

std::vector<ConsoleMessage> PlayedGame::page_console() const
{
    return game && launcher.console ? launcher.console(game->output()) : std::vector<ConsoleMessage>{};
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
    view.focus = [this](bool has_it) {
        EXPECT_TRUE(has_it ? show_the_page_again(*browser) : show_another_tab(*browser))
            << "the browser would not " << (has_it ? "show the page again" : "show another tab");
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
    if (launcher.view == View::x_window) {
        const ::testing::AssertionResult found =
            find_game_window(server->display, *game, window, launcher.plays_a_page);
        if (!found)
            return found;
        view.move_pointer(centre_x, centre_y);
        ::testing::AssertionResult located = locate_game_area(window);
        if (!located)
            return located << "; " << game->report();
        // A click on the room gives the page the keyboard, as a player's first click does.
        if (launcher.plays_a_page)
            window.click(centre_x, centre_y);
    }
    return first_frame();
}

::testing::AssertionResult PlayedGame::first_frame()
{
    if (launcher.view == View::devtools) {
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
