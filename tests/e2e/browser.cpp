// Headless Chromium driven over the DevTools protocol (on a pipe, or a
// WebSocket to a Chromium the tests share): what the browser launcher
// stands on.
#include "browser.h"
#include "checkout_paths.h"

#include "frames.h"

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::chrono::seconds reply_deadline{20};
constexpr int browser_reads_fd = 3;   // --remote-debugging-pipe: commands in on fd 3,
constexpr int browser_writes_fd = 4;  // replies and events out on fd 4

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

// WebSocket frames (RFC 6455) as the shared browser's connection needs them:
// text messages, which may come in fragments; a close; pings, unasked for.
constexpr uint8_t final_fragment = 0x80;
constexpr uint8_t opcode_bits = 0x0f;
constexpr uint8_t text_opcode = 0x1;
constexpr uint8_t close_opcode = 0x8;
constexpr uint8_t masked_bit = 0x80;
constexpr uint8_t length_bits = 0x7f;
constexpr uint8_t length_in_16_bits = 126;
constexpr uint8_t length_in_64_bits = 127;
// A client masks every frame it sends; the browser on 127.0.0.1 needs no
// unpredictable key.
constexpr uint8_t frame_mask[4] = {0x6d, 0x6f, 0x72, 0x64};

std::string websocket_frame(const std::string& text)
{
    std::string frame;
    frame += static_cast<char>(final_fragment | text_opcode);
    const uint64_t length = text.size();
    if (length < length_in_16_bits) {
        frame += static_cast<char>(masked_bit | length);
    } else if (length <= 0xffff) {
        frame += static_cast<char>(masked_bit | length_in_16_bits);
        frame += static_cast<char>(length >> 8);
        frame += static_cast<char>(length & 0xff);
    } else {
        frame += static_cast<char>(masked_bit | length_in_64_bits);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((length >> shift) & 0xff);
    }
    frame.append(reinterpret_cast<const char*>(frame_mask), sizeof frame_mask);
    for (size_t i = 0; i < text.size(); ++i)
        frame += static_cast<char>(text[i] ^ frame_mask[i % 4]);
    return frame;
}

// One whole message at the front of what was read, taken off it; nothing
// until all of it has come. On the pipe messages end in a NUL byte; on the
// WebSocket they are text frames. A close frame ends the connection.
std::optional<std::string> take_message(Browser& browser)
{
    if (browser.shared.empty()) {
        const size_t end = browser.unread.find('\0');
        if (end == std::string::npos)
            return std::nullopt;
        std::string message = browser.unread.substr(0, end);
        browser.unread.erase(0, end + 1);
        return message;
    }
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(browser.unread[at]); };
    std::string message;
    size_t at = 0;
    while (true) {
        if (browser.unread.size() < at + 2)
            return std::nullopt;
        const uint8_t first = byte(at);
        uint64_t length = byte(at + 1) & length_bits;
        size_t header = 2;
        if (length == length_in_16_bits || length == length_in_64_bits) {
            const size_t length_bytes = length == length_in_16_bits ? 2 : 8;
            if (browser.unread.size() < at + header + length_bytes)
                return std::nullopt;
            length = 0;
            for (size_t i = 0; i < length_bytes; ++i)
                length = (length << 8) | byte(at + header + i);
            header += length_bytes;
        }
        if (browser.unread.size() < at + header + length)
            return std::nullopt;
        const uint8_t opcode = first & opcode_bits;
        const std::string payload = browser.unread.substr(at + header, length);
        at += header + length;
        if (opcode == close_opcode) {
            browser.unread.clear();
            browser.connection_lost = "the shared Chromium at " + browser.shared + " closed the connection";
            return std::string{};
        }
        if (opcode >= close_opcode)  // a ping or a pong, which nothing here sends or needs
            continue;
        message += payload;
        if (first & final_fragment) {
            browser.unread.erase(0, at);
            return message;
        }
    }
}

