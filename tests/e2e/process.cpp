// A test's child processes: one way to start them, to wait on them, to read from them and to end them.
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Where a child's inherited descriptors are parked while its own are laid out.
constexpr int parking_fd = 100;
// Far more than a child of ours ever inherits, for kernels without close_range.
constexpr int highest_fd_to_close = 1024;
constexpr int exec_failed_status = 127;

// In the forked child: lays out the descriptors, closes every other one,
// and becomes `command`. Only async-signal-safe work until exec, but for
// setenv, which is safe here: the test program runs no other threads.
[[noreturn]] void become(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
                         const std::string& folder, const std::string& output_path,
                         const std::vector<std::pair<int, int>>& descriptors, pid_t test_pid)
{
    setpgid(0, 0);
    // Killed with the test, should it crash or be killed itself: nothing of
    // it is left running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test_pid)
        _exit(exec_failed_status);
    // Park the test's descriptors above any the child is given, then lay them out.
    std::vector<std::pair<int, int>> parked;
    for (const auto& [child_fd, test_fd] : descriptors)
        parked.emplace_back(child_fd, fcntl(test_fd, F_DUPFD, parking_fd));
    const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Never run with the test's own output as its own: a failure would be
    // read as nothing written.
    if (output < 0 || nothing < 0) {
        dprintf(STDERR_FILENO, "cannot open %s for %s's output: %s\n", output < 0 ? output_path.c_str() : "/dev/null",
                command[0].c_str(), strerror(errno));
        _exit(exec_failed_status);
    }
    dup2(nothing, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    int highest_kept = STDERR_FILENO;
    for (const auto& [child_fd, parked_fd] : parked) {
        dup2(parked_fd, child_fd);
        highest_kept = std::max(highest_kept, child_fd);
    }
    for (int fd = STDERR_FILENO + 1; fd <= highest_kept; ++fd) {
        if (std::none_of(parked.begin(), parked.end(), [&](const auto& p) { return p.first == fd; }))
            close(fd);
    }
    if (close_range(highest_kept + 1, ~0U, 0) != 0) {
        for (int fd = highest_kept + 1; fd <= highest_fd_to_close; ++fd)
            close(fd);
    }
    // A player's shell leaves these at their defaults; a test runner may not.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        dprintf(STDERR_FILENO, "cannot enter %s: %s\n", folder.c_str(), strerror(errno));
        _exit(exec_failed_status);
    }
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    dprintf(STDERR_FILENO, "cannot run %s: %s\n", argv[0], strerror(errno));
    _exit(exec_failed_status);
}

std::string joined(const std::vector<std::string>& command)
{
    std::string line;
    for (const std::string& word : command)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

}  // namespace

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds deadline,
                std::chrono::milliseconds interval)
{
    const auto give_up = Clock::now() + deadline;
    while (true) {
        if (done())
            return true;
        if (Clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

std::string seconds_text(std::chrono::milliseconds duration)
{
    std::ostringstream text;
    text << duration.count() / 1000.0 << " s";
    return text.str();
}

std::optional<std::string> read_line(int fd, Clock::time_point deadline)
{
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR)
            return std::nullopt;
        if (polled <= 0)
            continue;
        char c;
        if (read(fd, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
}

std::string describe(const ExitResult& result)
{
    if (!result.not_started.empty())
        return "never started: " + result.not_started;
    if (result.exited)
        return "exited with status " + std::to_string(result.status);
    if (result.signal != 0)
        return std::string("was killed by signal ") + std::to_string(result.signal) + " (" +
               strsignal(result.signal) + ")";
    return "was still running";
}

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment, const std::string& folder,
                           const std::vector<std::pair<int, int>>& descriptors)
    : command_line(joined(command))
{
    // Kept out of the child's folder, which may be one under test itself.
    std::error_code no_folder;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(no_folder);
    if (no_folder) {
        result.not_started = "no folder for its output: " + no_folder.message();
        return;
    }
    std::string pattern = (temporary / "mordavex-output-XXXXXX").string();
    const int made = mkstemp(pattern.data());
    if (made < 0) {
        result.not_started = "no file for its output at " + pattern + ": " + std::strerror(errno);
        return;
    }
    close(made);
    output_path = pattern;
    const pid_t test_pid = getpid();
    pid = fork();
    if (pid < 0)
        result.not_started = std::string("fork failed: ") + std::strerror(errno);
    if (pid == 0)
        become(command, environment, folder, output_path, descriptors, test_pid);
    if (pid > 0)
        setpgid(pid, pid);  // as the child does: whichever runs first, the group is there before any signal
}

ChildProcess::~ChildProcess()
{
    end();
    if (!output_path.empty())
        unlink(output_path.c_str());
}

// The child is seen to end without being reaped (WNOWAIT): until `end`
// reaps it, its pid stays its own, so signals to its group reach nobody else's.
ExitResult ChildProcess::wait_for_exit(std::chrono::milliseconds deadline)
{
    if (ended || pid <= 0)
        return result;
    siginfo_t info{};
    const bool seen = wait_until(
        [&] {
            info.si_pid = 0;
            return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == pid;
        },
        deadline);
    if (!seen)
        return {};
    ended = true;
    result.exited = info.si_code == CLD_EXITED;
    result.status = result.exited ? info.si_status : -1;
    result.signal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : 0;
    return result;
}

bool ChildProcess::has_ended()
{
    wait_for_exit(std::chrono::milliseconds(0));
    return ended || pid <= 0;  // one that never started has nothing left to end
}

void ChildProcess::end(std::chrono::milliseconds grace)
{
    if (pid <= 0 || reaped)
        return;
    // Its group may outlive it (a browser's helpers): they end with it.
    ::kill(-pid, SIGTERM);
    if (!wait_for_exit(grace).exited && result.signal == 0)
        kill_now();
    ::kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    reaped = true;
}

void ChildProcess::kill_now()
{
    if (pid <= 0 || reaped)
        return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    wait_for_exit(std::chrono::hours(1));
}

std::string ChildProcess::output() const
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

std::string ChildProcess::report()
{
    const std::string said = output();
    return "`" + command_line + "` " + describe(wait_for_exit(std::chrono::milliseconds(0))) +
           (said.empty() ? "; it wrote nothing" : "; it wrote:\n" + said);
}

::testing::AssertionResult run_command(const std::vector<std::string>& command,
                                       const std::map<std::string, std::string>& environment,
                                       std::chrono::milliseconds deadline)
{
    ChildProcess child(command, environment);
    const ExitResult result = child.wait_for_exit(deadline);
    if (result.exited && result.status == 0)
        return ::testing::AssertionSuccess() << "`" << child.command_line << "` exited with status 0";
    if (!result.exited && result.signal == 0 && result.not_started.empty())
        return ::testing::AssertionFailure() << "`" << child.command_line << "` did not end within "
                                             << seconds_text(deadline) << "; it wrote:\n" << child.output();
    return ::testing::AssertionFailure() << child.report();
}
