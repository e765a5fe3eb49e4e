// An X server of the test's own, a game process, and a player's hands on its window.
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

// A program started in `folder` with its command line (looked up on PATH)
// and extra environment; its standard output and error go to a file.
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

private:
    bool reaped = false;
    ExitResult result;
};

// Runs a command to its end, quietly, with extra environment; true if it
// exited with status 0 within the deadline.
bool run_command(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
                 std::chrono::milliseconds deadline = condition_deadline);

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
    void key(const char* keysym_name, bool down) const;
    void tap(const char* keysym_name) const;
    void request_close() const;  // WM_DELETE_WINDOW, as a window manager sends it
};

// Finds the window titled `title`, waiting for it to be mapped.
bool find_window(Display* display, const std::string& title, GameWindow& found);

// Waits for a frame drawn from the coded test pictures and takes the game's
// 640x480 from where its background lies in the window.
bool locate_game_area(GameWindow& window);