// Reads one message; "" when none came in time, or the browser is gone
// (`connection_lost` then says why).
std::string read_message(Browser& browser, std::chrono::milliseconds deadline)
{
    const auto give_up = Clock::now() + deadline;
    while (true) {
        if (std::optional<std::string> message = take_message(browser))
            return *message;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
        if (left.count() <= 0)
            return {};
        pollfd ready{browser.replies, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = read(browser.replies, buffer, sizeof buffer);
        if (got <= 0) {
            browser.connection_lost = (browser.shared.empty() ? std::string("Chromium")
                                                               : "the shared Chromium at " + browser.shared) +
                                      (got == 0 ? " closed its end" : std::string(" could not be read: ") +
                                                                          strerror(errno));
            return {};
        }
        browser.unread.append(buffer, static_cast<size_t>(got));
    }
}

// Writes all of `bytes`; false if the browser is gone.
bool write_all(Browser& browser, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = browser.shared.empty()
                                  ? write(browser.commands, bytes.data() + written, bytes.size() - written)
                                  : send(browser.commands, bytes.data() + written, bytes.size() - written,
                                         MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            browser.connection_lost = (browser.shared.empty() ? std::string("Chromium")
                                                               : "the shared Chromium at " + browser.shared) +
                                      " took no more commands: " + strerror(errno);
            return false;
        }
        written += static_cast<size_t>(wrote);
    }
    return true;
}

// A key as the browser's DevTools dispatch it: DOM key, code and key code;
// the text it types, which makes the browser's keypress (Enter presses a
// focused button so); the modifier it is, as DevTools number them.
struct PageKey {
    const char* keysym_name;
    const char* key;
    const char* code;
    int key_code;
    const char* text = "";
    int modifier = 0;
};

// DevTools' Input.dispatchKeyEvent: Alt 1, Ctrl 2, Meta 4, Shift 8.
constexpr int alt_modifier = 1;
constexpr int shift_modifier = 8;

constexpr PageKey page_keys[] = {
    {"space", " ", "Space", 32},
    {"n", "n", "KeyN", 78},
    {"a", "a", "KeyA", 65},
    {"f", "f", "KeyF", 70},
    {"Escape", "Escape", "Escape", 27},
    {"Return", "Enter", "Enter", 13, "\\r"},
    {"Tab", "Tab", "Tab", 9},
    {"Alt_L", "Alt", "AltLeft", 18, "", alt_modifier},
    {"Shift_L", "Shift", "ShiftLeft", 16, "", shift_modifier},
};

// A phone's or tablet's screen has twice the pixels of its CSS pixels, and
// touch; a desktop's has one of each and a mouse.
constexpr int touch_screen_pixel_ratio = 2;
constexpr int touch_points = 5;

// Keeps the errors of the page and of the browser about it: console errors,
// uncaught exceptions, and the browser's own log at error level (failed
// loads, interventions such as a refused preventDefault).
void note_event(Browser& browser, const std::string& message)
{
    if (message.find("\"method\":\"Runtime.exceptionThrown\"") != std::string::npos)
        browser.page_errors.push_back("uncaught: " + string_field(message, "description"));
    else if (message.find("\"method\":\"Log.entryAdded\"") != std::string::npos &&
             message.find("\"level\":\"error\"") != std::string::npos)
        browser.page_errors.push_back("the browser's log: " + string_field(message, "text") + " (" +
                                      string_field(message, "source") + ")");
    else if (message.find("\"method\":\"Runtime.consoleAPICalled\"") != std::string::npos &&
             message.find("\"type\":\"error\"") != std::string::npos)
        browser.page_errors.push_back("console.error: " + string_field(message, "value"));
    if (message.find("\"method\":\"Runtime.consoleAPICalled\"") != std::string::npos) {
        const std::string type = string_field(message, "type");
        browser.console.push_back({type == "warning" ? "warn" : type, string_field(message, "value")});
    }
    // What is not an error yet, but will be one day or costs the player.
    if (message.find("\"method\":\"Log.entryAdded\"") != std::string::npos &&
        message.find("\"source\":\"deprecation\"") != std::string::npos)
        browser.page_issues.push_back("deprecated: " + string_field(message, "text"));
    else if (message.find("\"method\":\"Audits.issueAdded\"") != std::string::npos)
        browser.page_issues.push_back("issue: " + string_field(message, "code") + " " + message);
    else if (message.find("\"method\":\"Page.backForwardCacheNotUsed\"") != std::string::npos)
        browser.back_forward_cache_refusals.push_back(message);
}

