// An X server of the test's own, a game process, and a player's hands on its window.
#pragma once

#include "bitmap_file.h"
#include "game.h"
#include "process.h"

#include <optional>
#include <string>

// Xlib's own header defines macros (None, Bool, Status) that clash with
// GoogleTest, so only the implementation includes it.
typedef struct _XDisplay Display;
using XWindowId = unsigned long;

constexpr const char* game_title = window_title;

// The screen a desktop game is shown on: room for its window and more.
constexpr int desktop_screen_width = 1024;
constexpr int desktop_screen_height = 768;

// Whether the X server offers OpenGL (GLX). Without it, Xvfb loads no Mesa
// and starts on less than half the CPU: enough for a game on classic
// SDL 1.2, which never draws with OpenGL; SDL2 and browsers may.
enum class OpenGL { offered, left_out };

// Whether the X server shares memory with its clients (MIT-SHM), as every
// local server does; left out, the screen is read down the connection.
enum class SharedMemory { offered, left_out };

// An Xvfb server on a display number it picks itself; stopped when destroyed.
struct XServer {
    std::optional<ChildProcess> process;
    std::string display_name;  // ":N"
    Display* display = nullptr;
    std::string failure;  // why it is not running, when it is not

    explicit XServer(int screen_width = desktop_screen_width, int screen_height = desktop_screen_height,
                     OpenGL opengl = OpenGL::offered, SharedMemory shared_memory = SharedMemory::offered);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool running() const { return display != nullptr; }
    // Kills the server at once, as a crash or a lost connection would.
    void kill_now();
};

// What the screen shows in a rectangle, as RGB, read through memory shared
// with the X server; nothing where the server cannot share it.
std::optional<Picture> screen_through_shared_memory(Display* display, int left, int top, int width, int height);
// The same, sent down the connection; black where it cannot be read.
Picture screen_through_connection(Display* display, int left, int top, int width, int height);
// Draws `picture` straight onto the screen at (left, top), under any window.
void paint_screen(Display* display, const Picture& picture, int left, int top);

// The game's window as the X server sees it, and a player's hands on it.
struct GameWindow {
    Display* display = nullptr;
    XWindowId window = 0;  // the top-level window that carries the title
    int window_x = 0;      // the window, on the screen
    int window_y = 0;
    int width = 0;
    int height = 0;
    // The game's 640x480 on the screen: the window's corner, unless the
    // platform draws a frame of its own inside the window.
    int root_x = 0;
    int root_y = 0;

    std::string title() const;
    // What the X server shows of the whole window, as RGB.
    Picture window_screenshot() const;
    // What the X server shows in the game's 640x480, as RGB.
    Picture screenshot() const;
    void move_pointer(int x, int y) const;  // game coordinates
    // False, pressing nothing, when X knows no key by that name.
    [[nodiscard]] bool key(const char* keysym_name, bool down) const;
    [[nodiscard]] bool tap(const char* keysym_name) const;
    void request_close() const;  // WM_DELETE_WINDOW, as a window manager sends it
    // True when the game's 640x480 lies wholly inside the window.
    bool holds_game_area() const;
    // A click of the first mouse button at (x, y) of the game.
    void click(int x, int y) const;
    // Takes the keyboard away to no window at all, as a window manager does
    // when the player turns to another window, or gives it back.
    void focus(bool has_it) const;
};

// Finds the window titled `title`, waiting for it to be mapped.
bool find_window(Display* display, const std::string& title, GameWindow& found);

// Finds the game's window, waiting for it to be mapped; fails at once,
// with how the process ended and what it wrote, if it ends first. A
// browser's window is found by its title's start, the page's title, and is
// moved and sized to fill the screen (no window manager does it here).
::testing::AssertionResult find_game_window(Display* display, ChildProcess& process, GameWindow& found,
                                            bool a_browsers = false);

// Waits for a frame drawn from the coded test pictures and takes the game's
// 640x480 from where its background lies in the window.
::testing::AssertionResult locate_game_area(GameWindow& window);
