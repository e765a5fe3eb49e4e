// The `wine` kind: the Windows game under Wine, in a window of the test's X
// screen, and Wine as it runs Windows programs, for the installer's tests.
#include "launcher_kind.h"

#include "x_harness.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// What Wine says of itself whatever WINEDEBUG asks, beside a game's own
// output: its loader, its client library, its server, and any debug
// channel left on (a thread number, then the class).
const std::vector<std::string> wine_own_lines{"wine: ",         "wine client error:", "wineserver: ",
                                              "####:err:",      "####:fixme:",        "####:warn:",
                                              "####:trace:"};

// Copying a Wine prefix of some 700 MB, most of it in the page cache.
constexpr std::chrono::seconds prefix_copy_deadline{60};

// Waiting for a prefix's processes to end.
constexpr std::chrono::seconds prefix_wait_deadline{60};

// What a Wine driver keeps: Wine's settings, the prefix every game plays a
// copy of, the script that makes and ends prefixes, and the game.
struct WineData {
    Environment environment;
    std::string prefix_template;
    std::string make_prefix;
    std::string game;
};

bool starts_like(const std::string& line, const std::string& start)
{
    if (line.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i) {
        const bool matches = start[i] == '#' ? std::isxdigit(static_cast<unsigned char>(line[i])) != 0
                                             : line[i] == start[i];
        if (!matches)
            return false;
    }
    return true;
}

// The lines of `output` that start like one of `starts` are the platform's
// ('#' in a start stands for any hex digit); the rest are the game's.
SplitOutput split_by_line_starts(const std::vector<std::string>& starts, const std::string& output)
{
    SplitOutput split;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const bool platforms = std::any_of(starts.begin(), starts.end(),
                                           [&](const std::string& start) { return starts_like(line, start); });
        std::string& kept = platforms ? split.platform : split.game;
        kept += line;
        if (!lines.eof())
            kept += '\n';
    }
    return split;
}

// A Unix path as Wine's Z: drive names it.
std::string windows_path(const std::string& unix_path)
{
    std::string path = "Z:" + unix_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Wine 8 maps each process's shared user data at 0x7ffe0000, just above
// its loader, and recent kernels start a program's heap anywhere in the
// gigabyte above the program: now and then (2 game starts in 1,200 here) a
// Wine process finds its heap there and ends at once with status 1, with
// WINEDEBUG=-all without a word. With its addresses unrandomized (setarch
// -R, which every process Wine starts inherits) the heap lies clear of it.
std::vector<std::string> under_wine(const std::vector<std::string>& program_and_arguments)
{
    std::vector<std::string> command{"setarch", "-R", "wine"};
    command.insert(command.end(), program_and_arguments.begin(), program_and_arguments.end());
    return command;
}

// Through `cmd /c`, which waits for the program and exits with its exit
// code as Windows reports it. Started directly, the exit status is that of
// the program's Unix process, which Wine's server may still kill while a
// busy machine is slow to finish the program's exit.
std::vector<std::string> played(const std::string& program)
{
    return under_wine({"cmd", "/c", windows_path(program)});
}

}  // namespace

// The Windows exe under Wine. Settings:
//   wineprefix   the prefix made for the tests (see wine_prefix.sh), which
//                each game plays in a copy of, in its test's folder, so that
//                no game starts where an earlier one's server has just ended
//   make_prefix  the script that makes, copies and ends prefixes
//   installer    the game's installer; files: the download's files besides
//                its pictures; pictures: the picture files it installs;
//                menu_name: its Start Menu shortcut's; uninstall_key: its
//                installed-programs entry, under HKLM (for the installer's
//                tests, with Wine as this kind runs it: `WineFacilities`)
// Without a window manager Wine must draw its own frame, or keys are lost
// and closing blocks. Each game's server is ended after it, so nothing of
// Wine outlives its test.
Launcher make_wine_launcher(const Settings& settings)
{
    Launcher launcher;
    const auto data = std::make_shared<const WineData>(WineData{
        // As wine_prefix.sh runs Wine: no Mono or Gecko offered, no menu
        // entries in the user's home for an installer's shortcuts.
        {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}},
        setting(settings, "wineprefix"),
        setting(settings, "make_prefix"),
        setting(settings, "game"),
    });
    if (!std::filesystem::exists(data->prefix_template + "/system.reg"))
        launcher.unavailable =
            "no Wine prefix in '" + data->prefix_template + "' (made by the wine_prefix test fixture)";
    else if (!std::filesystem::exists(data->make_prefix))
        launcher.unavailable = "no prefix script at '" + data->make_prefix + "' in the platform file";

    WineFacilities wine;
    wine.installer = setting(settings, "installer");
    wine.files = words(setting(settings, "files"));
    wine.pictures = words(setting(settings, "pictures"));
    wine.menu_name = setting(settings, "menu_name");
    wine.uninstall_key = setting(settings, "uninstall_key");
    wine.command = under_wine;
    wine.play = played;
    wine.from_explorer = [data](const std::string& folder) {
        return under_wine({"start", "/wait", "/d", windows_path(folder), "/unix", data->game});
    };
    wine.new_prefix = [data](Session& session, const std::string& prefix, Environment& environment) {
        environment = session.environment;
        environment["WINEPREFIX"] = prefix;
        if (session.server)
            environment["DISPLAY"] = session.server->display_name;
        // Its server is ended after the test whichever step fails. A copy
        // of the tests' prefix is new to Windows as one Wine makes afresh,
        // without the ten seconds of CPU that making one costs.
        session.after_game.push_back({data->make_prefix, "end", prefix});
        return run_command({data->make_prefix, "copy", data->prefix_template, prefix}, {}, prefix_copy_deadline);
    };
    wine.wait_for_prefix = [](const Environment& environment) {
        return run_command({"wineserver", "-w"}, environment, prefix_wait_deadline);
    };
    launcher.offers.wine = wine;

    launcher.driver.split = [](const std::string& output) { return split_by_line_starts(wine_own_lines, output); };
    launcher.driver.ready = [data](Session& session) {
        const std::string prefix = session.folder + "/wine-prefix";
        session.environment = data->environment;
        session.environment["WINEPREFIX"] = prefix;
        session.after_game.push_back({data->make_prefix, "end", prefix});
        ::testing::AssertionResult copied =
            run_command({data->make_prefix, "copy", data->prefix_template, prefix}, {}, prefix_copy_deadline);
        if (!copied)
            return copied;
        // The Windows game's SDL is classic SDL 1.2.
        return start_x_server(session, desktop_screen_width, desktop_screen_height, OpenGL::left_out);
    };
    const Capabilities can = launcher.can;
    const auto split = launcher.driver.split;
    launcher.driver.start = [data, can, split](Session& session, const Environment& given, GameView& view) {
        start_on_x(session, played(data->game), given);
        fill_window_view(session, view, can, {}, split);
        return ::testing::AssertionSuccess();
    };
    launcher.driver.show = [](Session& session, GameView& view) { return find_window_and_game(session, view, false); };
    return launcher;
}