// The canvas's pixels, without alpha, in base64. DevTools takes a tenth of
// a second to carry the megabyte of a whole frame, which a test waiting for
// a frame would pay on every look; so the page keeps what it last sent,
// under a name of its own, and sends only the span of each row that has
// changed since, where the test holds that reading: "NAME rows BASE64", each
// row a big-endian u16 y, x and count, then count pixels. Otherwise (a test's
// first look, a page loaded since): "NAME whole BASE64"; and "" where the
// canvas has no frame to read yet. The game draws on the canvas from its
// worker, so the page sees what it shows as any picture would: a VideoFrame
// of the canvas, copied out. Tests look twenty times a second, so a look
// costs the page's main thread little: the reader is made once per page
// and kept, so that its loops over the 307,200 pixels run compiled, not
// interpreted anew on every look, and it reuses its buffers. Together with
// the VideoFrame, that took a look from some 21 ms of Chromium's CPU (a
// fresh script each time, drawImage and getImageData) to some 6.
std::string read_canvas_since(const std::string& held_name)
{
    return "(window.mordavexTestsRead || (window.mordavexTestsRead = (() => {"
           " const out = new Uint8Array(640 * 480 * 3 + 480 * 6); let spare = null;"
           " const text = data => { let t = ''; for (let i = 0; i < data.length; i += 8192)"
           "   t += String.fromCharCode.apply(null, data.subarray(i, i + 8192)); return btoa(t); };"
           " return async heldName => {"
           "   let frame;"
           "   try { frame = new VideoFrame(document.getElementById('canvas'), { timestamp: 0 }); } catch (e) { return ''; }"
           "   const order = /^(RGB|BGR)[AX]$/.exec(frame.format);"
           "   if (!order || frame.codedWidth !== 640 || frame.codedHeight !== 480) { frame.close(); return ''; }"
           "   const [r, g, b] = order[1] === 'RGB' ? [0, 1, 2] : [2, 1, 0];"
           // A buffer is the spare, the held reading's, or a look's own
           // while it copies: a look left behind by a test never shares one.
           "   const bytes = spare || new Uint8Array(640 * 480 * 4); spare = null;"
           "   try { await frame.copyTo(bytes, { layout: [{ offset: 0, stride: 640 * 4 }] }); }"
           "   catch (e) { return ''; } finally { frame.close(); }"
           "   const pixels = new Uint32Array(bytes.buffer); const held = window.mordavexTestsCanvas;"
           "   const name = Math.random().toString(36).slice(2) + Date.now().toString(36);"
           "   window.mordavexTestsCanvas = { name, pixels }; if (held) spare = new Uint8Array(held.pixels.buffer);"
           "   const rgb = (o, from, to) => { for (let i = 4 * from; i < 4 * to; i += 4) {"
           "     out[o++] = bytes[i + r]; out[o++] = bytes[i + g]; out[o++] = bytes[i + b]; } return o; };"
           "   if (!held || held.name !== heldName) return name + ' whole ' + text(out.subarray(0, rgb(0, 0, 640 * 480)));"
           "   const was = held.pixels; let o = 0;"
           "   for (let y = 0; y < 480; ++y) { const row = y * 640; let first = 0, last = 639;"
           "     while (first < 640 && pixels[row + first] === was[row + first]) ++first;"
           "     if (first === 640) continue;"
           "     while (pixels[row + last] === was[row + last]) --last;"
           "     const count = last - first + 1;"
           "     out[o++] = y >> 8; out[o++] = y & 255; out[o++] = first >> 8; out[o++] = first & 255;"
           "     out[o++] = count >> 8; out[o++] = count & 255; o = rgb(o, row + first, row + last + 1); }"
           "   return name + ' rows ' + text(out.subarray(0, o)); }; })()))(" + json_string(held_name) + ")";
}

