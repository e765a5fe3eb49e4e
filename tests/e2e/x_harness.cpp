// An X server of the test's own, a game process, and a player's hands on its window.
#include "x_harness.h"

#include "frames.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Time for Xvfb to start and say which display it took: a start like any other.
constexpr std::chrono::seconds server_start_deadline = start_up_deadline;
constexpr int display_number_fd = 3;  // Xvfb's -displayfd, in its own descriptors

// X errors (a window that went away between two calls) must not end the test.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The image's pixels as RGB into `picture`: the usual 32-bit little-endian
// layout read straight, any other one pixel by pixel.
static void copy_pixels(XImage* image, Picture& picture)
{
    constexpr int bytes_per_pixel = 4;
    const bool plain_32_bits = image->bits_per_pixel == 8 * bytes_per_pixel && image->byte_order == LSBFirst &&
                               image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
        for (int x = 0; x < picture.width; ++x) {
            if (plain_32_bits) {
                const uint8_t* pixel = row + bytes_per_pixel * x;
                picture.at(x, y) = {pixel[2], pixel[1], pixel[0]};
                continue;
            }
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.at(x, y) = {static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                                static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                                static_cast<uint8_t>(pixel & image->blue_mask)};
        }
    }
}

// The image a display's screen is read into through memory shared with its
// X server, which then neither writes the pixels down the socket nor the
// test reads them from it: a test looks at the screen twenty times a second.
// Kept from one look to the next, as mapping a new one each time costs both
// sides more than the copy; one display at a time, as a test has.
struct SharedScreenImage {
    Display* display = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
};
static SharedScreenImage shared_screen_image;

// Lets go of the shared image; `attached` where the server still holds it
// (a live display, not one whose server is gone).
static void release_shared_screen_image(bool attached)
{
    SharedScreenImage& shared = shared_screen_image;
    if (shared.image == nullptr)
        return;
    if (attached)
        XShmDetach(shared.display, &shared.segment);
    shmdt(shared.segment.shmaddr);
    shared.image->data = nullptr;
    XDestroyImage(shared.image);
    shared = SharedScreenImage{};
}

// A shared image of the picture's size on `display`, made if need be; false
// where the server offers no shared memory.
static bool make_shared_screen_image(Display* display, int width, int height)
{
    SharedScreenImage& shared = shared_screen_image;
    if (shared.image != nullptr && shared.display == display && shared.image->width == width &&
        shared.image->height == height)
        return true;
    release_shared_screen_image(shared.display == display);
    if (!XShmQueryExtension(display))
        return false;
    // The image keeps a pointer to its segment's record: both live in the
    // one kept from look to look.
    shared.display = display;
    XShmSegmentInfo& segment = shared.segment;
    const int screen = DefaultScreen(display);
    shared.image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                   nullptr, &segment, width, height);
    if (shared.image == nullptr) {
        shared = SharedScreenImage{};
        return false;
    }
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(shared.image->bytes_per_line) * shared.image->height, IPC_CREAT | 0600);
    void* memory = segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment.shmid, nullptr, 0);
    // Gone once both sides let go of it, whatever becomes of the test.
    if (segment.shmid >= 0)
        shmctl(segment.shmid, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) {
        XDestroyImage(shared.image);
        shared = SharedScreenImage{};
        return false;
    }
    segment.shmaddr = shared.image->data = static_cast<char*>(memory);
    segment.readOnly = False;
    // A server that cannot attach it (another machine, another IPC
    // namespace) answers the first read with an error instead.
    if (!XShmAttach(display, &segment)) {
        release_shared_screen_image(false);
        return false;
    }
    return true;
}

std::optional<Picture> screen_through_shared_memory(Display* display, int left, int top, int width, int height)
{
    if (!make_shared_screen_image(display, width, height))
        return std::nullopt;
    if (!XShmGetImage(display, DefaultRootWindow(display), shared_screen_image.image, left, top, AllPlanes)) {
        release_shared_screen_image(true);
        return std::nullopt;
    }
    Picture picture = make_picture(width, height, Rgb{});
    copy_pixels(shared_screen_image.image, picture);
    return picture;
}

