// The page tests' static host, served from threads of the test's own
// process: a host of its own for every test, without a program to start.
#include "file_server.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Sent as the Cache-Control max-age, in seconds, on every answer when the host was made with
// Caching::ten_minutes.
constexpr int ten_minutes_in_seconds = 600;
// The backlog given to listen: connections the kernel holds until the accepting thread takes them.
constexpr int waiting_connections = 64;
// A request's line and headers are far shorter; one longer is not a browser's.
constexpr size_t longest_request = 64 * 1024;
// Level 9, zlib's highest, trading time for the smallest body.
constexpr int best_compression = 9;        // as gzip.compress and most hosts' gzip
// Adding 16 to windowBits makes deflate write a gzip header and trailer instead of zlib's own,
// which is what a Content-Encoding of gzip promises the browser.
constexpr int gzip_window_bits = 15 + 16;  // zlib's largest window, in a gzip wrapper
constexpr int deflate_memory_level = 8;    // zlib's default
const char* const server_name = "mordavex-test-host";

// What a name's ending says its bytes are, as a host tells browsers.
const std::pair<const char*, const char*> content_types[] = {
    {".html", "text/html"},
    {".htm", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"},
    {".txt", "text/plain"},
    {".gz", "application/gzip"},
};
// Sent for any name whose ending is in no row of the table above.
const char* const unknown_content_type = "application/octet-stream";

// Spelled out here rather than by strftime's %a and %b, which follow the locale; indexed by
// tm_wday (0 is Sunday) and tm_mon (0 is January).
const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The first row whose ending the path has wins, compared case by case: "x.json" does not end in
// ".js" so it gets application/json, while "INDEX.HTML" matches no row.
std::string content_type(const std::string& path)
{
    for (const auto& [ending, type] : content_types) {
        const size_t length = std::strlen(ending);
        // The size check keeps the start position of compare from wrapping below zero for names
        // shorter than the ending.
        if (path.size() >= length && path.compare(path.size() - length, length, ending) == 0)
            return type;
    }
    return unknown_content_type;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the locale.
std::string http_date(time_t when)
{
    // gmtime_r rather than gmtime because each connection runs on a thread of its own and gmtime
    // shares one static result.
    tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", weekdays[parts.tm_wday], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Reads only the form http_date writes; the weekday is read but never checked, and any other form
// fails the count of 7 fields, so the request is answered as if it named no date.
std::optional<time_t> parsed_http_date(const std::string& text)
{
    char weekday[4], month[4];
    tm parts{};
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d GMT", weekday, &parts.tm_mday, month, &parts.tm_year,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 7)
        return std::nullopt;
    const auto named = std::find_if(std::begin(months), std::end(months),
                                    [&](const char* name) { return std::strcmp(name, month) == 0; });
    if (named == std::end(months))
        return std::nullopt;
    parts.tm_mon = static_cast<int>(named - std::begin(months));
    // tm_year counts from 1900, and timegm reads the fields as UTC, where mktime would apply the
    // local zone.
    parts.tm_year -= 1900;
    return timegm(&parts);
}

// The value 0 to 15 of one hexadecimal digit of either case, or -1 for any other character.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%41" becomes "A"; an escape cut short or with a non-hex digit, as "%4" or "%zz", is kept as
// written. Decoding comes before file_in splits the path, so "%2F" acts as a slash and "%2E%2E" as
// "..".
std::string percent_decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The file a decoded path names in `folder`: ".." never climbs out of it.
std::string file_in(const std::string& folder, const std::string& path)
{
    // Splits on '/', drops empty and "." words, and lets ".." remove the word before it or nothing
    // at the top: "/a/../../b/" gives the words [b] and the file FOLDER/b/.
    std::vector<std::string> words;
    size_t start = 0;
    // Runs while start is at most the size so the word after the last slash is read too; with no
    // slash left, find returns npos and end becomes the size.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string word = path.substr(start, end - start);
        if (word == "..") {
            if (!words.empty())
                words.pop_back();
        } else if (!word.empty() && word != ".") {
            words.push_back(word);
        }
        start = end + 1;
    }
    std::string file = folder;
    for (const std::string& word : words)
        file += "/" + word;
    // The trailing slash is kept so that answer_to can tell an address meant as a folder from one
    // meant as a file.
    if (!path.empty() && path.back() == '/')
        file += "/";
    return file;
}

std::optional<std::string> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One deflate call with Z_FINISH into a buffer of deflateBound's size, which is room enough to
// finish in one call; any failure gives an empty string.
std::string gzipped(const std::string& bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, best_compression, Z_DEFLATED, gzip_window_bits, deflate_memory_level,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    // zlib's next_in is not const in its interface; deflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const bool whole = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // total_out is how many bytes deflate actually wrote into the larger buffer.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return whole ? out : std::string{};
}

// Headers in the order they came; a repeated name keeps every copy, and header() returns the
// first.
struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
};

std::optional<std::string> header(const Request& request, const std::string& lower_case_name)
{
    for (const auto& [name, value] : request.headers) {
        if (name == lower_case_name)
            return value;
    }
    return std::nullopt;
}

// The first line needs two spaces; what follows the second (the HTTP version) is ignored. Lines
// with no colon, the blank line ending the headers among them, are skipped.
std::optional<Request> parsed_request(const std::string& text)
{
    Request request;
    size_t line_end = text.find("\r\n");
    const std::string first = text.substr(0, line_end);
    const size_t space = first.find(' ');
    const size_t second_space = first.find(' ', space + 1);
    if (space == std::string::npos || second_space == std::string::npos)
        return std::nullopt;
    request.method = first.substr(0, space);
    request.target = first.substr(space + 1, second_space - space - 1);
    while (line_end != std::string::npos && line_end + 2 < text.size()) {
        const size_t start = line_end + 2;
        line_end = text.find("\r\n", start);
        const std::string line = text.substr(start, line_end - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The value is trimmed of spaces and tabs at both ends: "Accept-Encoding:  gzip \t" gives
        // "gzip", and "X:" gives "".
        const size_t value_start = line.find_first_not_of(" \t", colon + 1);
        const size_t value_end = line.find_last_not_of(" \t");
        request.headers.emplace_back(name, value_start == std::string::npos
                                               ? ""
                                               : line.substr(value_start, value_end - value_start + 1));
    }
    return request;
}

struct Answer {
    std::string status;  // "200 OK"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Every error closes the connection and shows its status in a small HTML page, with Content-Length
// giving that page's size.
Answer error_answer(const std::string& status)
{
    Answer answer{status, {{"Connection", "close"}, {"Content-Type", "text/html;charset=utf-8"}}, {}};
    answer.body = "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Error response</title></head>\n"
                  "<body><h1>Error response</h1><p>Error code: " +
                  status + "</p></body>\n</html>\n";
    answer.headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
    return answer;
}

// Checks run in order: method, folder redirect, missing file, stored .gz file, gzip on the fly,
// then If-Modified-Since. The query matters only to the redirect: "/game?x=1", where game is a
// folder, answers 301 with Location "/game/?x=1".
Answer answer_to(const FileServer& server, const Request& request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return error_answer("501 Unsupported method ('" + request.method + "')");
    const size_t path_end = request.target.find_first_of("?#");
    const std::string path = request.target.substr(0, path_end);
    std::string query;
    if (path_end != std::string::npos && request.target[path_end] == '?')
        query = request.target.substr(path_end + 1, request.target.find('#', path_end) - path_end - 1);
    std::string file = file_in(server.folder, percent_decoded(path));

    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        // A folder's address ends in a slash, so that its page's own links lead within it.
        if (path.empty() || path.back() != '/')
            return {"301 Moved Permanently",
                    {{"Location", path + "/" + (query.empty() ? "" : "?" + query)}, {"Content-Length", "0"}},
                    {}};
        // The address ended in a slash, so file_in already ended the file in one, and "/" gives
        // FOLDER/index.html.
        file += "index.html";
    }
    // An address ending in a slash that is no folder gets 404 here; this stat also leaves the
    // file's own times in status for Last-Modified and the 304 check.
    if (file.back() == '/' || stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return error_answer("404 File not found");
    const std::optional<std::string> bytes = file_bytes(file);
    if (!bytes)
        return error_answer("404 File not found");

    // With gz_files_marked, a file named like "game.wasm.gz" is sent as stored, typed by the name
    // without ".gz" (application/wasm) and marked gzip, with no Last-Modified and no 304.
    const bool marked_gz = server.encoding == FileServer::Encoding::gz_files_marked && file.size() > 3 &&
                           file.compare(file.size() - 3, 3, ".gz") == 0;
    if (marked_gz)
        return {"200 OK",
                {{"Content-Type", content_type(file.substr(0, file.size() - 3))},
                 {"Content-Encoding", "gzip"},
                 {"Content-Length", std::to_string(bytes->size())}},
                *bytes};
    const std::string type = content_type(file);
    // A plain substring search, so "gzip, deflate" matches and any q value is ignored.
    const bool accepts_gzip = header(request, "accept-encoding").value_or("").find("gzip") != std::string::npos;
    // Types starting "image/", svg+xml among them, are sent as they are. A gzipped answer returns
    // before the If-Modified-Since check, so it is always sent whole.
    if (server.encoding == FileServer::Encoding::gzip && accepts_gzip && type.rfind("image/", 0) != 0) {
        const std::string packed = gzipped(*bytes);
        return {"200 OK",
                {{"Content-Type", type},
                 {"Content-Encoding", "gzip"},
                 {"Content-Length", std::to_string(packed.size())},
                 {"Vary", "Accept-Encoding"}},
                packed};
    }
    const std::optional<std::string> since = header(request, "if-modified-since");
    // When If-None-Match is present the date is ignored, as HTTP asks; no ETag is ever sent, so
    // such a request gets the whole file. Dates compare in whole seconds: a file not changed after
    // the browser's date answers 304.
    if (since && !header(request, "if-none-match")) {
        const std::optional<time_t> browsers_copy = parsed_http_date(*since);
        if (browsers_copy && status.st_mtime <= *browsers_copy)
            return {"304 Not Modified", {}, {}};
    }
    return {"200 OK",
            {{"Content-type", type},
             {"Content-Length", std::to_string(bytes->size())},
             {"Last-Modified", http_date(status.st_mtime)}},
            *bytes};
}

// send may write only part, so it loops; MSG_NOSIGNAL turns a browser that closed its end into a
// failed send rather than a SIGPIPE that would end the whole test process. A send of 0 also counts
// as failure.
bool send_all(int connection, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The request's line and headers, or nothing once the browser gives up on
// the connection or the host stops.
std::optional<std::string> read_request(int connection, int stopped)
{
    std::string text;
    while (text.find("\r\n\r\n") == std::string::npos) {
        if (text.size() > longest_request)
            return std::nullopt;
        pollfd ready[2] = {{connection, POLLIN, 0}, {stopped, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // The stop pipe is checked before reading, so a stopping host ends the wait even when
        // request bytes are waiting.
        if (ready[1].revents != 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// One request per connection, answered as HTTP/1.0 and then closed. Cache-Control, when set, goes
// on every answer, errors and redirects too. HEAD answers and 304s send only the head, though a
// HEAD's Content-Length still gives the body's size.
void serve_connection(FileServer& server, int connection)
{
    if (const std::optional<std::string> text = read_request(connection, server.stop_pipe[0])) {
        const std::optional<Request> request = parsed_request(*text);
        const Answer answer = request ? answer_to(server, *request) : error_answer("400 Bad request syntax");
        std::string head = "HTTP/1.0 " + answer.status + "\r\nServer: " + server_name +
                           "\r\nDate: " + http_date(std::time(nullptr)) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        if (server.caching == FileServer::Caching::ten_minutes)
            head += "Cache-Control: max-age=" + std::to_string(ten_minutes_in_seconds) + "\r\n";
        head += "\r\n";
        const bool with_body = !(request && request->method == "HEAD") && answer.status.rfind("304", 0) != 0;
        if (send_all(connection, head) && with_body)
            send_all(connection, answer.body);
    }
    // Closed under the lock, so that the host's end never shuts a number
    // another connection has taken meanwhile.
    const std::lock_guard<std::mutex> held(server.connections_lock);
    server.open_connections.erase(connection);
    close(connection);
}

// Each connection gets a thread of its own, kept in server.connections until the destructor joins
// it, so the list grows by one per connection for the host's life.
void accept_connections(FileServer& server)
{
    for (;;) {
        pollfd ready[2] = {{server.listener, POLLIN, 0}, {server.stop_pipe[0], POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready[1].revents != 0)
            return;
        const int connection = accept4(server.listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // A browser that gave up on its connection first; any other
            // failure would come back at once, so the host stops taking
            // connections rather than spin, and the test sees its page fail.
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            return;
        }
        // Holding the lock while inserting and starting the thread means serve_connection, which
        // erases under the same lock, cannot remove the number before it is inserted.
        const std::lock_guard<std::mutex> held(server.connections_lock);
        server.open_connections.insert(connection);
        server.connections.emplace_back(serve_connection, std::ref(server), connection);
    }
}

}  // namespace

// On any failure, failure says why and no thread starts; the destructor then closes only the
// numbers that are not negative.
FileServer::FileServer(const std::string& served, Caching caching_said, Encoding encoding_done)
    : folder(served), caching(caching_said), encoding(encoding_done)
{
    if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
        failure = std::string("no pipe for the file server: ") + std::strerror(errno);
        return;
    }
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the zeroed address, so the kernel picks a free one, read back by
    // getsockname and kept in port for the tests' URLs.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, waiting_connections) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        failure = std::string("the file server could not listen on 127.0.0.1: ") + std::strerror(errno);
        return;
    }
    port = ntohs(address.sin_port);
    accepting = std::thread(accept_connections, std::ref(*this));
}

FileServer::~FileServer()
{
    // The byte stays unread, so every wait on the pipe wakes from now on.
    if (stop_pipe[1] >= 0)
        (void)!write(stop_pipe[1], "x", 1);
    // Joining the accepting thread first means no connection or thread is added after this point.
    if (accepting.joinable())
        accepting.join();
    {
        // A browser still sending or reading: its connection is cut.
        const std::lock_guard<std::mutex> held(connections_lock);
        for (const int connection : open_connections)
            shutdown(connection, SHUT_RDWR);
    }
    // Once every thread is joined, nothing polls the pipe or the listener, so they can be closed
    // last.
    for (std::thread& connection : connections)
        connection.join();
    for (const int fd : {listener, stop_pipe[0], stop_pipe[1]}) {
        if (fd >= 0)
            close(fd);
    }
}
