// Headless Chromium driven over the DevTools protocol (on a pipe), and a
// static file server for the page: what the browser launcher stands on.
#include "browser.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::chrono::seconds reply_deadline{20};
constexpr int browser_reads_fd = 3;   // --remote-debugging-pipe: commands in on fd 3,
constexpr int browser_writes_fd = 4;  // replies and events out on fd 4

void end_process(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// The value of a string field `"name":"..."` in a JSON text, unescaped
// (ASCII escapes only, which is all the page sends back); "" if absent.
std::string string_field(const std::string& json, const std::string& name, size_t from = 0)
{
    const std::string key = "\"" + name + "\":\"";
    const size_t at = json.find(key, from);
    if (at == std::string::npos)
        return {};
    std::string value;
    for (size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\') {
            value += json[i];
            continue;
        }
        const char escaped = json[++i];
        switch (escaped) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'u': value += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16)); i += 4; break;
        default: value += escaped; break;
        }
    }
    return value;
}

// Reads one message (they end in a NUL byte); "" when none came in time.
std::string read_message(Browser& browser, std::chrono::milliseconds deadline)
{
    const auto give_up = Clock::now() + deadline;
    while (true) {
        const size_t end = browser.unread.find('\0');
        if (end != std::string::npos) {
            std::string message = browser.unread.substr(0, end);
            browser.unread.erase(0, end + 1);
            return message;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
        if (left.count() <= 0)
            return {};
        pollfd ready{browser.replies, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = read(browser.replies, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        browser.unread.append(buffer, static_cast<size_t>(got));
    }
}

// A key as the browser's DevTools dispatch it: DOM key, code and key code.
struct PageKey {
    const char* keysym_name;
    const char* key;
    const char* code;
    int key_code;
};

constexpr PageKey page_keys[] = {
    {"space", " ", "Space", 32},
    {"n", "n", "KeyN", 78},
    {"a", "a", "KeyA", 65},
    {"Escape", "Escape", "Escape", 27},
    {"Return", "Enter", "Enter", 13},
};

// Keeps what the page reports on its own: console errors, uncaught exceptions.
void note_event(Browser& browser, const std::string& message)
{
    if (message.find("\"method\":\"Runtime.exceptionThrown\"") != std::string::npos)
        browser.page_errors.push_back("uncaught: " + string_field(message, "description"));
    else if (message.find("\"method\":\"Runtime.consoleAPICalled\"") != std::string::npos &&
             message.find("\"type\":\"error\"") != std::string::npos)
        browser.page_errors.push_back("console.error: " + string_field(message, "value"));
}

}  // namespace

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

FileServer::FileServer(const std::string& folder)
{
    int output[2];
    if (pipe(output) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        close(output[0]);
        execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
               folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    // "Serving HTTP on 127.0.0.1 port 43567 (http://127.0.0.1:43567/) ..."
    std::string line;
    char c;
    while (read(output[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(output[0]);
    const size_t at = line.find(" port ");
    if (at != std::string::npos)
        port = std::atoi(line.c_str() + at + 6);
}

FileServer::~FileServer() { end_process(pid); }

Browser::Browser(const std::string& url)
{
    int to_browser[2], from_browser[2];
    if (profile.path.empty() || pipe(to_browser) != 0 || pipe(from_browser) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        dup2(to_browser[0], browser_reads_fd);
        dup2(from_browser[1], browser_writes_fd);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        // Chromium writes into HOME unless given folders of its own.
        setenv("HOME", profile.path.c_str(), 1);
        const std::string user_data = "--user-data-dir=" + profile.path + "/profile";
        execlp("chromium", "chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-extensions", "--mute-audio", "--window-size=800,700", "--remote-debugging-pipe",
               user_data.c_str(), "about:blank", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_browser[0]);
    close(from_browser[1]);
    commands = to_browser[1];
    replies = from_browser[0];

    const std::string targets = send_command(*this, "Target.getTargets", "{}", true);
    const size_t page = targets.find("\"type\":\"page\"");
    const std::string target = page != std::string::npos
                                   ? string_field(targets.substr(0, page), "targetId", targets.rfind('{', page))
                                   : "";
    if (target.empty())
        return;
    const std::string attached = send_command(
        *this, "Target.attachToTarget", "{\"targetId\":" + json_string(target) + ",\"flatten\":true}", true);
    session = string_field(attached, "sessionId");
    if (session.empty())
        return;
    send_command(*this, "Runtime.enable", "{}");
    send_command(*this, "Page.enable", "{}");
    send_command(*this, "Page.navigate", "{\"url\":" + json_string(url) + "}");
}

Browser::~Browser()
{
    if (commands >= 0)
        close(commands);
    end_process(pid);
    if (replies >= 0)
        close(replies);
}

std::string send_command(Browser& browser, const std::string& method, const std::string& params_json,
                         bool to_browser)
{
    const int id = browser.next_id++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + json_string(method) +
                          ",\"params\":" + params_json;
    if (!to_browser)
        message += ",\"sessionId\":" + json_string(browser.session);
    message += '}';
    message += '\0';
    if (write(browser.commands, message.data(), message.size()) != static_cast<ssize_t>(message.size()))
        return {};
    const std::string id_field = "\"id\":" + std::to_string(id) + ",";
    const auto give_up = Clock::now() + reply_deadline;
    while (Clock::now() < give_up) {
        const std::string reply = read_message(browser, reply_deadline);
        if (reply.empty())
            return {};
        if (reply.rfind("{" + id_field, 0) == 0)
            return reply;
        note_event(browser, reply);
    }
    return {};
}

std::string evaluate(Browser& browser, const std::string& expression)
{
    const std::string reply = send_command(
        browser, "Runtime.evaluate",
        "{\"expression\":" + json_string(expression) + ",\"returnByValue\":true,\"awaitPromise\":true}");
    if (reply.find("\"exceptionDetails\"") != std::string::npos)
        return {};
    return string_field(reply, "value");
}

void move_pointer_over_canvas(Browser& browser, int x, int y)
{
    const std::string corner =
        evaluate(browser, "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                          " return Math.round(r.left) + ' ' + Math.round(r.top); })()");
    const size_t space = corner.find(' ');
    if (space == std::string::npos)
        return;
    const int left = std::atoi(corner.c_str());
    const int top = std::atoi(corner.c_str() + space + 1);
    send_command(browser, "Input.dispatchMouseEvent",
                 "{\"type\":\"mouseMoved\",\"x\":" + std::to_string(left + x) + ",\"y\":" + std::to_string(top + y) +
                     "}");
}

void press_key_on_page(Browser& browser, const char* keysym_name, bool down)
{
    for (const PageKey& key : page_keys) {
        if (std::string(key.keysym_name) != keysym_name)
            continue;
        send_command(browser, "Input.dispatchKeyEvent",
                     std::string("{\"type\":\"") + (down ? "rawKeyDown" : "keyUp") + "\",\"key\":" +
                         json_string(key.key) + ",\"code\":" + json_string(key.code) +
                         ",\"windowsVirtualKeyCode\":" + std::to_string(key.key_code) +
                         ",\"nativeVirtualKeyCode\":" + std::to_string(key.key_code) + "}");
        return;
    }
}
