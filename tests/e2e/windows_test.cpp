// What only the Windows build shows, under Wine: a start-up error in a
// message box when nobody reads stderr, and the installer, from a silent
// install through playing the installed game to a silent uninstall.
#include "played_game.h"
#include "scene.h"
#include "shipped_frame.h"
#include "shortcut.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/personality.h>

namespace {

// Well inside the test's CTest TIMEOUT, with all the other waits.
constexpr std::chrono::seconds installer_deadline{60};

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Windows game and its installer; a launcher without them skips.
class WindowsGame : public PlayedGame {
protected:
    std::string lacks() const override { return launcher.offers.wine ? "" : "plays no Windows game"; }
};

// A folder as Windows names it (C:\\...), where it is in the prefix.
std::string in_prefix(const std::string& prefix, const std::string& windows_folder)
{
    std::string path = windows_folder.substr(windows_folder.find(':') + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    return prefix + "/drive_c" + path;
}

TEST_F(WindowsGame, StartUpErrorShowsInAMessageBoxWhenNobodyReadsStderr)
{
    std::filesystem::remove(folder.path + "/" + arm_path);
    // `start` runs the game as Explorer would, with no standard handles;
    // Wine's message-box trace tells the box's text.
    const std::vector<std::string> as_from_explorer = launcher.offers.wine->from_explorer(folder.path);
    Environment environment = session.environment;
    environment["DISPLAY"] = server->display_name;
    environment["WINEDEBUG"] = "-all,trace+msgbox";
    game.emplace(as_from_explorer, environment, folder.path);

    GameWindow box;
    // Wine's start, then the game's, up to its first words.
    ASSERT_TRUE(wait_until([&] { return game->output().find("trace:msgbox") != std::string::npos; },
                           start_up_deadline))
        << "no message box within " << seconds_text(start_up_deadline) << ": " << game->report();
    EXPECT_NE(game->output().find("L\"mordavex: cannot load " + std::string(arm_path) + ": "), std::string::npos) << game->output();
    ASSERT_TRUE(find_game_window(server->display, *game, box));

    // The box is the active window: Return presses its OK.
    ExitResult result;
    ASSERT_TRUE(wait_until([&] {
        EXPECT_TRUE(box.tap("Return"));
        result = game->wait_for_exit(std::chrono::milliseconds(500));
        return result.exited;
    })) << "the box did not go: " << game->report();
    EXPECT_EQ(result.status, 1);
}

// The processes of process group `group`, by pid, each with its command line.
std::map<pid_t, std::string> processes_in_group(pid_t group)
{
    std::map<pid_t, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid pgrp ...": the command may hold spaces.
        const std::string stat = file_text(entry.path().string() + "/stat");
        std::istringstream after_command(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        pid_t its_group = 0;
        if (!(after_command >> state >> parent >> its_group) || its_group != group)
            continue;
        std::string command_line = file_text(entry.path().string() + "/cmdline");
        std::replace(command_line.begin(), command_line.end(), '\0', ' ');
        command_line.erase(command_line.find_last_not_of(' ') + 1);
        found[std::stoi(name)] = command_line;
    }
    return found;
}

// Wine maps each process's shared data at a fixed address, which a
// randomly placed heap sometimes covers, and that process ends at once:
// every process of a game started as the tests start it has its addresses
// unrandomized, the game's own among them.
TEST_F(WindowsGame, EveryWineProcessOfTheGameHasItsAddressesUnrandomized)
{
    ASSERT_TRUE(start_game());
    const std::map<pid_t, std::string> processes = processes_in_group(game->pid);
    ASSERT_TRUE(processes.count(game->pid)) << "the launched process is not in its own group: " << game->report();
    bool the_games_own = false;
    for (const auto& [pid, command_line] : processes) {
        the_games_own = the_games_own || command_line.find("mordavex.exe") != std::string::npos;
        const std::string personality = file_text("/proc/" + std::to_string(pid) + "/personality");
        if (personality.empty())
            continue;  // it ended since the group was listed
        const unsigned long flags = std::stoul(personality, nullptr, 16);
        EXPECT_NE(flags & ADDR_NO_RANDOMIZE, 0u) << pid << " (" << command_line << ") runs with randomized addresses";
    }
    EXPECT_TRUE(the_games_own) << "no process of the group runs mordavex.exe; it holds " << processes.size();
}

// The folder Windows' list of installed programs names for the entry
// under HKLM\`key`; empty when it names none.
std::string install_location(const WineFacilities& windows, const Environment& wine, const std::string& key)
{
    ChildProcess query(windows.command({"reg", "query", "HKLM\\" + key, "/v", "InstallLocation"}), wine, "/");
    if (!query.wait_for_exit(installer_deadline).exited)
        return "";
    // "    InstallLocation    REG_SZ    C:\Program Files\Name"
    const std::string output = query.output();
    const std::string type = "REG_SZ";
    const size_t at = output.find(type);
    if (at == std::string::npos)
        return "";
    const size_t start = output.find_first_not_of(" \t", at + type.size());
    const size_t end = output.find_first_of("\r\n", start);
    return start == std::string::npos ? "" : output.substr(start, end - start);
}

// Where the installer is told to install: nowhere, so its own default,
// whose name has a space; or a folder the player chose.
struct InstallCase {
    const char* name;
    const char* folder;  // as Windows names it; empty: the installer's default
};

void PrintTo(const InstallCase& c, std::ostream* out) { *out << c.name; }

class Installer : public WindowsGame, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(Installer, InstallsPlaysAndUninstallsSilently)
{
    const WineFacilities& windows = *launcher.offers.wine;
    ASSERT_TRUE(std::filesystem::exists(windows.installer)) << "no installer at '" << windows.installer << "'";

    // A prefix of its own, as a new Windows user's.
    Environment wine;
    ASSERT_TRUE(windows.new_prefix(session, folder.path + "/prefix", wine));
    const std::string drive_c = wine["WINEPREFIX"] + "/drive_c";
    const std::string shortcut =
        drive_c + "/ProgramData/Microsoft/Windows/Start Menu/Programs/" + windows.menu_name + ".lnk";
    const std::vector<std::string> uninstall_entry = windows.command({"reg", "query", "HKLM\\" + windows.uninstall_key});

    std::vector<std::string> install = windows.command({windows.installer, "/S"});
    // /D= must come last, unquoted whatever it holds.
    if (*GetParam().folder != '\0')
        install.push_back(std::string("/D=") + GetParam().folder);
    ASSERT_TRUE(run_command(install, wine, installer_deadline));
    // Where it installed, as Windows' list of installed programs tells it.
    const std::string windows_folder = install_location(windows, wine, windows.uninstall_key);
    ASSERT_FALSE(windows_folder.empty()) << "no InstallLocation among the installed programs";
    if (*GetParam().folder != '\0')
        EXPECT_EQ(windows_folder, GetParam().folder);
    else
        EXPECT_EQ(windows_folder.rfind("C:\\Program Files\\", 0), 0u) << windows_folder;
    const std::string installed = in_prefix(wine["WINEPREFIX"], windows_folder);
    // The downloads' files, the uninstaller, and the pictures in img/.
    std::vector<std::string> files{"uninstall.exe"};
    files.insert(files.end(), windows.files.begin(), windows.files.end());
    ASSERT_GE(files.size(), 3u) << "the platform file names the game and SDL.dll";
    for (const std::string& picture : windows.pictures)
        files.push_back("img/" + picture);
    ASSERT_EQ(windows.pictures.size(), std::size(picture_paths)) << "the platform file names every picture";
    for (const std::string& file : files)
        EXPECT_TRUE(std::filesystem::exists(installed + "/" + file)) << installed << "/" << file;
    ASSERT_TRUE(std::filesystem::exists(shortcut));
    EXPECT_EQ(shortcut_working_folder(file_text(shortcut)), windows_folder);
    EXPECT_TRUE(run_command(uninstall_entry, wine)) << "no entry among the installed programs";

    // The installed game, started in the shortcut's working folder.
    {
        ChildProcess played(windows.play(installed + "/mordavex.exe"), wine, installed);
        GameWindow played_window;
        ASSERT_TRUE(find_game_window(server->display, played, played_window));
        // The arm must stay clear of the head: the pointer near the middle.
        played_window.move_pointer(game_centre_x, game_centre_y);
        const KnownRegion region = head_over_background(installed);
        ASSERT_GT(region.picture.width, 0);
        EXPECT_TRUE(wait_until(
            [&] { return find_known_region(played_window.window_screenshot(), region).has_value(); },
            start_up_deadline))
            << "no first frame of the installed pictures within " << seconds_text(start_up_deadline);
        EXPECT_TRUE(played_window.tap("Escape"));
        const ExitResult result = played.wait_for_exit();
        EXPECT_TRUE(result.exited) << played.report();
        EXPECT_EQ(result.status, 0);
        const SplitOutput said = split_output(launcher, played.output());
        EXPECT_EQ(said.game, "") << said.platform;
        if (!said.platform.empty())
            std::printf("wine said, beside the installed game:\n%s\n", said.platform.c_str());
    }

    // Uninstalled later, as a player would: once every process of the
    // session has ended. The uninstaller copies itself away and returns at
    // once, so wait again for the prefix's every process to end.
    ASSERT_TRUE(windows.wait_for_prefix(wine));
    ASSERT_TRUE(run_command(windows.command({installed + "/uninstall.exe", "/S"}), wine, installer_deadline));
    ASSERT_TRUE(windows.wait_for_prefix(wine));
    std::string left;
    if (std::filesystem::exists(installed)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(installed))
            left += " " + entry.path().string();
    }
    EXPECT_FALSE(std::filesystem::exists(installed)) << "left behind:" << left;
    EXPECT_FALSE(std::filesystem::exists(shortcut));
    EXPECT_FALSE(run_command(uninstall_entry, wine)) << "still listed among the installed programs";
}

INSTANTIATE_TEST_SUITE_P(Windows, Installer,
                         ::testing::Values(InstallCase{"IntoItsDefaultFolder", ""},
                                           InstallCase{"IntoAFolderThePlayerChose", "C:\\Games\\Mordavex"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
