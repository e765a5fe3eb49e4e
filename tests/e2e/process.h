// A test's child processes: one way to start them, to wait on them, to read from them and to end them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// Generous: frames are 50 ms apart, but the machine may be busy.
constexpr std::chrono::seconds condition_deadline{20};
// Each step of a program's start, up to its first frame or its first words:
// a page's packing and host, a browser's first window and page, Wine's, a
// game under qemu. Beside other tests on two shared cores (a load of 20),
// the page's packing and host have taken 16 s, Firefox 30 s from its launch
// to the page's first frame, and 56 s from the packing to a failing page's
// last words. Only a start waits this long; each state after it waits
// `condition_deadline`.
constexpr std::chrono::seconds start_up_deadline{120};
// How long a child asked to end may take before it is killed.
constexpr std::chrono::seconds ending_grace{5};

// How often a wait looks again, unless it says otherwise.
constexpr std::chrono::milliseconds poll_interval{15};

// Polls `done` every `interval` until it holds or the deadline passes; true
// if it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = condition_deadline,
                std::chrono::milliseconds interval = poll_interval);

// "20 s", "0.5 s": a deadline as a failure message says it.
std::string seconds_text(std::chrono::milliseconds duration);

// One line from `fd`, without its newline, read by `deadline`; nothing when
// the deadline passes or the writer closes first.
std::optional<std::string> read_line(int fd, Clock::time_point deadline);

struct ExitResult {
    bool exited = false;      // false: still running at the deadline, killed by a signal, or never started
    int status = -1;          // the exit status when exited
    int signal = 0;           // the signal that ended it, if any
    std::string not_started;  // why it never started, if it did not
};

// "exited with status 3", "was killed by signal 9", "was still running",
// "never started: ...".
std::string describe(const ExitResult& result);

// A program of the test's: started in `folder` (the test's own when empty)
// with its command line (looked up on PATH) and extra environment, in a
// process group of its own that is killed if the test dies. Its standard
// input is empty; its standard output and error go to a file of their own,
// unless `descriptors` hands it ends of the test's pipes in their place
// (child's descriptor, test's descriptor). It inherits nothing else. Ended,
// with everything in its group, when destroyed.
struct ChildProcess {
    pid_t pid = -1;
    std::string command_line;  // for messages
    std::string output_path;   // its standard output and standard error

    ChildProcess(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment = {},
                 const std::string& folder = {}, const std::vector<std::pair<int, int>>& descriptors = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // How it ended, once it has by the deadline.
    ExitResult wait_for_exit(std::chrono::milliseconds deadline = condition_deadline);
    // True once it has ended, by itself or killed.
    bool has_ended();
    // Asks it and its group to end, kills them after `grace`, and reaps it;
    // nothing is signalled once it has been reaped.
    void end(std::chrono::milliseconds grace = ending_grace);
    // Kills it and its group at once, as a crash would.
    void kill_now();
    // What it has written so far.
    std::string output() const;
    // Its command line, how it stands, and what it wrote: for a failure message.
    std::string report();

private:
    bool ended = false;   // seen to have ended, and not yet reaped
    bool reaped = false;
    ExitResult result;
};

// Runs a command to its end. Success when it exits with status 0 by the
// deadline; otherwise the failure says how it ended and what it printed.
::testing::AssertionResult run_command(const std::vector<std::string>& command,
                                       const std::map<std::string, std::string>& environment = {},
                                       std::chrono::milliseconds deadline = condition_deadline);
