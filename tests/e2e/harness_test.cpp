// The harness itself: a failing step says what it ran, how that ended and
// what it wrote; every wait ends at its deadline; nothing a test started
// outlives it; Wine's own lines are told from the game's.
#include "browser.h"
#include "launcher.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Gone, or a zombie that nobody has reaped yet: either way not running.
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    return !(stat >> pid_field >> name >> state) || state == "Z";
}

TEST(RunCommand, AFailureSaysHowTheCommandEndedAndWhatItWrote)
{
    const ::testing::AssertionResult ran = run_command({"sh", "-c", "echo to stdout; echo to stderr >&2; exit 3"});
    ASSERT_FALSE(ran);
    const std::string said = ran.message();
    EXPECT_NE(said.find("exited with status 3"), std::string::npos) << said;
    EXPECT_NE(said.find("to stdout"), std::string::npos) << said;
    EXPECT_NE(said.find("to stderr"), std::string::npos) << said;
}

TEST(RunCommand, ACommandThatCannotRunSaysSo)
{
    const ::testing::AssertionResult ran = run_command({"no-such-program-anywhere"});
    ASSERT_FALSE(ran);
    EXPECT_NE(std::string(ran.message()).find("cannot run no-such-program-anywhere"), std::string::npos)
        << ran.message();
}

// A child with nowhere to keep its output never starts, and says why: not
// "was still running".
TEST(RunCommand, ACommandThatCouldNotBeStartedSaysWhy)
{
    const char* kept = std::getenv("TMPDIR");
    const std::string before = kept ? kept : "";
    setenv("TMPDIR", "/no-such-folder-for-output", 1);
    const ::testing::AssertionResult ran = run_command({"true"});
    if (kept)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_FALSE(ran);
    const std::string said = ran.message();
    EXPECT_NE(said.find("never started: no folder for its output"), std::string::npos) << said;
    EXPECT_EQ(said.find("still running"), std::string::npos) << said;
}

TEST(RunCommand, StopsAtItsDeadlineAndSaysWhatItWaitedFor)
{
    const auto started = Clock::now();
    const ::testing::AssertionResult ran = run_command({"sh", "-c", "echo waiting; exec sleep 30"}, {}, 300ms);
    EXPECT_LT(Clock::now() - started, 5s);
    ASSERT_FALSE(ran);
    const std::string said = ran.message();
    EXPECT_NE(said.find("did not end within 0.3 s"), std::string::npos) << said;
    EXPECT_NE(said.find("waiting"), std::string::npos) << said;
}

TEST(ChildProcess, EndsWithEverythingItStarted)
{
    pid_t grandchild = 0;
    {
        ChildProcess child({"sh", "-c", "sleep 30 & echo $!; wait"});
        ASSERT_TRUE(wait_until([&] { return !child.output().empty(); })) << child.report();
        grandchild = std::stoi(child.output());
        ASSERT_FALSE(ended(grandchild));
    }
    EXPECT_TRUE(wait_until([&] { return ended(grandchild); }, 5s)) << "the child's own child is still running";
}

TEST(ChildProcess, InheritsNoDescriptorButItsOwn)
{
    const int stray = open("/dev/null", O_RDONLY);  // no close-on-exec, as a careless library leaves one
    ASSERT_GE(stray, 0);
    ChildProcess child({"sh", "-c", "ls /proc/$$/fd; true"});
    const ExitResult result = child.wait_for_exit();
    close(stray);
    ASSERT_TRUE(result.exited) << child.report();
    EXPECT_EQ(child.output(), "0\n1\n2\n") << "standard input, output and error, nothing else";
}

// Chromium leaves its socket's folder behind in TMPDIR when it is ended:
// the browser's own temporary folder goes with its profile.
TEST(HeadlessBrowser, LeavesNothingInTheTemporaryFolder)
{
    const TempFolder temporary;
    ASSERT_FALSE(temporary.path.empty());
    const char* const before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", temporary.path.c_str(), 1);
    {
        Browser browser("about:blank");
        EXPECT_TRUE(browser.running()) << browser.failure;
    }
    if (before != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary.path))
        left += " " + entry.path().filename().string();
    EXPECT_EQ(left, "") << "left in the temporary folder by the browser";
}

TEST(ReadLine, EndsAtItsDeadlineWhenNothingComes)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const auto started = Clock::now();
    EXPECT_EQ(read_line(pipe_ends[0], Clock::now() + 200ms), std::nullopt);
    EXPECT_LT(Clock::now() - started, 5s);
    ASSERT_EQ(write(pipe_ends[1], "one line\nmore", 13), 13);
    EXPECT_EQ(read_line(pipe_ends[0], Clock::now() + 1s), "one line");
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