std::vector<uint8_t> from_base64(const std::string& base64)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<int, 256> values;
    values.fill(-1);
    for (size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<uint8_t>(alphabet[i])] = static_cast<int>(i);
    std::vector<uint8_t> bytes;
    bytes.reserve(base64.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : base64) {
        const int value = values[static_cast<uint8_t>(c)];
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// The rows of `changes` written over `picture`; false where they do not fit it.
bool apply_changed_rows(Picture& picture, const std::vector<uint8_t>& changes)
{
    const auto u16 = [&](size_t at) { return static_cast<int>(changes[at] << 8 | changes[at + 1]); };
    constexpr size_t row_header = 6;
    size_t at = 0;
    while (at < changes.size()) {
        if (changes.size() - at < row_header)
            return false;
        const int y = u16(at), x = u16(at + 2), count = u16(at + 4);
        at += row_header;
        if (y >= picture.height || count == 0 || x + count > picture.width ||
            changes.size() - at < static_cast<size_t>(3 * count))
            return false;
        for (int i = 0; i < count; ++i, at += 3)
            picture.pixels[static_cast<size_t>(y * picture.width + x + i)] = {changes[at], changes[at + 1],
                                                                              changes[at + 2]};
    }
    return true;
}

}  // namespace

// An all-black picture where the page sent none or a broken one: it shows
// no frame of the game, so a test's wait for one goes on.
Picture canvas_picture(Browser& browser)
{
    const std::string reply = evaluate(browser, read_canvas_since(browser.last_canvas_name));
    const size_t name_end = reply.find(' ');
    const size_t kind_end = name_end == std::string::npos ? std::string::npos : reply.find(' ', name_end + 1);
    browser.last_canvas_name.clear();
    if (kind_end == std::string::npos)
        return make_picture(game_width, game_height, Rgb{});
    const std::string kind = reply.substr(name_end + 1, kind_end - name_end - 1);
    const std::vector<uint8_t> bytes = from_base64(reply.substr(kind_end + 1));
    const bool changes_to_what_is_held =
        kind == "rows" && browser.last_canvas.width == game_width && browser.last_canvas.height == game_height;
    Picture picture = changes_to_what_is_held ? browser.last_canvas : make_picture(game_width, game_height, Rgb{});
    if (kind == "whole" && bytes.size() == picture.pixels.size() * 3) {
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    } else if (!changes_to_what_is_held || !apply_changed_rows(picture, bytes)) {
        return make_picture(game_width, game_height, Rgb{});
    }
    browser.last_canvas = picture;
    browser.last_canvas_name = reply.substr(0, name_end);
    return picture;
}



bool emulate_screen(Browser& browser, const Screen& screen)
{
    const std::string metrics = "{\"width\":" + std::to_string(screen.width) + ",\"height\":" +
                                std::to_string(screen.height) + ",\"deviceScaleFactor\":" +
                                std::to_string(screen.touch ? touch_screen_pixel_ratio : 1) +
                                ",\"mobile\":" + (screen.touch ? "true" : "false") + "}";
    const std::string touch = std::string("{\"enabled\":") + (screen.touch ? "true" : "false") +
                              ",\"maxTouchPoints\":" + std::to_string(screen.touch ? touch_points : 1) + "}";
    return !send_command(browser, "Emulation.setDeviceMetricsOverride", metrics).empty() &&
           !send_command(browser, "Emulation.setTouchEmulationEnabled", touch).empty();
}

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

std::vector<std::string> chromium_command(const std::string& profile_folder, const std::string& remote_debugging)
{
    return {"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-extensions", "--mute-audio", remote_debugging,
            // A page in a tab the player has left plays at its own pace.
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            // Each browser context (one a test) would load the address bar's
            // pop-ups, web pages of their own that headless Chromium never
            // shows: 1.2 s of CPU a test, the page itself about 0.6 s.
            "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,WebUIOmniboxFullPopup",
            "--user-data-dir=" + profile_folder, "about:blank"};
}

