// Makes the Firefox profile each firefox. test starts from: Firefox started once in it, on about:blank, and quit as a player quits it.
#include "x_harness.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

const char* const firefox = "/usr/bin/firefox-esr";
// What Firefox titles its window on about:blank.
const char* const blank_window_title = "Mozilla Firefox";
// The room a page test's window has, so that the profile is made as a test uses it.
constexpr int screen_width = 640;
constexpr int screen_height = 768;
constexpr int usage_status = 2;

// Firefox notes each step of its start, and of its end, in the profile.
const char* const checkpoints_file = "sessionCheckpoints.json";
const char* const start_ended = "\"sessionstore-windows-restored\":true";
const char* const ended_cleanly = "\"profile-before-change\":true";

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "firefox_profile: %s\n", why.c_str());
    return 1;
}

}  // namespace

// A profile's first start builds its databases and caches, some 2 s of
// CPU that a copy of a started one saves each test. No page was ever
// loaded in it, so a test finds nothing of another's; it is made anew for
// each run.
// Usage: firefox_profile FOLDER USER_JS   (the profile: FOLDER/profile)
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER USER_JS\n", argv[0]);
        return usage_status;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    const std::string profile = folder + "/profile";
    const std::string home = folder + "/home";
    std::error_code failed;
    std::filesystem::remove_all(folder, failed);
    for (const std::string& made : {profile, home + "/.config", home + "/.cache", home + "/.local/share"})
        std::filesystem::create_directories(made, failed);
    std::filesystem::copy_file(argv[2], profile + "/user.js", failed);
    if (failed)
        return fail("cannot put " + std::string(argv[2]) + " into " + profile + ": " + failed.message());

    XServer x(screen_width, screen_height);
    if (!x.running())
        return fail(x.failure);
    ChildProcess browser({firefox, "--kiosk", "--no-remote", "--new-instance", "--profile", profile, "about:blank"},
                         {{"DISPLAY", x.display_name},
                          {"HOME", home},
                          {"XDG_CONFIG_HOME", home + "/.config"},
                          {"XDG_CACHE_HOME", home + "/.cache"},
                          {"XDG_DATA_HOME", home + "/.local/share"}},
                         folder);
    const std::string checkpoints = profile + "/" + checkpoints_file;
    const bool started = wait_until(
        [&] { return browser.has_ended() || text_of(checkpoints).find(start_ended) != std::string::npos; },
        start_up_deadline);
    if (!started || browser.has_ended())
        return fail("waited " + seconds_text(start_up_deadline) + " for Firefox's start to end (" + start_ended +
                    " in " + checkpoints + ") in vain: " + browser.report());
    GameWindow window;
    window.display = x.display;
    if (!find_window(x.display, blank_window_title, window))
        return fail("no window titled '" + std::string(blank_window_title) + "': " + browser.report());
    // Closing its one window quits it: it writes its caches and lets go of the profile.
    window.request_close();
    const ExitResult result = browser.wait_for_exit(start_up_deadline);
    if (!result.exited || result.status != 0)
        return fail("Firefox, asked to close its window, " + describe(result) + ": " + browser.report());
    if (text_of(checkpoints).find(ended_cleanly) == std::string::npos)
        return fail("Firefox did not end cleanly (no " + std::string(ended_cleanly) + " in " + checkpoints +
                    "): " + browser.report());
    // Its locks name a process that has ended, which a later one could be
    // numbered as; and a test's Firefox starts with no session to restore.
    for (const char* left : {"lock", ".parentlock", "sessionstore.jsonlz4", "sessionstore-backups"})
        std::filesystem::remove_all(profile + "/" + left, failed);
    std::filesystem::remove_all(home, failed);
    std::printf("firefox_profile: a profile Firefox started in once, in %s\n", profile.c_str());
    return 0;
}