Picture screen_through_connection(Display* display, int left, int top, int width, int height)
{
    Picture picture = make_picture(width, height, Rgb{});
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    copy_pixels(image, picture);
    XDestroyImage(image);
    return picture;
}

void paint_screen(Display* display, const Picture& picture, int left, int top)
{
    constexpr int bits_per_pixel = 32;
    const int screen = DefaultScreen(display);
    std::vector<uint32_t> pixels;
    pixels.reserve(picture.pixels.size());
    for (const Rgb& pixel : picture.pixels)
        pixels.push_back(static_cast<uint32_t>(pixel.r) << 16 | static_cast<uint32_t>(pixel.g) << 8 | pixel.b);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), picture.width, picture.height,
                                 bits_per_pixel, 0);
    if (image == nullptr)
        return;
    XPutImage(display, DefaultRootWindow(display), DefaultGC(display, screen), image, 0, 0, left, top, picture.width,
              picture.height);
    XSync(display, False);
    image->data = nullptr;  // the vector's
    XDestroyImage(image);
}

XServer::XServer(int screen_width, int screen_height, OpenGL opengl, SharedMemory shared_memory)
{
    int number_pipe[2];
    if (pipe2(number_pipe, O_CLOEXEC) != 0) {
        failure = std::string("no pipe for Xvfb: ") + strerror(errno);
        return;
    }
    std::vector<std::string> command{"Xvfb", "-displayfd", std::to_string(display_number_fd), "-screen", "0",
                                     std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    if (opengl == OpenGL::left_out)
        command.insert(command.end(), {"-extension", "GLX"});
    if (shared_memory == SharedMemory::left_out)
        command.insert(command.end(), {"-extension", "MIT-SHM"});
    process.emplace(command, std::map<std::string, std::string>{}, std::string{},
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
    if (shared_screen_image.display == display)
        release_shared_screen_image(false);
    if (process)
        process->kill_now();
    display = nullptr;  // never closed: the server is gone, the connection dead
}

XServer::~XServer()
{
    if (shared_screen_image.display == display)
        release_shared_screen_image(display != nullptr);
    if (display != nullptr)
        XCloseDisplay(display);
}

// A window's title: its UTF-8 _NET_WM_NAME where it sets one (browsers do,
// with characters beyond Latin-1 in it), else its WM_NAME; empty if none.
static std::string window_name(Display* display, Window window)
{
    constexpr long longest_title = 1024;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* value = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, longest_title, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &left,
                           &value) == Success &&
        value != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(value), count);
        XFree(value);
    }
    if (!text.empty())
        return text;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

std::string GameWindow::title() const { return window_name(display, window); }

// What the screen shows in a rectangle, as RGB; black where it cannot be read.
static Picture screen_region(Display* display, int left, int top, int width, int height)
{
    if (std::optional<Picture> shared = screen_through_shared_memory(display, left, top, width, height))
        return *std::move(shared);
    return screen_through_connection(display, left, top, width, height);
}

Picture GameWindow::window_screenshot() const { return screen_region(display, window_x, window_y, width, height); }

Picture GameWindow::screenshot() const { return screen_region(display, root_x, root_y, game_width, game_height); }

void GameWindow::move_pointer(int x, int y) const
{
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x + x, root_y + y, CurrentTime);
    XSync(display, False);
}

