// Plays the real mordavex executable in a real X window under Xvfb.
#pragma once

#include "bitmap_file.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's own header defines macros (None, Bool, Status) that clash with
// GoogleTest, so only the implementation includes it.
typedef struct _XDisplay Display;
using XWindowId = unsigned long;

using Clock = std::chrono::steady_clock;

// Generous: frames are 50 ms apart, but the machine may be busy.
constexpr std::chrono::seconds condition_deadline{20};

// Polls `done` until it holds or the deadline passes; true if it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = condition_deadline);

// An Xvfb server on a display number it picks itself; stopped when destroyed.
struct XServer {
    pid_t pid = -1;
    std::string display_name;  // ":N"
    Display* display = nullptr;

    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool running() const { return display != nullptr; }
    // Kills the server at once, as a crash or a lost connection would.
    void kill_now();
};

struct ExitResult {
    bool exited = false;  // false: still running at the deadline, or killed by a signal
    int status = -1;      // the exit status when exited
    int signal = 0;       // the signal that ended it, if any
};

// The game, started in `folder` with arguments and extra environment.
struct GameProcess {
    pid_t pid = -1;
    std::string output_path;  // standard output and standard error together

    GameProcess(const std::string& folder, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    ExitResult wait_for_exit(std::chrono::milliseconds deadline = condition_deadline);
    std::string output() const;
    // The SDL library the process really loaded, from its memory map.
    std::string loaded_sdl() const;

private:
    bool reaped = false;
    ExitResult result;
};

// The game's window as the X server sees it, and a player's hands on it.
struct GameWindow {
    Display* display = nullptr;
    XWindowId window = 0;  // the top-level window that carries the title
    int root_x = 0;
    int root_y = 0;

    std::string title() const;
    void size(int& width, int& height) const;
    // What the X server shows in the window's 640x480, as RGB.
    Picture screenshot() const;
    void move_pointer(int x, int y) const;  // window coordinates
    void key(const char* keysym_name, bool down) const;
    void tap(const char* keysym_name) const;
    void request_close() const;  // WM_DELETE_WINDOW, as a window manager sends it
};

// Finds the window titled `title`, waiting for it to be mapped.
bool find_window(Display* display, const std::string& title, GameWindow& found);
