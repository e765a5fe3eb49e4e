// An X server of the test's own, a game process, and a player's hands on its window.
#include "x_harness.h"

#include "frames.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Time for Xvfb to start and say which display it took.
constexpr std::chrono::seconds server_start_deadline{10};
constexpr int display_number_fd = 3;  // Xvfb's -displayfd, in its own descriptors

// X errors (a window that went away between two calls) must not end the test.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

XServer::XServer()
{
    int number_pipe[2];
    if (pipe2(number_pipe, O_CLOEXEC) != 0) {
        failure = std::string("no pipe for Xvfb: ") + strerror(errno);
        return;
    }
    process.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(display_number_fd), "-screen",
                                             "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                    std::map<std::string, std::string>{}, std::string{},
                    std::vector<std::pair<int, int>>{{display_number_fd, number_pipe[1]}});
    close(number_pipe[1]);
    // Xvfb writes the display number it chose once it is ready for clients.
    const std::optional<std::string> number = read_line(number_pipe[0], Clock::now() + server_start_deadline);
    close(number_pipe[0]);
    if (!number || number->empty()) {
        failure = "Xvfb named no display within " + seconds_text(server_start_deadline) + ": " + process->report();
        return;
    }
    display_name = ":" + *number;
    XSetErrorHandler(ignore_x_error);
    display = XOpenDisplay(display_name.c_str());
    if (display == nullptr)
        failure = "cannot open Xvfb's display " + display_name + ": " + process->report();
}

void XServer::kill_now()
{
    if (display != nullptr) {
        // The connection is about to break under us: let Xlib forget it quietly.
        XSetIOErrorHandler([](Display*) -> int { return 0; });
    }
    process->kill_now();
    display = nullptr;  // never closed: the server is gone, the connection dead
}

XServer::~XServer()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

std::string GameWindow::title() const
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

// What the screen shows in a rectangle, as RGB; black where it cannot be read.
static Picture screen_region(Display* display, int left, int top, int width, int height)
{
    Picture picture = make_picture(width, height, Rgb{});
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.at(x, y) = {static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                                static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                                static_cast<uint8_t>(pixel & image->blue_mask)};
        }
    }
    XDestroyImage(image);
    return picture;
}

Picture GameWindow::window_screenshot() const { return screen_region(display, window_x, window_y, width, height); }

Picture GameWindow::screenshot() const { return screen_region(display, root_x, root_y, game_width, game_height); }

void GameWindow::move_pointer(int x, int y) const
{
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x + x, root_y + y, CurrentTime);
    XSync(display, False);
}

void GameWindow::key(const char* keysym_name, bool down) const
{
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym_name));
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
}

void GameWindow::tap(const char* keysym_name) const
{
    key(keysym_name, true);
    key(keysym_name, false);
}

void GameWindow::request_close() const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

static bool find_titled(Display* display, Window under, const std::string& title, Window& found)
{
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &root_return, &parent_return, &children, &count))
        return false;
    bool matched = false;
    for (unsigned int i = 0; i < count && !matched; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            matched = title == name;
            XFree(name);
        }
        XWindowAttributes attributes{};
        if (matched && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        else
            matched = matched ? false : find_titled(display, children[i], title, found);
    }
    if (children != nullptr)
        XFree(children);
    return matched;
}

bool find_window(Display* display, const std::string& title, GameWindow& found)
{
    Window window = 0;
    if (!wait_until([&] { return find_titled(display, DefaultRootWindow(display), title, window); }))
        return false;
    found.display = display;
    found.window = window;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &found.window_x, &found.window_y, &child);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    found.width = attributes.width;
    found.height = attributes.height;
    found.root_x = found.window_x;
    found.root_y = found.window_y;
    return true;
}

::testing::AssertionResult find_game_window(Display* display, ChildProcess& game, GameWindow& found)
{
    bool ended = false;
    Window window = 0;
    const bool shown = wait_until([&] {
        if (find_titled(display, DefaultRootWindow(display), game_title, window))
            return true;
        ended = game.has_ended();
        return ended;
    });
    if (ended)
        return ::testing::AssertionFailure() << "the game ended before its window appeared: " << game.report();
    if (!shown)
        return ::testing::AssertionFailure() << "no window titled '" << game_title << "' within "
                                             << seconds_text(condition_deadline) << ": " << game.report();
    return find_window(display, game_title, found)
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "the game's window went away: " << game.report();
}

::testing::AssertionResult locate_game_area(GameWindow& window)
{
    std::optional<Point> corner;
    if (!wait_until([&] { return (corner = find_game_area(window.window_screenshot())).has_value(); }))
        return ::testing::AssertionFailure() << "no coded background in the window within "
                                             << seconds_text(condition_deadline);
    window.root_x = window.window_x + corner->x;
    window.root_y = window.window_y + corner->y;
    return ::testing::AssertionSuccess();
}
