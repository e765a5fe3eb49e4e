// An X server of the test's own, a game process, and a player's hands on its window.
#include "x_harness.h"

#include "frames.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

constexpr std::chrono::milliseconds poll_interval{15};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto give_up = Clock::now() + deadline;
    while (true) {
        if (done())
            return true;
        if (Clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

// X errors (a window that went away between two calls) must not end the test.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

XServer::XServer()
{
    int number_pipe[2];
    if (pipe(number_pipe) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        close(number_pipe[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setpgid(0, 0);  // out of the test's process group: the terminal's ^C is not its business
        const std::string fd = std::to_string(number_pipe[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(number_pipe[1]);
    // Xvfb writes the display number it chose once it is ready for clients.
    std::string number;
    char c;
    while (read(number_pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(number_pipe[0]);
    if (number.empty())
        return;
    display_name = ":" + number;
    XSetErrorHandler(ignore_x_error);
    display = XOpenDisplay(display_name.c_str());
}

void XServer::kill_now()
{
    if (display != nullptr) {
        // The connection is about to break under us: let Xlib forget it quietly.
        XSetIOErrorHandler([](Display*) -> int { return 0; });
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    display = nullptr;  // never closed: the server is gone, the connection dead
}

XServer::~XServer()
{
    if (display != nullptr)
        XCloseDisplay(display);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

// In a forked child: becomes `command` (looked up on PATH) with extra environment.
[[noreturn]] static void exec_with(const std::vector<std::string>& command,
                                   const std::map<std::string, std::string>& environment)
{
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

GameProcess::GameProcess(const std::string& folder, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment)
{
    // Kept out of the game's folder, which may be one under test itself.
    std::string pattern = (std::filesystem::temp_directory_path() / "mordavex-output-XXXXXX").string();
    const int made = mkstemp(pattern.data());
    if (made >= 0) {
        close(made);
        output_path = pattern;
    }
    pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        // A player's shell leaves these at their defaults; a test runner may not.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        exec_with(arguments, environment);
    }
}

bool run_command(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
                 std::chrono::milliseconds deadline)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        exec_with(command, environment);
    }
    int status = 0;
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline)) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

GameProcess::~GameProcess()
{
    if (pid > 0 && !reaped) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (!output_path.empty())
        unlink(output_path.c_str());
}

ExitResult GameProcess::wait_for_exit(std::chrono::milliseconds deadline)
{
    if (reaped)
        return result;
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline);
    if (!ended)
        return {};
    reaped = true;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string GameProcess::output() const
{
    std::ifstream in(output_path);
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
#if defined(__SANITIZE_ADDRESS__)
        // A picture claiming an impossible size makes the sanitizer's
        // allocator answer null, as the C library's does, and say so.
        if (line.find("WARNING: AddressSanitizer failed to allocate") != std::string::npos)
            continue;
#endif
        text += line;
        if (!in.eof())
            text += '\n';
    }
    return text;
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

bool locate_game_area(GameWindow& window)
{
    std::optional<Point> corner;
    if (!wait_until([&] { return (corner = find_game_area(window.window_screenshot())).has_value(); }))
        return false;
    window.root_x = window.window_x + corner->x;
    window.root_y = window.window_y + corner->y;
    return true;
}
