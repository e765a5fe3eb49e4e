// The `page-window` kind: the page in a browser's window on the test's X
// screen (Firefox, WebKit), and how each browser writes the page's console
// among its own lines.
#include "launcher_kind.h"

#include "x_harness.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// Firefox writes its own modules' console lines with the module's name
// first ("services.settings: …"); a page's come as their values ("\"text\"").
const std::regex firefox_console_line(R"(^console\.(\w+): (.*)$)");
const std::regex firefox_own_module(R"(^[A-Za-z][\w.-]*:( |$))");
const std::regex error_name(R"(^\w*Error: )");
const std::regex firefox_uncaught(R"(^JavaScript error: (https?://[^,]*), line \d+: (.*)$)");
// WebKit names where a message came from, unless the page's console API
// wrote it: "CONSOLE JS ERROR" for an uncaught exception, "CONSOLE NETWORK
// ERROR" for a failed load.
const std::regex webkit_console_line(
    R"(^\S*:\d+:\d+: CONSOLE (?:(XML|JS|NETWORK|STORAGE|APPCACHE|RENDERING|CSS|SECURITY|CONTENTBLOCKER|MEDIA|)"
    R"(MEDIASOURCE|WEBRTC|ITP|PRIVATECLICKMEASUREMENT|PAYMENTREQUEST|OTHER) )?(LOG|WARN|WARNING|ERROR|DEBUG|INFO) (.*)$)");

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A console value as Firefox quotes a string: the text within.
std::string unquoted(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::vector<ConsoleMessage> firefox_console(const std::string& output)
{
    std::vector<ConsoleMessage> messages;
    std::istringstream lines(output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, firefox_uncaught)) {
            messages.push_back({"error", "uncaught: " + match[2].str() + " (" + match[1].str() + ")"});
        } else if (std::regex_match(line, match, firefox_console_line)) {
            const std::string text = match[2];
            if (std::regex_search(text, firefox_own_module) && !std::regex_search(text, error_name))
                continue;
            messages.push_back({match[1], unquoted(text)});
        }
    }
    return messages;
}

std::vector<ConsoleMessage> webkit_console(const std::string& output)
{
    std::vector<ConsoleMessage> messages;
    std::istringstream lines(output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, webkit_console_line)) {
            const std::string source = match[1];
            const std::string level = match[2] == "WARNING" ? "warn" : lower(match[2]);
            messages.push_back({level, source.empty() ? match[3].str() : lower(source) + ": " + match[3].str()});
        }
    }
    return messages;
}

}  // namespace

// Firefox: `console.warn: "text"`, `JavaScript error: URL, line N: text`.
// WebKit: `URL:LINE:COLUMN: CONSOLE WARN text`, `… CONSOLE JS ERROR text`.
const std::vector<ConsoleFormat> console_formats{
    {"firefox", firefox_console},
    {"webkit", webkit_console},
};

