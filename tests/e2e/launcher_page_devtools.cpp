// The `page-devtools` kind: the page in headless Chromium, driven over the
// DevTools protocol.
#include "launcher_kind.h"

#include "browser.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// What a DevTools page's driver keeps.
struct DevToolsPageData {
    std::string page;  // the built page's folder
    PageTools tools;
    std::vector<std::string> keys;  // the keys DevTools can press on it
    std::string shared_browser;     // the endpoint file of the platform's shared Chromium; none: one per test
};

// The test's page in the platform's shared Chromium, in a fresh context,
// or in a browser of its own where the platform shares none or the test
// needs one.
::testing::AssertionResult open_browser(Session& session, const std::string& shared_browser)
{
    if (shared_browser.empty() || session.page.browser_of_its_own) {
        session.browser.emplace(session.page.url, session.page.screen);
        if (!session.browser->running())
            return ::testing::AssertionFailure() << session.browser->failure;
        return ::testing::AssertionSuccess();
    }
    const std::optional<DevToolsEndpoint> endpoint = read_devtools_endpoint(shared_browser);
    if (!endpoint)
        return ::testing::AssertionFailure()
               << "no shared Chromium is named in " << shared_browser
               << ": the platform's fixture (its _chromium_start test) did not start one; run the test through ctest";
    session.browser.emplace(*endpoint, session.page.url, session.page.screen);
    if (!session.browser->running())
        return ::testing::AssertionFailure() << session.browser->failure;
    return ::testing::AssertionSuccess();
}

}  // namespace

// The built page, a folder, in headless Chromium over the DevTools
// protocol: its frames read from the canvas, the player's hands given as
// DevTools input events, what the page says read from its console.
// Settings: `shared_browser`, the endpoint file that the platform's
// fixture (tests/e2e/shared_browser.cpp) writes for the Chromium its tests
// share; without it each test starts a Chromium of its own.
Launcher make_devtools_page_launcher(const Settings& settings)
{
    Launcher launcher;
    launcher.can = page_capabilities(page_key_names());
    // A headless browser shows a hidden tab's canvas as it last was: what
    // the game's worker draws meanwhile is seen once the tab is back.
    launcher.can.frames_while_away = false;
    launcher.unavailable = page_unavailable(setting(settings, "game"));
    launcher.offers.devtools = true;
    launcher.driver.platform_output_is_chatter = true;
    launcher.offers.page = page_tools(settings);
    const auto hidden = std::make_shared<const DevToolsPageData>(
        DevToolsPageData{setting(settings, "game"), *launcher.offers.page, launcher.can.keys,
                         setting(settings, "shared_browser")});
    launcher.driver.start = [hidden](Session& session, const Environment&, GameView& view) {
        ::testing::AssertionResult served = serve_page(session, hidden->page, hidden->tools);
        if (!served)
            return served;
        ::testing::AssertionResult opened = open_browser(session, hidden->shared_browser);
        if (!opened)
            return opened;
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
        const std::vector<std::string> keys = hidden->keys;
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
        // What the page says of itself besides the game, for a failure's
        // message; and that the browser is gone, once it is.
        view.platform_output = [b] {
            const std::string status = evaluate(*b, "document.getElementById('status').textContent");
            return b->connection_lost.empty() ? "its status line: '" + status + "'"
                                              : "the browser is gone: " + b->connection_lost;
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
        if (!session.browser->connection_lost.empty())
            return ::testing::AssertionFailure() << "the browser went away during the test: "
                                                 << session.browser->connection_lost;
        if (!session.browser->page_errors.empty())
            return ::testing::AssertionFailure() << "the page reported: " << session.browser->page_errors.front();
        return ::testing::AssertionSuccess();
    };
    return launcher;
}