bool GameWindow::key(const char* keysym_name, bool down) const
{
    const KeySym keysym = XStringToKeysym(keysym_name);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    // Keycode 0 is no key: sent, it would reach the game as nothing at all.
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

bool GameWindow::tap(const char* keysym_name) const
{
    return key(keysym_name, true) && key(keysym_name, false);
}

// One of the window manager's requests (WM_PROTOCOLS), as one sends it.
static void send_window_manager_request(Display* display, Window window, const char* protocol)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, protocol, False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void GameWindow::request_close() const
{
    send_window_manager_request(display, window, "WM_DELETE_WINDOW");
}

// A window whose title is `title`, or starts with it when `title_start`.
static bool find_titled(Display* display, Window under, const std::string& title, Window& found,
                        bool title_start = false)
{
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &root_return, &parent_return, &children, &count))
        return false;
    bool matched = false;
    for (unsigned int i = 0; i < count && !matched; ++i) {
        const std::string name = window_name(display, children[i]);
        matched = title_start ? name.rfind(title, 0) == 0 : name == title;
        XWindowAttributes attributes{};
        if (matched && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        else
            matched = matched ? false : find_titled(display, children[i], title, found, title_start);
    }
    if (children != nullptr)
        XFree(children);
    return matched;
}

static void read_geometry(Display* display, Window window, GameWindow& found)
{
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
}

bool find_window(Display* display, const std::string& title, GameWindow& found)
{
    Window window = 0;
    if (!wait_until([&] { return find_titled(display, DefaultRootWindow(display), title, window); }))
        return false;
    read_geometry(display, window, found);
    return true;
}

::testing::AssertionResult find_game_window(Display* display, ChildProcess& process, GameWindow& found,
                                            bool a_browsers)
{
    bool ended = false;
    Window window = 0;
    // The program's first window: the slowest part of its start.
    const bool shown = wait_until(
        [&] {
            if (find_titled(display, DefaultRootWindow(display), game_title, window, a_browsers))
                return true;
            ended = process.has_ended();
            return ended;
        },
        start_up_deadline);
    if (ended)
        return ::testing::AssertionFailure() << "it ended before its window appeared: " << process.report();
    if (!shown)
        return ::testing::AssertionFailure() << "no window titled '" << game_title << (a_browsers ? "…" : "")
                                             << "' within " << seconds_text(start_up_deadline) << ": "
                                             << process.report();
    if (!a_browsers) {
        return find_window(display, game_title, found)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the game's window went away: " << process.report();
    }
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(screen_width), static_cast<unsigned>(screen_height));
    XSync(display, False);
    const bool placed = wait_until([&] {
        read_geometry(display, window, found);
        return found.window_x == 0 && found.window_y == 0 && found.width == screen_width &&
               found.height == screen_height;
    });
    if (!placed)
        return ::testing::AssertionFailure() << "the browser's window stayed " << found.width << "x" << found.height
                                             << " at " << found.window_x << ", " << found.window_y
                                             << " when asked to fill the " << screen_width << "x" << screen_height
                                             << " screen";
    return ::testing::AssertionSuccess();
}

bool GameWindow::holds_game_area() const
{
    return root_x >= window_x && root_y >= window_y && root_x + game_width <= window_x + width &&
           root_y + game_height <= window_y + height;
}

void GameWindow::click(int x, int y) const
{
    move_pointer(x, y);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
}

void GameWindow::focus(bool has_it) const
{
    XSetInputFocus(display, has_it ? window : None, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    // Some programs take the keyboard only when a window manager offers it
    // (Wine, for one): offered as one does.
    if (has_it)
        send_window_manager_request(display, window, "WM_TAKE_FOCUS");
}

::testing::AssertionResult locate_game_area(GameWindow& window)
{
    std::optional<Point> corner;
    // Still the start: a browser's window shows its page once the page has loaded.
    if (!wait_until([&] { return (corner = find_game_area(window.window_screenshot())).has_value(); },
                    start_up_deadline))
        return ::testing::AssertionFailure() << "no coded background in the window within "
                                             << seconds_text(start_up_deadline);
    window.root_x = window.window_x + corner->x;
    window.root_y = window.window_y + corner->y;
    return ::testing::AssertionSuccess();
}