std::optional<DevToolsEndpoint> read_devtools_endpoint(const std::string& file)
{
    std::ifstream in(file);
    DevToolsEndpoint endpoint;
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "pid")
            endpoint.pid = std::atoi(value.c_str());
        else if (key == "port")
            endpoint.port = std::atoi(value.c_str());
        else if (key == "path")
            endpoint.path = value;
        else if (key == "folder")
            endpoint.folder = value;
    }
    if (endpoint.pid <= 0 || endpoint.port <= 0 || endpoint.path.empty())
        return std::nullopt;
    return endpoint;
}

namespace {

// Attaches to `target` and readies its page for the test: its events, the
// screen it is shown on, then `url`.
void open_page(Browser& browser, const std::string& target, const std::string& url, const Screen& screen)
{
    const std::string attached = send_command(
        browser, "Target.attachToTarget", "{\"targetId\":" + json_string(target) + ",\"flatten\":true}", true);
    browser.page_target = target;
    browser.session = string_field(attached, "sessionId");
    if (browser.session.empty()) {
        browser.failure = "Chromium did not attach to its page";
        return;
    }
    send_command(browser, "Runtime.enable", "{}");
    send_command(browser, "Log.enable", "{}");
    send_command(browser, "Audits.enable", "{}");
    send_command(browser, "Page.enable", "{}");
    // A desktop window's size, set exactly: a headless window's own is less its browser's bars.
    if (!emulate_screen(browser, screen)) {
        browser.failure = "Chromium would not show the page on a " + std::to_string(screen.width) + "x" +
                          std::to_string(screen.height) + " screen";
        browser.session.clear();
        return;
    }
    send_command(browser, "Page.navigate", "{\"url\":" + json_string(url) + "}");
}

// The WebSocket handshake's request, and the status line its answer starts with.
constexpr const char* websocket_key = "bW9yZGF2ZXgtdGVzdHM=";
constexpr const char* switching_protocols = "HTTP/1.1 101";
constexpr std::chrono::seconds connect_deadline = condition_deadline;

// Connects to the shared browser's own WebSocket; "" or why not.
std::string connect_websocket(Browser& browser, const DevToolsEndpoint& endpoint)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("no socket: ") + strerror(errno);
    browser.commands = browser.replies = fd;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(endpoint.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::string("nothing took the connection: ") + strerror(errno);
    const std::string request = "GET " + endpoint.path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(endpoint.port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                                websocket_key + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!write_all(browser, request))
        return browser.connection_lost;
    // The answer's headers; any frame after them stays for read_message.
    const auto give_up = Clock::now() + connect_deadline;
    size_t end;
    while ((end = browser.unread.find("\r\n\r\n")) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return "no answer to the WebSocket handshake within " + seconds_text(connect_deadline);
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return "the connection closed during the WebSocket handshake";
        browser.unread.append(buffer, static_cast<size_t>(got));
    }
    const std::string answer = browser.unread.substr(0, end);
    browser.unread.erase(0, end + 4);
    if (answer.rfind(switching_protocols, 0) != 0)
        return "the handshake was refused: " + answer.substr(0, answer.find('\r'));
    return {};
}

}  // namespace

Browser::Browser(const std::string& url, const std::optional<Screen>& screen)
{
    // A browser that dies must fail the test, not end it on a write to its pipe.
    signal(SIGPIPE, SIG_IGN);
    int to_browser[2], from_browser[2];
    if (profile.path.empty() || pipe2(to_browser, O_CLOEXEC) != 0) {
        failure = "no profile folder or pipe for Chromium";
        return;
    }
    if (pipe2(from_browser, O_CLOEXEC) != 0) {
        failure = std::string("no pipe from Chromium: ") + strerror(errno);
        close(to_browser[0]);
        close(to_browser[1]);
        return;
    }
    // Chromium writes into HOME, and leaves its socket's folder in TMPDIR,
    // unless given folders of its own: the profile's, removed with it.
    const std::string temporary = profile.path + "/tmp";
    std::error_code made;
    std::filesystem::create_directories(temporary, made);
    process.emplace(chromium_command(profile.path + "/profile", "--remote-debugging-pipe"),
                    std::map<std::string, std::string>{{"HOME", profile.path}, {"TMPDIR", temporary}}, std::string{},
                    std::vector<std::pair<int, int>>{{browser_reads_fd, to_browser[0]},
                                                     {browser_writes_fd, from_browser[1]}});
    close(to_browser[0]);
    close(from_browser[1]);
    commands = to_browser[1];
    replies = from_browser[0];

    const std::string targets = send_command(*this, "Target.getTargets", "{}", true);
    const size_t page = targets.find("\"type\":\"page\"");
    const std::string target = page != std::string::npos
                                   ? string_field(targets.substr(0, page), "targetId", targets.rfind('{', page))
                                   : "";
    if (target.empty()) {
        failure = "Chromium showed no page to attach to: " + process->report();
        return;
    }
    open_page(*this, target, url, screen.value_or(desktop_screen));
    if (!failure.empty())
        failure += ": " + process->report();
}