// A game that ends at once is reported at once, with how it ended and what
// it said, not after the window's whole deadline.
TEST(FindGameWindow, AGameThatEndsFirstFailsAtOnceWithItsStatusAndOutput)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.failure;
    ChildProcess game({"sh", "-c", "echo mordavex: cannot start; exit 3"}, {{"DISPLAY", server.display_name}});
    GameWindow window;
    const auto started = Clock::now();
    const ::testing::AssertionResult found = find_game_window(server.display, game, window);
    EXPECT_LT(Clock::now() - started, 5s);
    ASSERT_FALSE(found);
    const std::string said = found.message();
    EXPECT_NE(said.find("ended before its window appeared"), std::string::npos) << said;
    EXPECT_NE(said.find("exited with status 3"), std::string::npos) << said;
    EXPECT_NE(said.find("mordavex: cannot start"), std::string::npos) << said;
}

struct OutputCase {
    const char* launcher;
    const char* output;
    const char* game;
    const char* platform;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.launcher << ": " << c.output; }

class SplitOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SplitOutput, KeepsThePlatformsLinesApartFromTheGames)
{
    const OutputCase c = GetParam();
    Launcher launcher;
    launcher.name = c.launcher;
    if (launcher.name == "wine")
        launcher.platform_lines = wine_own_lines;
    const ::SplitOutput split = split_output(launcher, c.output);
    EXPECT_EQ(split.game, c.game);
    EXPECT_EQ(split.platform, c.platform);
}

INSTANTIATE_TEST_SUITE_P(
    Harness, SplitOutput,
    ::testing::Values(
        OutputCase{"wine",
                   "mordavex: cannot start SDL: No available video device\n"
                   "wine client error:118: sendmsg: Socket operation on non-socket\n",
                   "mordavex: cannot start SDL: No available video device\n",
                   "wine client error:118: sendmsg: Socket operation on non-socket\n"},
        OutputCase{"wine", "0024:err:module:import_dll Library SDL.dll not found\nwine: could not load\n", "",
                   "0024:err:module:import_dll Library SDL.dll not found\nwine: could not load\n"},
        OutputCase{"wine", "", "", ""},
        OutputCase{"classic", "wine client error:1: looks like Wine, but it is the game's\n",
                   "wine client error:1: looks like Wine, but it is the game's\n", ""}));

}  // namespace

// A browser in a window writes the page's console among lines of its own:
// the page's messages must be read from it, the browser's own left out.
struct ConsoleCase {
    const char* name;
    ConsoleFormat format;
    const char* output;
    std::vector<std::pair<std::string, std::string>> messages;  // level, text
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class PageConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(PageConsole, ReadsThePagesMessagesAndLeavesTheBrowsersOwn)
{
    const ConsoleCase c = GetParam();
    std::vector<std::pair<std::string, std::string>> read;
    for (const ConsoleMessage& message : console_messages(c.format, c.output))
        read.emplace_back(message.level, message.text);
    EXPECT_EQ(read, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Harness, PageConsole,
    ::testing::Values(
        ConsoleCase{"FirefoxPageMessages", ConsoleFormat::firefox,
                    "console.warn: \"mordavex: cannot load img/head.bmp: Couldn't open img/head.bmp\"\n"
                    "console.info: \"The run ended with status 1.\"\n",
                    {{"warn", "mordavex: cannot load img/head.bmp: Couldn't open img/head.bmp"},
                     {"info", "The run ended with status 1."}}},
        ConsoleCase{"FirefoxUncaughtOnThePageAndInItself", ConsoleFormat::firefox,
                    "JavaScript error: http://127.0.0.1:4000/index.html, line 78: TypeError: x is not a function\n"
                    "JavaScript error: resource://gre/modules/Thing.sys.mjs, line 3: Error: its own\n",
                    {{"error", "uncaught: TypeError: x is not a function (http://127.0.0.1:4000/index.html)"}}},
        ConsoleCase{"FirefoxOwnModulesAndChatter", ConsoleFormat::firefox,
                    "console.error: services.settings: \n"
                    "  Message: TypeError: NetworkError: Network request failed\n"
                    "console.warn: TopSitesFeed: Failed to fetch data from MARS server\n"
                    "[Parent 11095, Main Thread] WARNING: Failed to create DBus proxy\n",
                    {}},
        ConsoleCase{"FirefoxPageErrorObject", ConsoleFormat::firefox, "console.error: TypeError: broken\n",
                    {{"error", "TypeError: broken"}}},
        ConsoleCase{"WebKitLevelsAndSources", ConsoleFormat::webkit,
                    "http://127.0.0.1:4000/index.html:1:34: CONSOLE ERROR boom\n"
                    "http://127.0.0.1:4000/index.html:90:7: CONSOLE WARN mordavex: cannot start\n"
                    "http://127.0.0.1:4000/index.html:1:106: CONSOLE JS ERROR Error: bang\n"
                    "http://127.0.0.1:4000/index.html:0:0: CONSOLE NETWORK ERROR Failed to load resource\n"
                    "http://127.0.0.1:4000/index.html:9:1: CONSOLE LOG ERROR as a logged word\n"
                    "(MiniBrowser:123): Gtk-WARNING **: something of its own\n",
                    {{"error", "boom"},
                     {"warn", "mordavex: cannot start"},
                     {"error", "js: Error: bang"},
                     {"error", "network: Failed to load resource"},
                     {"log", "ERROR as a logged word"}}},
        ConsoleCase{"NoConsoleFormat", ConsoleFormat::none, "console.error: \"boom\"\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });
