// What the browser's game costs a player as it plays: the CPU of the whole
// headless Chromium process tree over scripted play beside
// the floor page (an empty canvas redrawn at 20 frames a second), on a
// desktop window and on a phone's screen played by touch.
// (The first frame has a measure of its own: bench/first_frame.py.)
// Usage: web_cost GAME_PAGE_FOLDER FLOOR_PAGE_FOLDER [SECONDS]
#include "browser.h"
#include "frames.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int default_seconds = 20;
constexpr std::chrono::seconds settle{3};  // past loading and start-up
constexpr double target_ratio = 1.25;
constexpr Screen phone{390, 844, true};

// CPU seconds used so far by `root` and every process under it.
double tree_cpu_seconds(pid_t root)
{
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, long> ticks;
    DIR* proc = opendir("/proc");
    for (dirent* entry = readdir(proc); entry != nullptr; entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t name_end = text.rfind(')');
        if (name_end == std::string::npos)
            continue;
        std::istringstream fields(text.substr(name_end + 2));
        std::string field;
        std::vector<std::string> values;
        while (fields >> field)
            values.push_back(field);
        if (values.size() < 13)
            continue;
        parent[pid] = std::atoi(values[1].c_str());      // ppid
        ticks[pid] = std::atol(values[11].c_str()) + std::atol(values[12].c_str());  // utime + stime
    }
    closedir(proc);
    long total = 0;
    for (const auto& [pid, used] : ticks) {
        for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
            if (p == root) {
                total += used;
                break;
            }
        }
    }
    return static_cast<double>(total) / sysconf(_SC_CLK_TCK);
}

// Pointer sweeps over the canvas, slams held for a while, N now and then.
void play(Browser& browser, std::chrono::seconds length)
{
    const auto end = Clock::now() + length;
    for (int round = 0; Clock::now() < end; ++round) {
        for (int x = 60; x < 640; x += 100) {
            move_pointer_over_canvas(browser, x, 120);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        press_key_on_page(browser, "space", true);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        press_key_on_page(browser, "space", false);
        if (round % 3 == 2) {
            press_key_on_page(browser, "n", true);
            press_key_on_page(browser, "n", false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The same by touch: a finger sweeping the room and resting, lifted now and
// then, and the page's "New table" control.
void play_by_touch(Browser& browser, std::chrono::seconds length)
{
    const auto end = Clock::now() + length;
    for (int round = 0; Clock::now() < end; ++round) {
        const std::optional<PageBox> canvas = element_box(browser, "canvas");
        if (!canvas)
            return;
        const double y = canvas->top + canvas->height / 4;
        touch_page(browser, "touchStart", canvas->left + 1, y);
        for (int step = 1; step <= 6; ++step) {
            touch_page(browser, "touchMove", canvas->left + canvas->width * step / 7, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        touch_page(browser, "touchEnd", canvas->left + canvas->width * 6 / 7, y);
        if (round % 3 == 2)
            evaluate(browser, "document.getElementById('new-table').click()");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

[[noreturn]] void give_up(const std::string& why)
{
    std::fprintf(stderr, "web_cost: %s\n", why.c_str());
    std::exit(1);
}

// The share of one core the page's browser used while played.
double measure(const std::string& folder, const std::string& page, std::chrono::seconds length,
               const std::optional<Screen>& screen)
{
    FileServer server(folder);
    Browser browser("http://127.0.0.1:" + std::to_string(server.port) + "/" + page, screen);
    if (!browser.running())
        give_up(browser.failure);
    std::this_thread::sleep_for(settle);
    const double before = tree_cpu_seconds(browser.process->pid);
    const auto started = Clock::now();
    if (screen && screen->touch)
        play_by_touch(browser, length);
    else
        play(browser, length);
    const double used = tree_cpu_seconds(browser.process->pid) - before;
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    return 100.0 * used / elapsed;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: web_cost GAME_PAGE_FOLDER FLOOR_PAGE_FOLDER [SECONDS]\n");
        return 2;
    }
    const std::chrono::seconds length{argc > 3 ? std::atoi(argv[3]) : default_seconds};
    std::printf("| screen | floor: an empty canvas redrawn 20 times a second | mordavex | mordavex / floor |\n"
                "|---|---|---|---|\n");
    for (const std::optional<Screen>& screen : {std::optional<Screen>{}, std::optional<Screen>{phone}}) {
        const double floor = measure(argv[2], "floor.html", length, screen);
        const double game = measure(argv[1], "index.html", length, screen);
        std::printf("| %s | %.1f %% | %.1f %% | %.2f |\n",
                    screen ? "phone, 390x844, by touch" : "desktop window, 1024x768, mouse and keys", floor, game,
                    game / floor);
    }
    std::printf("\n(CPU of the whole browser, share of one core; the target is mordavex at most %.2f times the "
                "floor)\n",
                target_ratio);
    return 0;
}