Browser::Browser(const DevToolsEndpoint& endpoint, const std::string& url, const std::optional<Screen>& screen)
{
    shared = endpoint.url();
    const std::string where = "the shared Chromium (pid " + std::to_string(endpoint.pid) + ", its log in " +
                              endpoint.folder + "/chromium.log) at " + shared;
    const std::string unreachable = connect_websocket(*this, endpoint);
    if (!unreachable.empty()) {
        failure = "could not reach " + where + ": " + unreachable;
        return;
    }
    // Closing the connection disposes of the context too, should the test die first.
    browser_context = string_field(
        send_command(*this, "Target.createBrowserContext", "{\"disposeOnDetach\":true}", true), "browserContextId");
    if (browser_context.empty()) {
        failure = "waited " + seconds_text(reply_deadline) + " for a fresh browser context from " + where +
                  " in vain" + (connection_lost.empty() ? "" : ": " + connection_lost);
        return;
    }
    const std::string target = string_field(
        send_command(*this, "Target.createTarget",
                     "{\"url\":\"about:blank\",\"browserContextId\":" + json_string(browser_context) + "}", true),
        "targetId");
    if (target.empty()) {
        failure = "waited " + seconds_text(reply_deadline) + " for a tab in a fresh context of " + where +
                  " in vain" + (connection_lost.empty() ? "" : ": " + connection_lost);
        return;
    }
    open_page(*this, target, url, screen.value_or(desktop_screen));
    if (!failure.empty())
        failure += " in " + where + (connection_lost.empty() ? "" : ": " + connection_lost);
}

Browser::~Browser()
{
    // The test's context goes with everything in it: its tabs, storage,
    // caches, service workers, cookies and permissions.
    if (!browser_context.empty() && connection_lost.empty())
        send_command(*this, "Target.disposeBrowserContext",
                     "{\"browserContextId\":" + json_string(browser_context) + "}", true);
    if (commands >= 0)
        close(commands);
    process.reset();
    if (replies >= 0 && replies != commands)
        close(replies);
}