namespace {

std::vector<ConsoleMessage> no_console(const std::string&)
{
    return {};
}

std::vector<std::string> joined(std::vector<std::string> command, const std::vector<std::string>& arguments)
{
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// A browser in a window on the test's X server, where the player's hands
// and eyes reach the page as they reach a program's window. The window
// fills a screen 640 CSS pixels wide, where the page shows the room, and so
// the canvas, at 1:1 above its controls.
constexpr int page_screen_width = 640;
constexpr int page_screen_height = 768;

// What a windowed page's driver keeps.
struct PageWindowData {
    std::string page;  // the built page's folder
    PageTools tools;
    Capabilities can;
    std::vector<std::string> command;  // the browser and its arguments, before the URL
    Environment environment;
    std::string title_suffix;
    std::string profile_file;
    std::string profile_from;
    std::string profile_template;
    std::vector<ConsoleMessage> (*read_console)(const std::string& output) = nullptr;
};

}  // namespace

// The page in a browser's window. Settings:
//   browser            the browser's program; browser_arguments: its command line before the URL
//   browser_environment  NAME=VALUE words given to it besides
//   console            how it writes the page's console (a name in `console_formats`)
//   title_suffix       what it adds to the page's title in its window's
//   profile_file, profile_from  a file it wants in the test's folder before
//                      it starts, by path under that folder, and where its
//                      contents are
//   profile_template   a profile it has started in before, which the
//                      folder holding profile_file starts as a copy of
// A browser's window is found by its title's start and is made to fill the
// screen; a click gives the page the keyboard.
Launcher make_windowed_page_launcher(const Settings& settings)
{
    Launcher launcher;
    // Any key reaches the page through XTEST.
    launcher.can = page_capabilities({});
    launcher.driver.platform_output_is_chatter = true;
    launcher.offers.page = page_tools(settings);

    PageWindowData data;
    data.page = setting(settings, "game");
    data.tools = *launcher.offers.page;
    data.can = launcher.can;
    const std::string browser = setting(settings, "browser");
    data.command = words(setting(settings, "browser_arguments"));
    data.command.insert(data.command.begin(), browser);
    for (const std::string& word : words(setting(settings, "browser_environment"))) {
        const auto equals = word.find('=');
        data.environment[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    data.title_suffix = setting(settings, "title_suffix");
    data.profile_file = setting(settings, "profile_file");
    data.profile_from = setting(settings, "profile_from");
    data.profile_template = setting(settings, "profile_template");
    const std::string console = setting(settings, "console");
    const auto format = std::find_if(console_formats.begin(), console_formats.end(),
                                     [&](const ConsoleFormat& f) { return console == f.name; });
    data.read_console = format != console_formats.end() ? format->read : no_console;

    launcher.unavailable = page_unavailable(data.page);
    if (browser.empty() || !std::filesystem::exists(browser))
        launcher.unavailable = "no browser at '" + browser + "' (scripts/install-deps.sh test installs it)";
    if (format == console_formats.end())
        launcher.unavailable = "no console format named '" + console + "' in the platform file";
    if (!data.profile_file.empty() && !std::filesystem::exists(data.profile_from))
        launcher.unavailable = "no profile file at '" + data.profile_from + "' (profile_from in the platform file)";
    if (!data.profile_template.empty() && !std::filesystem::is_directory(data.profile_template))
        launcher.unavailable = "no profile to start from at '" + data.profile_template +
                               "': its fixture makes it; run the test through ctest";

    const auto hidden = std::make_shared<const PageWindowData>(std::move(data));
    // The game's lines are the page's console lines that it wrote itself;
    // the platform's, what the browser wrote besides the page's console.
    launcher.driver.split = [hidden](const std::string& output) {
        SplitOutput split;
        split.game = game_lines(hidden->read_console(output));
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (hidden->read_console(line).empty())
                split.platform += line + "\n";
        }
        return split;
    };
    // The browser keeps its settings and caches in folders of the test's own.
    launcher.driver.ready = [hidden](Session& session) {
        if (!hidden->profile_file.empty()) {
            const std::filesystem::path file = session.folder + "/" + hidden->profile_file;
            std::filesystem::create_directories(file.parent_path());
            std::error_code failed;
            if (!hidden->profile_template.empty())
                std::filesystem::copy(hidden->profile_template, file.parent_path(),
                                      std::filesystem::copy_options::recursive, failed);
            if (failed)
                return ::testing::AssertionFailure() << "cannot copy the profile " << hidden->profile_template
                                                     << " to start from: " << failed.message();
            std::filesystem::copy_file(hidden->profile_from, file, std::filesystem::copy_options::overwrite_existing);
        }
        const std::string home = session.folder + "/home";
        for (const char* sub : {"", "/.config", "/.cache", "/.local/share"})
            std::filesystem::create_directories(home + sub);
        session.environment = hidden->environment;
        session.environment["HOME"] = home;
        session.environment["XDG_CONFIG_HOME"] = home + "/.config";
        session.environment["XDG_CACHE_HOME"] = home + "/.cache";
        session.environment["XDG_DATA_HOME"] = home + "/.local/share";
        return start_x_server(session, page_screen_width, page_screen_height, OpenGL::offered);
    };
    const auto split = launcher.driver.split;
    launcher.driver.start = [hidden, split](Session& session, const Environment& given, GameView& view) {
        ::testing::AssertionResult served = serve_page(session, hidden->page, hidden->tools);
        if (!served)
            return served;
        start_on_x(session, joined(hidden->command, {session.page.url}), given);
        WindowReports reports;
        reports.title_of = [hidden](std::string title) {
            const std::string& suffix = hidden->title_suffix;
            if (!suffix.empty() && title.size() >= suffix.size() &&
                title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
                title.erase(title.size() - suffix.size());
            return title;
        };
        reports.exit_of = [hidden](const std::string& output) {
            return reported_exit(hidden->read_console(output));
        };
        fill_window_view(session, view, hidden->can, reports, split);
        return ::testing::AssertionSuccess();
    };
    // A click on the room gives the page the keyboard, as a player's first click does.
    launcher.driver.show = [](Session& session, GameView& view) {
        ::testing::AssertionResult found = find_window_and_game(session, view, true);
        if (found)
            session.window.click(game_centre_x, game_centre_y);
        return found;
    };
    launcher.driver.console = [hidden](Session& session) {
        return session.process ? hidden->read_console(session.process->output()) : std::vector<ConsoleMessage>{};
    };
    return launcher;
}
