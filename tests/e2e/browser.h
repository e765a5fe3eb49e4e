// Headless Chromium driven over the DevTools protocol (on a pipe, or a
// WebSocket to a Chromium the tests share), and the static host it loads
// the page from: what the browser launcher stands on.
#pragma once

#include "file_server.h"
#include "test_pictures.h"
#include "x_harness.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One message of a page's console, as a browser wrote it.
struct ConsoleMessage {
    std::string level;  // "error" (console.error and uncaught exceptions), "warn", "info", "log", "debug"
    std::string text;
};

// The screen a page is shown on, in CSS pixels: a desktop window, or a
// phone's or tablet's screen with touch.
struct Screen {
    int width = 0;
    int height = 0;
    bool touch = false;
};

// Where a page is shown unless a test says otherwise: a desktop window
// whose room shows the game larger than 640x480, so that every game pixel
// has a whole CSS pixel over it for the mouse.
constexpr Screen desktop_screen{1024, 768, false};

// A headless Chromium that the tests of a page platform share, started by
// their fixture (shared_browser start FOLDER), which names it in FOLDER's
// `endpoint` file: where it takes DevTools connections.
struct DevToolsEndpoint {
    int pid = 0;
    int port = 0;          // on 127.0.0.1
    std::string path;      // the browser's own WebSocket, /devtools/browser/ID
    std::string folder;    // its profile, and its log (chromium.log), live here
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port) + path; }
};

// The endpoint file a fixture wrote; nothing if it is absent or unreadable.
std::optional<DevToolsEndpoint> read_devtools_endpoint(const std::string& file);

// Chromium's command line as the tests run it, headless, with its profile
// in `profile_folder`; `remote_debugging` is --remote-debugging-pipe or
// --remote-debugging-port=0.
std::vector<std::string> chromium_command(const std::string& profile_folder, const std::string& remote_debugging);

// One page in headless Chromium: in a browser of its own, with its profile
// in a folder of its own, ended when destroyed; or in a fresh browser
// context (a tab, storage, caches, service workers, cookies and permissions
// of its own) in the tests' shared Chromium, disposed of when destroyed.
struct Browser {
    TempFolder profile;
    std::optional<ChildProcess> process;   // the browser of its own, if it has one
    std::string shared;                    // the shared browser's WebSocket, if it is in that one
    std::string browser_context;           // its context in the shared browser
    int commands = -1;  // what we write to the browser (a pipe, or the shared browser's socket)
    int replies = -1;   // what the browser writes to us (a pipe, or the same socket)
    std::string connection_lost;           // why the browser stopped answering, once it has
    int next_id = 1;
    std::string page_target;               // the page's tab
    std::string session;                   // the page's session
    std::string other_tab;                 // a tab the player turned to, once there is one
    int held_modifiers = 0;                // the modifier keys held, as DevTools number them
    std::string unread;                    // bytes read past the last message
    std::vector<ConsoleMessage> console;   // what the page wrote to its console, as it came
    std::vector<std::string> page_errors;  // console errors, uncaught exceptions, the browser's log's errors, as they came
    std::vector<std::string> page_issues;  // deprecations in the browser's log, and the issues DevTools lists
    std::vector<std::string> back_forward_cache_refusals;  // why a page was not restored from that cache
    // The canvas as last read, and the name the page gave that reading: the
    // page sends the next one as the rows that changed since.
    Picture last_canvas;
    std::string last_canvas_name;

    // Opens `url` on `screen`, or on `desktop_screen`.
    explicit Browser(const std::string& url, const std::optional<Screen>& screen = std::nullopt);
    // Opens `url` in a fresh context of the shared browser at `endpoint`.
    Browser(const DevToolsEndpoint& endpoint, const std::string& url, const std::optional<Screen>& screen);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    bool running() const { return !session.empty(); }
    std::string failure;  // why it shows no page, when it does not
};

// Sends one command (to the page's session unless `to_browser`) and returns
// its reply's JSON, or "" when none came in time.
std::string send_command(Browser& browser, const std::string& method, const std::string& params_json,
                         bool to_browser = false);

// Evaluates JavaScript in the page, awaiting a promise; returns its value
// as a string (stringify anything else in the expression), or "" on failure.
std::string evaluate(Browser& browser, const std::string& expression);

// A player's hands on the page's canvas: the pointer moved to (x, y) of the
// canvas, and a key (named as X names it: "space", "n", "Escape") pressed
// or released on the page. False when the page cannot be given it.
bool move_pointer_over_canvas(Browser& browser, int x, int y);
bool press_key_on_page(Browser& browser, const char* keysym_name, bool down);

// The player turns to another tab, which hides the page and takes its
// focus, and back to the page. False if the browser refused.
bool show_another_tab(Browser& browser);
bool show_the_page_again(Browser& browser);

// The keys the page can be given, named as X names them.
std::vector<std::string> page_key_names();

// Shows the page on another screen, reloading it; false if the browser refused.
bool show_on_screen(Browser& browser, const Screen& screen);
bool emulate_screen(Browser& browser, const Screen& screen);  // the same, without the reload

// The whole CSS pixel whose position the browser maps to `game_pixel` of a
// canvas `game_pixels` wide shown `shown_size` CSS pixels wide from `start`;
// nothing where no whole CSS pixel maps to it (a canvas shown smaller).
std::optional<int> whole_css_pixel_over(double start, double shown_size, int game_pixels, int game_pixel);

// A finger on the page, at CSS pixels (x, y): `type` is touchStart,
// touchMove, touchEnd or touchCancel, as the DevTools name them.
bool touch_page(Browser& browser, const char* type, double x, double y, int finger = 0);

// The canvas's 640x480 pixels as the game drew them, as RGB; black if they
// cannot be read.
Picture canvas_picture(Browser& browser);

// A box on the page, in CSS pixels.
struct PageBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// Where the element with `id` stands on the page; nothing if it does not.
std::optional<PageBox> element_box(Browser& browser, const std::string& id);

// A string as a JSON literal.
std::string json_string(const std::string& text);
