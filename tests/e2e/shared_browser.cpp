// The headless Chromium a page platform's tests share: started detached by their fixture's setup, ended by its cleanup, which fails if it had died.
#include "browser.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Chromium writes its port and its browser's WebSocket path into its
// profile once it listens: a first start makes the profile, which is
// slower, and beside a full test run any start is.
constexpr std::chrono::seconds listening_deadline = start_up_deadline;
constexpr int usage_status = 2;

std::string endpoint_file(const std::string& folder) { return folder + "/endpoint"; }

// Chromium's socket lives in TMPDIR, and a Unix socket's path may not pass
// 107 bytes: a checkout's build folder can be deeper than that allows. So
// TMPDIR is a short folder of the system's, named by this link in FOLDER.
std::string temporary_link(const std::string& folder) { return folder + "/tmp"; }

// Removes the short folder the link names, and the link.
void remove_temporary(const std::string& folder)
{
    std::error_code ignored;
    const std::filesystem::path named = std::filesystem::read_symlink(temporary_link(folder), ignored);
    if (!named.empty())
        std::filesystem::remove_all(named, ignored);
    std::filesystem::remove_all(temporary_link(folder), ignored);
}

// A fresh short folder for TMPDIR, linked from FOLDER; empty, said why, if
// none could be made.
std::string make_temporary(const std::string& folder)
{
    std::error_code failed;
    std::string pattern = (std::filesystem::temp_directory_path(failed) / "mordavex-chromium-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "shared_browser: cannot make %s: %s\n", pattern.c_str(), strerror(errno));
        return {};
    }
    std::filesystem::create_directory_symlink(pattern, temporary_link(folder), failed);
    if (failed) {
        std::fprintf(stderr, "shared_browser: cannot link %s to %s: %s\n", temporary_link(folder).c_str(),
                     pattern.c_str(), failed.message().c_str());
        std::filesystem::remove_all(pattern, failed);
        return {};
    }
    return pattern;
}

