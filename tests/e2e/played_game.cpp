// A game started by the platform's launcher, playing the coded test
// pictures, with a player's hands on it.
#include "played_game.h"

#include <filesystem>

namespace {

constexpr int centre_x = 320;
constexpr int centre_y = 240;
constexpr int pointer_offset = 100;  // the arm is centred on the pointer

// The canvas's pixels, without alpha, as base64: one string over the pipe.
constexpr const char* read_canvas =
    "(() => { const c = document.getElementById('canvas');"
    " const d = c.getContext('2d').getImageData(0, 0, 640, 480).data; const rgb = [];"
    " for (let i = 0; i < d.length; i += 4) rgb.push(String.fromCharCode(d[i], d[i + 1], d[i + 2]));"
    " return btoa(rgb.join('')); })()";

Picture decode_screenshot(const std::string& base64)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : base64) {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    Picture picture = make_picture(game_width, game_height, Rgb{});
    if (bytes.size() != picture.pixels.size() * 3)
        return picture;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return picture;
}

}  // namespace

void tap(const GameView& view, const char* keysym_name)
{
    view.key(keysym_name, true);
    view.key(keysym_name, false);
}

void PlayedGame::SetUp()
{
    if (!launcher.unavailable.empty())
        GTEST_SKIP() << launcher.name << ": " << launcher.unavailable;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(write_test_pictures(folder.path, pictures));
    if (!in_browser()) {
        server.emplace();
        ASSERT_TRUE(server->running()) << "Xvfb did not start";
    }
}

void PlayedGame::TearDown()
{
    if (browser) {
        evaluate(*browser, "0");  // the page's last reports
        EXPECT_TRUE(browser->page_errors.empty()) << "the page reported: " << browser->page_errors.front();
    }
    browser.reset();
    site.reset();
    game.reset();
    if (!launcher.after_game.empty())
        run_command(launcher.after_game, launcher.environment);
}

std::map<std::string, std::string> PlayedGame::game_environment() const
{
    std::map<std::string, std::string> environment = launcher.environment;
    if (server)
        environment["DISPLAY"] = server->display_name;
    return environment;
}

void PlayedGame::launch(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extra_environment)
{
    if (in_browser()) {
        launch_in_browser();
        return;
    }
    std::map<std::string, std::string> environment = game_environment();
    for (const auto& [name, value] : extra_environment)
        environment[name] = value;
    launch_in_x(arguments, environment);
}

void PlayedGame::launch_in_x(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment)
{
    game.emplace(folder.path, game_command(launcher, arguments), environment);
    view.title = [this] { return window.title(); };
    view.fits_its_window = [this] {
        return window.root_x >= window.window_x && window.root_y >= window.window_y &&
               window.root_x + game_width <= window.window_x + window.width &&
               window.root_y + game_height <= window.window_y + window.height;
    };
    view.screenshot = [this] { return window.screenshot(); };
    view.move_pointer = [this](int x, int y) { window.move_pointer(x, y); };
    view.key = [this](const char* name, bool down) { window.key(name, down); };
    view.request_close = [this] { window.request_close(); };
    view.wait_for_exit = [this](std::chrono::milliseconds deadline) { return game->wait_for_exit(deadline); };
    view.output = [this] { return game->output(); };
}

// The page as built, with this test's folder of pictures packed beside it
// the way the build packs the project's, served on 127.0.0.1.
void PlayedGame::launch_in_browser()
{
    const std::string page = folder.path + "/page";
    std::filesystem::create_directories(page);
    for (const char* file : {"index.html", "index.js", "index.wasm"})
        std::filesystem::copy_file(launcher.game + "/" + file, page + "/" + file);
    ASSERT_TRUE(run_command({platform_setting("pack_pictures"), folder.path, page}, {}));
    site.emplace(page);
    ASSERT_GT(site->port, 0) << "no file server";
    browser.emplace("http://127.0.0.1:" + std::to_string(site->port) + "/index.html");
    ASSERT_TRUE(browser->running()) << "Chromium did not start";

    view.title = [this] { return evaluate(*browser, "document.title"); };
    view.fits_its_window = [this] {
        return evaluate(*browser,
                        "String(document.querySelectorAll('canvas').length === 1 &&"
                        " document.getElementById('canvas').width === 640 &&"
                        " document.getElementById('canvas').height === 480)") == "true";
    };
    view.screenshot = [this] { return decode_screenshot(evaluate(*browser, read_canvas)); };
    view.move_pointer = [this](int x, int y) { move_pointer_over_canvas(*browser, x, y); };
    view.key = [this](const char* name, bool down) { press_key_on_page(*browser, name, down); };
    view.request_close = [] {};  // a page has none: never registered for the browser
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
}

void PlayedGame::start_game(const std::vector<std::string>& arguments)
{
    launch(arguments);
    if (in_browser()) {
        ASSERT_TRUE(wait_until([&] {
            const std::optional<Point> corner = find_game_area(view.screenshot());
            return corner && corner->x == 0 && corner->y == 0;
        })) << "the page shows no game";
    } else {
        ASSERT_TRUE(find_window(server->display, game_title, window)) << game->output();
        view.move_pointer(centre_x, centre_y);
        ASSERT_TRUE(locate_game_area(window)) << "no coded background in the window";
    }
    // The pointer may have been placed before the game area was known: place it again.
    view.move_pointer(centre_x, centre_y);
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == centre_x - pointer_offset; },
                               centre_x - pointer_offset))
        << "no exact frame";
}

bool PlayedGame::wait_for_frame(const std::function<bool(const FramePlacement&)>& wanted,
                                std::optional<int> hidden_arm_x)
{
    return wait_until([&] {
        const std::optional<FramePlacement> frame = read_frame(view.screenshot(), pictures, hidden_arm_x);
        if (frame && wanted(*frame)) {
            shown = *frame;
            return true;
        }
        return false;
    });
}