std::string send_command(Browser& browser, const std::string& method, const std::string& params_json,
                         bool to_browser)
{
    if (!browser.connection_lost.empty())
        return {};
    const int id = browser.next_id++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + json_string(method) +
                          ",\"params\":" + params_json;
    if (!to_browser)
        message += ",\"sessionId\":" + json_string(browser.session);
    message += '}';
    if (!write_all(browser, browser.shared.empty() ? message + '\0' : websocket_frame(message)))
        return {};
    const std::string id_field = "\"id\":" + std::to_string(id) + ",";
    // One deadline for the reply, however many events come before it.
    const auto give_up = Clock::now() + reply_deadline;
    while (Clock::now() < give_up) {
        const std::string reply =
            read_message(browser, std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()));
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

std::optional<PageBox> element_box(Browser& browser, const std::string& id)
{
    const std::string box = evaluate(
        browser, "(() => { const e = document.getElementById(" + json_string(id) + "); if (!e) return '';"
                 " const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join(' '); })()");
    PageBox found;
    if (std::sscanf(box.c_str(), "%lf %lf %lf %lf", &found.left, &found.top, &found.width, &found.height) != 4)
        return std::nullopt;
    return found;
}

std::optional<int> whole_css_pixel_over(double start, double shown_size, int game_pixels, int game_pixel)
{
    // The browser maps a whole CSS pixel c to game pixel (c - start) * game_pixels / shown_size,
    // rounded down; the first c inside game_pixel is the one to give.
    const double scale = shown_size / game_pixels;
    const int offset = static_cast<int>(std::ceil(game_pixel * scale - 1e-9));
    if (static_cast<int>(std::floor(offset / scale + 1e-9)) != game_pixel)
        return std::nullopt;
    return static_cast<int>(std::lround(start)) + offset;
}

bool move_pointer_over_canvas(Browser& browser, int x, int y)
{
    const std::optional<PageBox> canvas = element_box(browser, "canvas");
    if (!canvas)
        return false;
    const std::optional<int> css_x = whole_css_pixel_over(canvas->left, canvas->width, game_width, x);
    const std::optional<int> css_y = whole_css_pixel_over(canvas->top, canvas->height, game_height, y);
    if (!css_x || !css_y)
        return false;
    return !send_command(browser, "Input.dispatchMouseEvent",
                         "{\"type\":\"mouseMoved\",\"x\":" + std::to_string(*css_x) +
                             ",\"y\":" + std::to_string(*css_y) + "}")
                .empty();
}

bool show_on_screen(Browser& browser, const Screen& screen)
{
    return emulate_screen(browser, screen) && !send_command(browser, "Page.reload", "{}").empty();
}

bool touch_page(Browser& browser, const char* type, double x, double y, int finger)
{
    // The touches still down after it: none once the only finger lifts.
    const bool lifted = std::string(type) == "touchEnd" || std::string(type) == "touchCancel";
    std::ostringstream point;
    point.precision(10);
    point << "{\"x\":" << x << ",\"y\":" << y << ",\"id\":" << finger << "}";
    return !send_command(browser, "Input.dispatchTouchEvent",
                         std::string("{\"type\":") + json_string(type) + ",\"touchPoints\":[" +
                             (lifted ? "" : point.str()) + "]}")
                .empty();
}

std::vector<std::string> page_key_names()
{
    std::vector<std::string> names;
    for (const PageKey& key : page_keys)
        names.emplace_back(key.keysym_name);
    return names;
}

bool press_key_on_page(Browser& browser, const char* keysym_name, bool down)
{
    for (const PageKey& key : page_keys) {
        if (std::string(key.keysym_name) != keysym_name)
            continue;
        if (down)
            browser.held_modifiers |= key.modifier;
        else
            browser.held_modifiers &= ~key.modifier;
        const bool types = down && key.text[0] != '\0';
        return !send_command(browser, "Input.dispatchKeyEvent",
                     std::string("{\"type\":\"") + (!down ? "keyUp" : types ? "keyDown" : "rawKeyDown") +
                         "\",\"key\":" + json_string(key.key) + ",\"code\":" + json_string(key.code) +
                         ",\"windowsVirtualKeyCode\":" + std::to_string(key.key_code) +
                         ",\"nativeVirtualKeyCode\":" + std::to_string(key.key_code) +
                         ",\"modifiers\":" + std::to_string(browser.held_modifiers) +
                         (types ? std::string(",\"text\":\"") + key.text + "\"" : std::string()) + "}")
                    .empty();
    }
    return false;
}

bool show_another_tab(Browser& browser)
{
    if (browser.other_tab.empty()) {
        // In the page's own context, so that it is a tab of the page's window.
        const std::string context = browser.browser_context.empty()
                                        ? std::string()
                                        : ",\"browserContextId\":" + json_string(browser.browser_context);
        browser.other_tab = string_field(
            send_command(browser, "Target.createTarget", "{\"url\":\"about:blank\"" + context + "}", true),
            "targetId");
        if (browser.other_tab.empty())
            return false;
    }
    return !send_command(browser, "Target.activateTarget", "{\"targetId\":" + json_string(browser.other_tab) + "}",
                         true)
                .empty();
}

bool show_the_page_again(Browser& browser)
{
    return !send_command(browser, "Target.activateTarget", "{\"targetId\":" + json_string(browser.page_target) + "}",
                         true)
                .empty();
}