// Alive and not a zombie left for an init that does not reap: /proc/PID/stat's
// third field.
bool running(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t name_end = line.rfind(')');
    return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

// The process is the Chromium this folder's profile belongs to, not another
// that took its pid since.
bool is_chromium_of(int pid, const std::string& folder)
{
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::stringstream text;
    text << cmdline.rdbuf();
    return text.str().find("--user-data-dir=" + folder + "/profile") != std::string::npos;
}

// Ends the browser's process group (it leads one of its own): asks, then
// kills once the grace has passed. True once it has ended.
bool end_group(int pid)
{
    kill(-pid, SIGTERM);
    if (wait_until([&] { return !running(pid); }, ending_grace))
        return true;
    kill(-pid, SIGKILL);
    return wait_until([&] { return !running(pid); }, ending_grace);
}

// The browser answers over its WebSocket, as the tests will reach it: a
// fresh context made and disposed of. Empty, or why not.
std::string answers(const DevToolsEndpoint& endpoint)
{
    Browser probe(endpoint, "about:blank", std::nullopt);
    return probe.running() ? "" : probe.failure;
}

// A browser a run left behind, its cleanup never run (the run was
// interrupted): ended before another starts.
void end_leftover(const std::string& folder)
{
    const std::optional<DevToolsEndpoint> left = read_devtools_endpoint(endpoint_file(folder));
    if (left && running(left->pid) && is_chromium_of(left->pid, folder)) {
        std::printf("ending the browser a run left running (pid %d)\n", left->pid);
        end_group(left->pid);
    }
}

int start(const std::string& folder)
{
    end_leftover(folder);
    remove_temporary(folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    const std::string temporary = make_temporary(folder);
    if (temporary.empty())
        return 1;
    const std::vector<std::string> command = chromium_command(folder + "/profile", "--remote-debugging-port=0");
    const std::string log = folder + "/chromium.log";
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "shared_browser: cannot fork: %s\n", strerror(errno));
        return 1;
    }
    if (pid == 0) {
        // Detached: a session of its own, so that CTest, which waits for the
        // setup test's output to close, goes on while it runs.
        setsid();
        const int null_input = open("/dev/null", O_RDONLY);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null_input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // Chromium writes into HOME, and leaves its socket's folder in TMPDIR.
        setenv("HOME", folder.c_str(), 1);
        setenv("TMPDIR", temporary.c_str(), 1);
        std::vector<char*> arguments;
        for (const std::string& word : command)
            arguments.push_back(const_cast<char*>(word.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        std::fprintf(stderr, "cannot run %s: %s\n", arguments[0], strerror(errno));
        _exit(127);
    }
    const std::string active_port = folder + "/profile/DevToolsActivePort";
    int status = 0;
    bool ended = false;
    const bool listening = wait_until(
        [&] {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            return ended || std::filesystem::exists(active_port);
        },
        listening_deadline);
    // "PORT\n/devtools/browser/ID\n", once it is whole.
    DevToolsEndpoint endpoint{pid, 0, {}, folder};
    if (listening && !ended)
        wait_until([&] {
            std::ifstream in(active_port);
            in >> endpoint.port >> endpoint.path;
            return endpoint.port > 0 && !endpoint.path.empty();
        });
    if (ended || endpoint.path.empty()) {
        std::fprintf(stderr,
                     "shared_browser: Chromium (pid %d) %s within %s; its log, %s:\n", pid,
                     ended ? "ended before it listened" : "named no DevTools port in its profile",
                     seconds_text(listening_deadline).c_str(), log.c_str());
        std::ifstream in(log);
        std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        if (!ended)
            end_group(pid);
        remove_temporary(folder);
        return 1;
    }
    const std::string unreachable = answers(endpoint);
    if (!unreachable.empty()) {
        std::fprintf(stderr, "shared_browser: %s\n", unreachable.c_str());
        end_group(pid);
        remove_temporary(folder);
        return 1;
    }
    // Written whole, then named: a test never reads half of it.
    const std::string file = endpoint_file(folder);
    {
        std::ofstream out(file + ".new");
        out << "pid=" << pid << "\nport=" << endpoint.port << "\npath=" << endpoint.path << "\nfolder=" << folder
            << "\n";
    }
    std::filesystem::rename(file + ".new", file);
    std::printf("shared Chromium, pid %d, at %s (its log: %s)\n", pid, endpoint.url().c_str(), log.c_str());
    return 0;
}

int stop(const std::string& folder)
{
    const std::string file = endpoint_file(folder);
    const std::optional<DevToolsEndpoint> endpoint = read_devtools_endpoint(file);
    if (!endpoint) {
        std::fprintf(stderr, "shared_browser: no browser named in %s: its setup never started one\n", file.c_str());
        return 1;
    }
    const std::string log = folder + "/chromium.log";
    std::string died;
    if (!running(endpoint->pid) || !is_chromium_of(endpoint->pid, folder))
        died = "its process, pid " + std::to_string(endpoint->pid) + ", had ended";
    else
        died = answers(*endpoint);
    if (running(endpoint->pid) && is_chromium_of(endpoint->pid, folder) && !end_group(endpoint->pid)) {
        std::fprintf(stderr, "shared_browser: Chromium (pid %d) did not end when killed\n", endpoint->pid);
        return 1;
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::filesystem::remove_all(folder + "/profile", ignored);
    remove_temporary(folder);
    if (!died.empty()) {
        std::fprintf(stderr,
                     "shared_browser: the shared Chromium died before its tests were done with it: %s\n"
                     "(every test that used it since has failed; its log, %s, is kept)\n",
                     died.c_str(), log.c_str());
        return 1;
    }
    std::printf("shared Chromium, pid %d, ended\n", endpoint->pid);
    return 0;
}

}  // namespace

// Usage: shared_browser start|stop FOLDER
int main(int argc, char** argv)
{
    if (argc != 3 || (std::string(argv[1]) != "start" && std::string(argv[1]) != "stop")) {
        std::fprintf(stderr, "usage: shared_browser start|stop FOLDER\n");
        return usage_status;
    }
    const std::string folder = std::filesystem::absolute(argv[2]).lexically_normal().string();
    return std::string(argv[1]) == "start" ? start(folder) : stop(folder);
}
