// What the kinds that play the page share: the page as the build made it,
// served to the test's browser, and what its console tells of the run.
#include "launcher_kind.h"

#include "browser.h"

#include <cstdlib>
#include <filesystem>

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

PageTools page_tools(const Settings& settings)
{
    const std::string pack = setting(settings, "pack_pictures");
    const std::string write_service_worker = setting(settings, "write_service_worker");
    PageTools tools;
    // Both are steps of the page's start, and wait as long as a start may.
    tools.pack_pictures = [pack, write_service_worker](Session& session, const std::string& pictures_folder) {
        ::testing::AssertionResult packed =
            run_command({pack, pictures_folder, session.page.folder}, {}, start_up_deadline);
        if (!packed)
            return packed << "\n(packing the test's pictures for the page)";
        // The service worker names its cache after the files it keeps, as the build writes it.
        ::testing::AssertionResult written =
            run_command({write_service_worker, session.page.folder}, {}, start_up_deadline);
        if (!written)
            return written << "\n(writing the page's service worker)";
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
