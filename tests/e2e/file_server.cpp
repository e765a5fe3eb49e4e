// The tests' static host: serves a folder on 127.0.0.1, as a plain static host does (no Cache-Control, no compression), or as the hosts a page meets.
//
// Usage: file_server FOLDER [--port PORT] [--max-age SECONDS] [--gzip | --gz-encoded]
//   --port        the port to listen on; 0, the default, lets the system pick
//   --max-age     as a host that lets browsers keep every file that long
//   --gzip        as most hosts do: every file but images gzipped for a
//                 browser that accepts it
//   --gz-encoded  as hosts told to for web games' builds: each .gz file sent
//                 as stored, marked as gzip-encoded (so the browser unpacks
//                 it) and typed as what it unpacks to
// Its first line says where it listens: "Serving HTTP on 127.0.0.1 port N".
// Every page test starts one, so it is a program of its own that starts at
// once, rather than a script whose interpreter takes a tenth of a second.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ServerOptions {
    std::string folder;
    int port = 0;
    std::optional<long> max_age;
    bool compress = false;
    bool gz_encoded = false;
};

constexpr int usage_status = 2;
constexpr int listen_backlog = 64;
constexpr size_t longest_request = 64 * 1024;  // a request's line and headers; a browser's are a few hundred bytes
constexpr int gzip_window_bits = 15 + 16;      // zlib's largest window, in a gzip wrapper
constexpr int zlib_memory_level = 8;
const char* const not_found_page = "<!DOCTYPE HTML><html><body><h1>404 File not found</h1></body></html>\n";

// Types by name ending, as browsers need them; anything else is bytes.
// A .gz file is bytes too: what it unpacks to is not a type of its own.
struct FileType {
    const char* extension;
    const char* type;
};
const FileType file_types[] = {
    {".html", "text/html"},         {".htm", "text/html"},
    {".js", "text/javascript"},     {".mjs", "text/javascript"},
    {".css", "text/css"},           {".json", "application/json"},
    {".wasm", "application/wasm"},  {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},          {".bmp", "image/bmp"},
    {".ico", "image/vnd.microsoft.icon"}, {".svg", "image/svg+xml"},
    {".txt", "text/plain"},
};

std::string type_of(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension = path.substr(dot);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const FileType& known : file_types) {
            if (extension == known.extension)
                return known.type;
        }
    }
    return "application/octet-stream";
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percent_decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The file a URL path names inside the folder: its query and fragment
// dropped, decoded, and every empty, "." or ".." part left out, so that no
// path leads outside the folder. A trailing slash stays.
std::string path_in_folder(const std::string& folder, const std::string& url_path)
{
    std::string path = url_path.substr(0, url_path.find_first_of("?#"));
    const bool trailing_slash = !path.empty() && path.back() == '/';
    path = percent_decoded(path);
    std::string inside = folder;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos)
            inside += "/" + part;
        start = end + 1;
    }
    return trailing_slash ? inside + "/" : inside;
}

