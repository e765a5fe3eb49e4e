// The page tests' static host: a folder served over HTTP on 127.0.0.1 from
// threads of the test's own process, as the hosts players put the page on
// serve it.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Serves `folder` on a port it picks itself, as `python3 -m http.server`
// does (HTTP/1.0, one request a connection, Last-Modified and
// If-Modified-Since, nothing outside the folder); stopped when destroyed.
struct FileServer {
    // What the host tells browsers they may keep: nothing said (as
    // `python3 -m http.server`), or every file for ten minutes, as many
    // static hosts do.
    enum class Caching { unsaid, ten_minutes };
    // What the host does to the bytes: nothing, as `python3 -m http.server`;
    // gzips every file but images on the way, as most hosts do; or sends
    // each .gz file as stored, marked gzip-encoded, as hosts told to for
    // web games' builds do.
    enum class Encoding { none, gzip, gz_files_marked };

    int port = 0;
    std::string failure;  // why it serves nothing, when it does not

    std::string folder;
    Caching caching = Caching::unsaid;
    Encoding encoding = Encoding::none;
    int listener = -1;
    int stop_pipe[2] = {-1, -1};  // written once when the host stops: every wait wakes
    std::thread accepting;
    std::mutex connections_lock;
    std::vector<std::thread> connections;
    std::set<int> open_connections;

    explicit FileServer(const std::string& folder, Caching caching = Caching::unsaid,
                        Encoding encoding = Encoding::none);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;
};
