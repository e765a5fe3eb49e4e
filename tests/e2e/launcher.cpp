// How each platform's build of the game is started and played: the table of
// launcher kinds, each a driver in its own file, and the launcher a
// platform file describes.
#include "launcher.h"

#include "launcher_kind.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Each kind's make, in its own file.
Launcher make_program_launcher(const Settings& settings);       // launcher_program.cpp
Launcher make_wine_launcher(const Settings& settings);          // launcher_wine.cpp
Launcher make_devtools_page_launcher(const Settings& settings);  // launcher_page_devtools.cpp
Launcher make_windowed_page_launcher(const Settings& settings);  // launcher_page_window.cpp

// make_launcher uses the first entry whose name equals the platform file's "kind" value; a kind
// not listed here leaves the launcher unavailable.
const std::vector<LauncherKind> launcher_kinds{
    {"program", make_program_launcher},
    {"wine", make_wine_launcher},
    {"page-devtools", make_devtools_page_launcher},
    {"page-window", make_windowed_page_launcher},
};

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Each line is split at its first '=', so a value may itself contain '='. Lines without '=' are
// skipped, a repeated key keeps its last value, and an unreadable file gives empty settings.
Settings read_platform_file(const std::string& path)
{
    Settings settings;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

}  // namespace

// An absent key reads as an empty string, the same as a key set to nothing.
std::string setting(const Settings& settings, const std::string& key)
{
    const auto found = settings.find(key);
    return found != settings.end() ? found->second : "";
}

// Splits on runs of whitespace, so "a  b" gives two words and blank text gives none.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

// Joins the names of the empty operations with spaces: both empty gives "start show". substr(1)
// drops the leading space.
std::string missing_operations(const GameDriver& driver)
{
    std::string missing;
    if (!driver.start)
        missing += " start";
    if (!driver.show)
        missing += " show";
    return missing.empty() ? "" : missing.substr(1);
}

// Name, game and needs_root are filled even for an unknown kind. The reason for being unavailable
// is chosen in order: unknown kind, then empty driver operations, then a missing game file.
// needs_root is set only by exactly "yes".
Launcher make_launcher(const Settings& settings)
{
    const std::string kind = setting(settings, "kind");
    const auto entry = std::find_if(launcher_kinds.begin(), launcher_kinds.end(),
                                    [&](const LauncherKind& k) { return kind == k.name; });
    Launcher launcher;
    if (entry != launcher_kinds.end())
        launcher = entry->make(settings);
    launcher.name = setting(settings, "name");
    launcher.game = setting(settings, "game");
    launcher.needs_root = setting(settings, "needs_root") == "yes";
    if (entry == launcher_kinds.end())
        launcher.unavailable = "no launcher kind named '" + kind + "' in the platform file";
    else if (const std::string missing = missing_operations(launcher.driver); !missing.empty())
        launcher.unavailable = "the '" + kind + "' kind's driver leaves empty: " + missing;
    else if (launcher.game.empty() || !std::filesystem::exists(launcher.game))
        launcher.unavailable = "no game to play at '" + launcher.game + "': build this platform first";
    return launcher;
}

Launcher launcher_from_environment()
{
    const std::string platform_file = variable("MORDAVEX_E2E_PLATFORM");
    Launcher launcher = make_launcher(read_platform_file(platform_file));
    // Checked after make_launcher, so a missing platform file's message replaces whatever reason
    // make_launcher gave.
    if (!std::filesystem::exists(platform_file))
        launcher.unavailable = "no platform file at '" + platform_file + "' (MORDAVEX_E2E_PLATFORM)";
    return launcher;
}

// Without a split function, the whole output goes in the first part and the second is empty.
SplitOutput split_output(const std::function<SplitOutput(const std::string&)>& split, const std::string& output)
{
    return split ? split(output) : SplitOutput{output, ""};
}

SplitOutput split_output(const Launcher& launcher, const std::string& output)
{
    return split_output(launcher.driver.split, output);
}
