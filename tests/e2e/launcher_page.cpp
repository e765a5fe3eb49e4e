// What the kinds that play the page share: the page as the build made it,
// served to the test's browser, and what its console tells of the run.
#include "launcher_kind.h"

#include "browser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stdio.h>
#include <stdlib.h>

std::string page_unavailable(const std::string& game)
{
    return std::filesystem::exists(game + "/index.html")
               ? ""
               : "no page at '" + game + "/index.html': build it with scripts/build-web.sh";
}

Capabilities page_capabilities(std::vector<std::string> keys)
{
    Capabilities can;
    can.environment = false;
    can.close_request = false;
    can.keys = std::move(keys);
    return can;
}

namespace {

// Where a page's own pictures and service worker lie in its folder.
const std::string packed_pictures_name = "pictures.data.gz";
const std::string service_worker_name = "service-worker.js";

// FNV-1a, 64 bits: a name for a cache entry of one run, which begins empty.
constexpr uint64_t digest_basis = 14695981039346656037ull;
constexpr uint64_t digest_prime = 1099511628211ull;

void add_to_digest(uint64_t& digest, const std::string& bytes)
{
    for (const char c : bytes) {
        digest ^= static_cast<uint8_t>(c);
        digest *= digest_prime;
    }
    // Where one part ends, so that no two lists of parts run together.
    digest ^= bytes.size();
    digest *= digest_prime;
}

std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every plain file of `folder` but those named in `left_out`, by name, in
// bytewise order, with its bytes.
void add_folder_to_digest(uint64_t& digest, const std::string& folder, const std::vector<std::string>& left_out)
{
    std::vector<std::filesystem::path> files;
    std::error_code unreadable;  // a folder that is not there adds nothing
    for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(unreadable) && std::find(left_out.begin(), left_out.end(), name) == left_out.end())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        add_to_digest(digest, file.filename().string());
        add_to_digest(digest, file_bytes(file));
    }
}

std::string hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool copy_over(const std::string& from, const std::string& to)
{
    std::error_code failed;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed);
    return !failed;
}

}  // namespace

PageTools page_tools(const Settings& settings)
{
    const std::string pack = setting(settings, "pack_pictures");
    const std::string write_service_worker = setting(settings, "write_service_worker");
    const std::string cache = setting(settings, "pictures_cache");
    PageTools tools;
    // Most tests pack the same pictures into the same page, and both tools
    // give the same bytes for the same files: what they made for one test
    // is kept in `cache` for the next, under a digest of the tools, the
    // page's other files and the pictures. The build of the page empties
    // the cache. Both are steps of the page's start, and wait as long as a
    // start may.
    tools.pack_pictures = [pack, write_service_worker, cache](Session& session, const std::string& pictures_folder) {
        const std::string& page = session.page.folder;
        uint64_t digest = digest_basis;
        add_to_digest(digest, file_bytes(pack));
        add_to_digest(digest, file_bytes(write_service_worker));
        add_folder_to_digest(digest, page, {packed_pictures_name, service_worker_name});
        add_folder_to_digest(digest, pictures_folder + "/img", {});
        const std::string kept = cache + "/" + hex(digest);
        std::error_code failed;
        if (std::filesystem::exists(kept + "/" + service_worker_name, failed)) {
            if (copy_over(kept + "/" + packed_pictures_name, page + "/" + packed_pictures_name) &&
                copy_over(kept + "/" + service_worker_name, page + "/" + service_worker_name))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "cannot copy the page's pictures and service worker from " << kept;
        }
        ::testing::AssertionResult packed = run_command({pack, pictures_folder, page}, {}, start_up_deadline);
        if (!packed)
            return packed << "\n(packing the test's pictures for the page)";
        // The service worker names its cache after the files it keeps, as the build writes it.
        ::testing::AssertionResult written = run_command({write_service_worker, page}, {}, start_up_deadline);
        if (!written)
            return written << "\n(writing the page's service worker)";
        // Whole or not at all: a test beside this one that made the same
        // files meanwhile has kept the same bytes.
        std::filesystem::create_directories(cache, failed);
        std::string making = cache + "/.making.XXXXXX";
        if (!failed && mkdtemp(making.data()) != nullptr) {
            if (!copy_over(page + "/" + packed_pictures_name, making + "/" + packed_pictures_name) ||
                !copy_over(page + "/" + service_worker_name, making + "/" + service_worker_name) ||
                rename(making.c_str(), kept.c_str()) != 0)
                std::filesystem::remove_all(making, failed);
        }
        return ::testing::AssertionSuccess();
    };
    return tools;
}

::testing::AssertionResult serve_page(Session& session, const std::string& page, const PageTools& tools)
{
    session.page.folder = session.folder + "/page";
    std::filesystem::create_directories(session.page.folder);
    for (const auto& file : std::filesystem::directory_iterator(page)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("pictures.", 0) != 0 && name != "service-worker.js")
            std::filesystem::copy_file(file.path(), session.page.folder + "/" + name);
    }
    ::testing::AssertionResult packed = tools.pack_pictures(session, session.folder);
    if (!packed)
        return packed;
    if (session.page.change)
        session.page.change(session.page.folder);
    session.site.emplace(session.page.folder, session.page.caching, session.page.encoding);
    if (session.site->port <= 0)
        return ::testing::AssertionFailure() << session.site->failure;
    session.page.url = "http://127.0.0.1:" + std::to_string(session.site->port) + "/index.html";
    return ::testing::AssertionSuccess();
}

// What the page writes to its console when the game's run ends.
static const std::string run_ended = "The run ended with status ";
// The game's own line on standard error, as the page's console shows it.
static const std::string game_line_start = "mordavex: ";

std::optional<int> reported_exit(const std::vector<ConsoleMessage>& console)
{
    std::optional<int> status;
    for (const ConsoleMessage& message : console) {
        if (message.text.rfind(run_ended, 0) == 0)
            status = std::atoi(message.text.c_str() + run_ended.size());
    }
    return status;
}

std::string game_lines(const std::vector<ConsoleMessage>& console)
{
    std::string lines;
    for (const ConsoleMessage& message : console) {
        if (message.text.rfind(game_line_start, 0) == 0)
            lines += message.text + "\n";
    }
    return lines;
}