std::string http_date(time_t when)
{
    char text[64];
    struct tm utc;
    gmtime_r(&when, &utc);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// A date as HTTP writes it; nothing for one that is not.
std::optional<time_t> parsed_http_date(const std::string& text)
{
    struct tm utc {};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    if (end == nullptr)
        return std::nullopt;
    return timegm(&utc);
}

std::optional<std::string> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> gzipped(const std::string& bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip_window_bits, zlib_memory_level,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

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

struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
};

std::string header(const Request& request, const std::string& lower_case_name)
{
    for (const auto& [name, value] : request.headers) {
        if (name == lower_case_name)
            return value;
    }
    return {};
}

// The request's line and headers, up to the empty line; nothing for a
// connection that closed first or sent more than a request holds.
std::optional<Request> read_request(int connection)
{
    std::string text;
    char buffer[4096];
    while (text.find("\r\n\r\n") == std::string::npos) {
        if (text.size() > longest_request)
            return std::nullopt;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        text.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    size_t line_end = text.find("\r\n");
    const std::string request_line = text.substr(0, line_end);
    const size_t first_space = request_line.find(' ');
    const size_t second_space = request_line.find(' ', first_space + 1);
    if (first_space == std::string::npos || second_space == std::string::npos)
        return std::nullopt;
    request.method = request_line.substr(0, first_space);
    request.path = request_line.substr(first_space + 1, second_space - first_space - 1);
    size_t start = line_end + 2;
    while ((line_end = text.find("\r\n", start)) != std::string::npos && line_end > start) {
        const std::string line = text.substr(start, line_end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const size_t value_start = line.find_first_not_of(" \t", colon + 1);
            request.headers.emplace_back(name, value_start == std::string::npos ? "" : line.substr(value_start));
        }
        start = line_end + 2;
    }
    return request;
}

std::string status_line(int status, const char* reason)
{
    return "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\nServer: mordavex-tests\r\nDate: " +
           http_date(std::time(nullptr)) + "\r\n";
}

void answer(int connection, const ServerOptions& options)
{
    const std::optional<Request> request = read_request(connection);
    if (!request)
        return;
    const bool head = request->method == "HEAD";
    if (!head && request->method != "GET") {
        send_all(connection, status_line(501, "Unsupported method") + "Connection: close\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    std::string path = path_in_folder(options.folder, request->path);
    std::string cache_control;
    if (options.max_age)
        cache_control = "Cache-Control: max-age=" + std::to_string(*options.max_age) + "\r\n";

    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        if (path.back() != '/') {
            // As a static host does: the folder's own address ends with a slash.
            const size_t query = std::min(request->path.find_first_of("?#"), request->path.size());
            const std::string url = request->path.substr(0, query) + "/" + request->path.substr(query);
            send_all(connection, status_line(301, "Moved Permanently") + "Location: " + url + "\r\n" +
                                     cache_control + "Content-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        path += "index.html";
    }
    std::optional<std::string> body;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        body = file_bytes(path);
    if (!body) {
        const std::string page = head ? "" : not_found_page;
        send_all(connection, status_line(404, "File not found") + "Content-Type: text/html;charset=utf-8\r\n" +
                                 "Content-Length: " + std::to_string(std::strlen(not_found_page)) +
                                 "\r\nConnection: close\r\n" + cache_control + "\r\n" + page);
        return;
    }

    std::string headers;
    const std::string gz = ".gz";
    const bool stored_gz = path.size() > gz.size() && path.compare(path.size() - gz.size(), gz.size(), gz) == 0;
    if (options.gz_encoded && stored_gz) {
        headers = "Content-Type: " + type_of(path.substr(0, path.size() - gz.size())) +
                  "\r\nContent-Encoding: gzip\r\n";
    } else if (options.compress && header(*request, "accept-encoding").find("gzip") != std::string::npos &&
               type_of(path).rfind("image/", 0) != 0) {
        body = gzipped(*body);
        if (!body) {
            send_all(connection, status_line(500, "Internal Server Error") + "Content-Length: 0\r\n\r\n");
            return;
        }
        headers = "Content-Type: " + type_of(path) + "\r\nContent-Encoding: gzip\r\nVary: Accept-Encoding\r\n";
    } else {
        // As is, with its date, which a browser may ask about again.
        const std::optional<time_t> asked = parsed_http_date(header(*request, "if-modified-since"));
        if (asked && status.st_mtime <= *asked) {
            send_all(connection, status_line(304, "Not Modified") + cache_control + "\r\n");
            return;
        }
        headers = "Content-Type: " + type_of(path) + "\r\nLast-Modified: " + http_date(status.st_mtime) + "\r\n";
    }
    send_all(connection, status_line(200, "OK") + headers + "Content-Length: " + std::to_string(body->size()) +
                             "\r\n" + cache_control + "\r\n" + (head ? std::string() : *body));
}

void serve_connection(int connection, const ServerOptions& options)
{
    answer(connection, options);
    shutdown(connection, SHUT_WR);
    close(connection);
}

std::optional<ServerOptions> parsed_options(int argc, char** argv)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool has_value = i + 1 < argc;
        char* end = nullptr;
        if (word == "--port" && has_value) {
            options.port = static_cast<int>(std::strtol(argv[++i], &end, 10));
        } else if (word == "--max-age" && has_value) {
            options.max_age = std::strtol(argv[++i], &end, 10);
        } else if (word == "--gzip") {
            options.compress = true;
        } else if (word == "--gz-encoded") {
            options.gz_encoded = true;
        } else if (word.rfind("--", 0) != 0 && options.folder.empty()) {
            options.folder = word;
            continue;
        } else {
            return std::nullopt;
        }
        if (end != nullptr && *end != '\0')
            return std::nullopt;
    }
    if (options.folder.empty() || options.port < 0 || (options.compress && options.gz_encoded))
        return std::nullopt;
    while (options.folder.size() > 1 && options.folder.back() == '/')
        options.folder.pop_back();
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<ServerOptions> options = parsed_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: file_server FOLDER [--port PORT] [--max-age SECONDS] [--gzip | --gz-encoded]\n");
        return usage_status;
    }
    struct stat folder {};
    if (stat(options->folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        std::fprintf(stderr, "file_server: no folder at '%s'\n", options->folder.c_str());
        return 1;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(options->port));
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, listen_backlog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "file_server: cannot listen on 127.0.0.1 port %d: %s\n", options->port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("Serving HTTP on 127.0.0.1 port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            std::fprintf(stderr, "file_server: cannot accept a connection: %s\n", std::strerror(errno));
            return 1;
        }
        // A browser opens several connections at once, each served beside the others.
        std::thread(serve_connection, connection, *options).detach();
    }
}
