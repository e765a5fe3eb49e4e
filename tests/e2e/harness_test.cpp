// The harness itself: a failing step says what it ran, how that ended and
// what it wrote; every wait ends at its deadline; nothing a test started
// outlives it; Wine's own lines are told from the game's.
#include "browser.h"
#include "checkout_paths.h"
#include "frames.h"
#include "launcher.h"
#include "launcher_kind.h"
#include "shortcut.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <vector>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
    // Far longer than the command is given, and than a busy machine takes to end it.
    constexpr std::chrono::seconds sleeps_for{60};
    const auto started = Clock::now();
    const ::testing::AssertionResult ran =
        run_command({"sh", "-c", "echo waiting; exec sleep " + std::to_string(sleeps_for.count())}, {}, 300ms);
    EXPECT_LT(Clock::now() - started, sleeps_for) << "waited for the command's end, not its deadline";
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
    EXPECT_TRUE(wait_until([&] { return ended(grandchild); }))
        << "the child's own child is still running " << seconds_text(condition_deadline) << " after it was ended";
}

// Until it is ended, a child that has exited keeps its pid (a zombie), so
// that ending its group can never signal a process that took the number since.
TEST(ChildProcess, KeepsItsPidUntilEndedSoItsGroupIsNeverAnothers)
{
    pid_t pid = 0;
    {
        ChildProcess child({"true"});
        ASSERT_TRUE(child.wait_for_exit().exited) << child.report();
        pid = child.pid;
        EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "reaped before it was ended";
        EXPECT_TRUE(child.has_ended());
        EXPECT_EQ(child.wait_for_exit().status, 0);
    }
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "not reaped when it was ended";
    EXPECT_EQ(errno, ECHILD);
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
// The whole answer of the tests' host to one request, as sent.
std::string ask_host(int port, const std::string& request)
{
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string answer;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(connection, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n;
        while ((n = recv(connection, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<size_t>(n));
    }
    close(connection);
    return answer;
}

// The tests' host serves its folder's files, by their decoded names, and
// nothing outside it; a folder's address ends in a slash, and is its
// index.html; a file is sent again only if it changed since the browser's
// copy; and each host does to the bytes what the host it stands for does.
TEST(FileServer, ServesItsFolderAsTheHostItStandsFor)
{
    const TempFolder temporary;
    const std::string site = temporary.path + "/site";
    std::filesystem::create_directories(site + "/sub");
    std::ofstream(temporary.path + "/outside.txt") << "not the site's";
    std::ofstream(site + "/index.html") << "<!doctype html><title>the site</title>";
    std::ofstream(site + "/sub/index.html") << "the sub-folder's page";
    std::ofstream(site + "/a name.txt") << "spaced";
    std::ofstream(site + "/icon.png") << "not really a PNG";
    std::ofstream(site + "/pictures.data.gz") << "stored bytes";

    const FileServer plain(site);
    ASSERT_GT(plain.port, 0) << plain.failure;
    const auto get = [&](const FileServer& host, const std::string& path, const std::string& headers = "") {
        return ask_host(host.port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    };
    const std::string index = get(plain, "/");
    EXPECT_EQ(index.rfind("HTTP/1.0 200 ", 0), 0u) << index;
    std::string index_lower_case = index;
    std::transform(index.begin(), index.end(), index_lower_case.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(index_lower_case.find("\r\ncontent-type: text/html\r\n"), std::string::npos) << index;
    EXPECT_EQ(index.find("Cache-Control"), std::string::npos) << index;
    EXPECT_NE(index.find("\r\n\r\n<!doctype html><title>the site</title>"), std::string::npos) << index;
    EXPECT_NE(get(plain, "/a%20name.txt").find("\r\n\r\nspaced"), std::string::npos);
    const std::string folder = get(plain, "/sub?x=1");
    EXPECT_EQ(folder.rfind("HTTP/1.0 301 ", 0), 0u) << folder;
    EXPECT_NE(folder.find("\r\nLocation: /sub/?x=1\r\n"), std::string::npos) << folder;
    EXPECT_NE(get(plain, "/sub/").find("the sub-folder's page"), std::string::npos);
    for (const char* outside : {"/../outside.txt", "/%2e%2e/outside.txt", "/sub/../../outside.txt", "/nothing"})
        EXPECT_EQ(get(plain, outside).rfind("HTTP/1.0 404 ", 0), 0u) << outside;
    const std::string head = ask_host(plain.port, "HEAD /index.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.rfind("HTTP/1.0 200 ", 0), 0u) << head;
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "") << "a HEAD answered with a body";
    const size_t dated = index.find("Last-Modified: ");
    ASSERT_NE(dated, std::string::npos) << index;
    const std::string date = index.substr(dated + 15, index.find("\r\n", dated) - dated - 15);
    EXPECT_EQ(get(plain, "/", "If-Modified-Since: " + date + "\r\n").rfind("HTTP/1.0 304 ", 0), 0u);
    EXPECT_EQ(get(plain, "/", "If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT\r\n").rfind("HTTP/1.0 200 ", 0), 0u);

    const FileServer keeping(site, FileServer::Caching::ten_minutes);
    EXPECT_NE(get(keeping, "/").find("\r\nCache-Control: max-age=600\r\n"), std::string::npos);

    const FileServer gzipping(site, FileServer::Caching::unsaid, FileServer::Encoding::gzip);
    const std::string gzipped = get(gzipping, "/", "Accept-Encoding: gzip, deflate\r\n");
    EXPECT_NE(gzipped.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos) << gzipped;
    EXPECT_NE(gzipped.find("\r\n\r\n\x1f\x8b"), std::string::npos) << "no gzip stream";
    EXPECT_EQ(get(gzipping, "/").find("Content-Encoding"), std::string::npos) << "gzipped for a browser that never asked";
    EXPECT_EQ(get(gzipping, "/icon.png", "Accept-Encoding: gzip\r\n").find("Content-Encoding"), std::string::npos)
        << "a picture gzipped";

    const FileServer marking(site, FileServer::Caching::unsaid, FileServer::Encoding::gz_files_marked);
    const std::string marked = get(marking, "/pictures.data.gz");
    EXPECT_NE(marked.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos) << marked;
    EXPECT_NE(marked.find("\r\n\r\nstored bytes"), std::string::npos) << marked;
    EXPECT_EQ(get(marking, "/").find("Content-Encoding"), std::string::npos);
}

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

// The canvas as a test sees it: whole at first, then as the rows that
// changed since patched onto the last reading, and whole again once the
// page has loaded anew and no longer holds what the test holds.
TEST(HeadlessBrowser, ReadsTheCanvasExactlyWholeOrAsWhatChanged)
{
    const std::string page = "data:text/html,<canvas id=canvas width=640 height=480></canvas><script>"
                             "window.paint = (x, y, w, h, css) => { const c = document.getElementById('canvas')"
                             ".getContext('2d'); c.fillStyle = css; c.fillRect(x, y, w, h); };"
                             "paint(0, 0, 640, 480, 'rgb(10,20,30)');</script>";
    Browser browser(page);
    ASSERT_TRUE(browser.running()) << browser.failure;
    const auto loaded = [&] { return evaluate(browser, "typeof paint") == "function"; };
    ASSERT_TRUE(wait_until(loaded));
    Picture expected = make_picture(game_width, game_height, {10, 20, 30});
    const auto differing = [&](const Picture& seen) {
        if (seen.pixels.size() != expected.pixels.size())
            return expected.pixels.size();
        size_t count = 0;
        for (size_t i = 0; i < seen.pixels.size(); ++i)
            count += seen.pixels[i] != expected.pixels[i];
        return count;
    };
    EXPECT_EQ(differing(canvas_picture(browser)), 0u) << "the first reading, whole";

    struct Painted {
        int x, y, width, height;
        Rgb colour;
    };
    // A block inside rows, a row's first and last pixels, the last row.
    for (const Painted& p : {Painted{5, 7, 3, 2, {200, 0, 0}}, Painted{0, 100, 1, 1, {0, 200, 0}},
                             Painted{639, 100, 1, 1, {0, 0, 200}}, Painted{0, 479, 640, 1, {1, 2, 3}}}) {
        evaluate(browser, "paint(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                              std::to_string(p.width) + ", " + std::to_string(p.height) + ", 'rgb(" +
                              std::to_string(p.colour.r) + "," + std::to_string(p.colour.g) + "," +
                              std::to_string(p.colour.b) + ")')");
        for (int y = p.y; y < p.y + p.height; ++y)
            for (int x = p.x; x < p.x + p.width; ++x)
                expected.at(x, y) = p.colour;
        EXPECT_EQ(differing(canvas_picture(browser)), 0u) << "after painting at " << p.x << ", " << p.y;
    }
    EXPECT_EQ(differing(canvas_picture(browser)), 0u) << "nothing changed";
    // A reading lost on its way: the page still holds it, the test does not.
    browser.last_canvas = Picture{};
    browser.last_canvas_name.clear();
    EXPECT_EQ(differing(canvas_picture(browser)), 0u) << "after a reading the test never had";

    send_command(browser, "Page.reload", "{}");
    ASSERT_TRUE(wait_until([&] { return evaluate(browser, "String(!!window.mordavexTestsCanvas)") == "false"; }));
    ASSERT_TRUE(wait_until(loaded));
    expected = make_picture(game_width, game_height, {10, 20, 30});
    EXPECT_EQ(differing(canvas_picture(browser)), 0u) << "the page loaded anew";
}

// A page platform's shared Chromium, as its fixture starts it in `folder`;
// ended by its cleanup, or by whoever stops it first.
struct SharedChromium {
    std::string folder;
    std::optional<DevToolsEndpoint> endpoint;
    ::testing::AssertionResult started = ::testing::AssertionFailure();

    explicit SharedChromium(const std::string& in)
        : folder(in + "/chromium"),
          started(run_command({shared_browser_program, "start", folder}, {}, 60s))
    {
        endpoint = read_devtools_endpoint(folder + "/endpoint");
    }
    ~SharedChromium()
    {
        if (endpoint && !ended(endpoint->pid))
            run_command({shared_browser_program, "stop", folder});
    }
    ::testing::AssertionResult stop() { return run_command({shared_browser_program, "stop", folder}); }
};

// Two tests side by side in the shared browser: each talks to its own tab
// only, and reads only its own page's events, however the two interleave.
TEST(SharedBrowser, TwoTestsSideBySideSeeOnlyTheirOwnPages)
{
    const TempFolder temporary;
    SharedChromium chromium(temporary.path);
    ASSERT_TRUE(chromium.started);
    ASSERT_TRUE(chromium.endpoint) << "no endpoint file in " << chromium.folder;
    Browser first(*chromium.endpoint, "about:blank", std::nullopt);
    Browser second(*chromium.endpoint, "about:blank", std::nullopt);
    ASSERT_TRUE(first.running()) << first.failure;
    ASSERT_TRUE(second.running()) << second.failure;
    EXPECT_NE(first.browser_context, second.browser_context);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(evaluate(first, "console.log('first " + std::to_string(round) + "'), 'first'"), "first");
        EXPECT_EQ(evaluate(second, "console.log('second " + std::to_string(round) + "'), 'second'"), "second");
    }
    evaluate(first, "0");
    evaluate(second, "0");
    const auto texts = [](const Browser& browser) {
        std::string all;
        for (const ConsoleMessage& message : browser.console)
            all += message.text + ";";
        return all;
    };
    EXPECT_EQ(texts(first), "first 0;first 1;first 2;");
    EXPECT_EQ(texts(second), "second 0;second 1;second 2;");
    // What one test leaves in its context, the next does not find.
    EXPECT_EQ(evaluate(first, "window.name = 'left behind', window.name"), "left behind");
    EXPECT_EQ(evaluate(second, "window.name"), "");
    EXPECT_TRUE(chromium.stop());
}

// A checkout can be deeper than a Unix socket's path allows (107 bytes):
// the shared browser still starts there, and leaves nothing behind in the
// system's temporary folder once stopped.
TEST(SharedBrowser, StartsInAFolderDeeperThanASocketsPathAllows)
{
    const TempFolder temporary;
    constexpr size_t longest_socket_path = 107;
    const std::string deep = temporary.path + "/" + std::string(longest_socket_path, 'd');
    std::filesystem::create_directories(deep);
    SharedChromium chromium(deep);
    ASSERT_TRUE(chromium.started);
    ASSERT_TRUE(chromium.endpoint) << "no endpoint file in " << chromium.folder;
    const std::filesystem::path browsers_temporary = std::filesystem::read_symlink(chromium.folder + "/tmp");
    EXPECT_TRUE(std::filesystem::is_directory(browsers_temporary)) << browsers_temporary;
    Browser playing(*chromium.endpoint, "about:blank", std::nullopt);
    ASSERT_TRUE(playing.running()) << playing.failure;
    EXPECT_EQ(evaluate(playing, "String(1 + 1)"), "2");
    EXPECT_TRUE(chromium.stop());
    EXPECT_FALSE(std::filesystem::exists(browsers_temporary)) << browsers_temporary << " was left behind";
}

// The shared browser gone (a crash, say): a test that had its page there
// sees it lost, one that opens its page there fails saying what it waited
// for and where, and the fixture's cleanup fails; none passes.
TEST(SharedBrowser, ATestFailsWhenTheSharedBrowserIsGone)
{
    const TempFolder temporary;
    SharedChromium chromium(temporary.path);
    ASSERT_TRUE(chromium.started);
    ASSERT_TRUE(chromium.endpoint) << "no endpoint file in " << chromium.folder;
    Browser playing(*chromium.endpoint, "about:blank", std::nullopt);
    ASSERT_TRUE(playing.running()) << playing.failure;
    ASSERT_EQ(evaluate(playing, "String(1 + 1)"), "2");

    kill(-chromium.endpoint->pid, SIGKILL);  // its whole process group, as a crash ends it
    ASSERT_TRUE(wait_until([&] { return ended(chromium.endpoint->pid); }));
    EXPECT_EQ(evaluate(playing, "String(1 + 1)"), "");
    EXPECT_NE(playing.connection_lost.find(chromium.endpoint->url()), std::string::npos) << playing.connection_lost;

    // As the page-devtools launcher opens a test's page in it.
    const std::string page = temporary.path + "/page";
    std::filesystem::create_directories(page);
    std::ofstream(page + "/index.html") << "<!doctype html><title>A page</title>";
    Settings settings{{"name", "shared-browser-gone"}, {"kind", "page-devtools"}, {"game", page},
                      {"pack_pictures", "true"}, {"write_service_worker", "true"},
                      {"pictures_cache", temporary.path + "/packed-pictures"},
                      {"shared_browser", chromium.folder + "/endpoint"}};
    const Launcher launcher = make_launcher(settings);
    ASSERT_EQ(launcher.unavailable, "");
    Session session;
    session.folder = temporary.path + "/test";
    std::filesystem::create_directories(session.folder);
    GameView view;
    const ::testing::AssertionResult opened = launcher.driver.start(session, {}, view);
    ASSERT_FALSE(opened) << "a test's page opened in a browser that is gone";
    const std::string said = opened.message();
    EXPECT_NE(said.find("could not reach the shared Chromium"), std::string::npos) << said;
    EXPECT_NE(said.find(chromium.endpoint->url()), std::string::npos) << said;
    EXPECT_NE(said.find(chromium.folder + "/chromium.log"), std::string::npos) << said;

    const ::testing::AssertionResult cleanup = chromium.stop();
    ASSERT_FALSE(cleanup) << "the cleanup passed over a dead browser";
    EXPECT_NE(std::string(cleanup.message()).find("died before its tests were done"), std::string::npos)
        << cleanup.message();
}

TEST(ReadLine, EndsAtItsDeadlineWhenNothingComes)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const auto started = Clock::now();
    EXPECT_EQ(read_line(pipe_ends[0], Clock::now() + 200ms), std::nullopt);
    // Returned, rather than blocked on the pipe: a busy machine's room besides.
    EXPECT_LT(Clock::now() - started, condition_deadline);
    ASSERT_EQ(write(pipe_ends[1], "one line\nmore", 13), 13);
    EXPECT_EQ(read_line(pipe_ends[0], Clock::now() + condition_deadline), "one line");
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
    // Well short of the window's deadline, however busy the machine.
    EXPECT_LT(Clock::now() - started, condition_deadline);
    static_assert(condition_deadline < start_up_deadline);
    ASSERT_FALSE(found);
    const std::string said = found.message();
    EXPECT_NE(said.find("ended before its window appeared"), std::string::npos) << said;
    EXPECT_NE(said.find("exited with status 3"), std::string::npos) << said;
    EXPECT_NE(said.find("mordavex: cannot start"), std::string::npos) << said;
}

struct OutputCase {
    const char* kind;
    const char* output;
    const char* game;
    const char* platform;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.kind << ": " << c.output; }

class SplitOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SplitOutput, KeepsThePlatformsLinesApartFromTheGames)
{
    const OutputCase c = GetParam();
    const Launcher launcher = make_launcher({{"name", "any"}, {"kind", c.kind}, {"game", "/nowhere"}});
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
        OutputCase{"program", "wine client error:1: looks like Wine, but it is the game's\n",
                   "wine client error:1: looks like Wine, but it is the game's\n", ""}));

// A platform that cannot be played here says why, whatever is missing:
// the test fails with that reason instead of playing something else.
struct UnavailableCase {
    const char* name;
    Settings settings;
    const char* unavailable;  // a part of why it cannot play
};

void PrintTo(const UnavailableCase& c, std::ostream* out) { *out << c.name; }

class UnavailableLauncher : public ::testing::TestWithParam<UnavailableCase> {};

TEST_P(UnavailableLauncher, SaysWhyItCannotPlay)
{
    const UnavailableCase c = GetParam();
    const Launcher launcher = make_launcher(c.settings);
    EXPECT_NE(launcher.unavailable.find(c.unavailable), std::string::npos) << launcher.unavailable;
}

INSTANTIATE_TEST_SUITE_P(
    Harness, UnavailableLauncher,
    ::testing::Values(
        UnavailableCase{"RuntimeRootMissing",
                        {{"kind", "program"}, {"game", "/bin/true"}, {"emulator", "qemu-arm-static"},
                         {"runtime_root", "/no/root"}},
                        "no runtime root at '/no/root'"},
        UnavailableCase{"NoLoaderInTheRoot",
                        {{"kind", "program"}, {"game", "/bin/true"}, {"runtime_root", "/"}, {"library_dir", "no/dir"}},
                        "no loader in '//no/dir'"},
        UnavailableCase{"WinePrefixMissing",
                        {{"kind", "wine"}, {"game", "/bin/true"}, {"wineprefix", "/no/prefix"}},
                        "no Wine prefix in '/no/prefix'"},
        UnavailableCase{"PageNotBuilt",
                        {{"kind", "page-devtools"}, {"game", "/"}},
                        "no page at '//index.html'"},
        UnavailableCase{"UnknownConsoleFormat",
                        {{"kind", "page-window"}, {"game", "/"}, {"browser", "/bin/true"}, {"console", "lynx"}},
                        "no console format named 'lynx'"},
        UnavailableCase{"TwoWaysToRunTheProgram",
                        {{"kind", "program"}, {"game", "/bin/true"}, {"runtime_root", "/"}, {"emulator", "qemu-arm"},
                         {"library_dir", "usr/lib"}},
                        "asks for two ways to run the program: emulator and library_dir"},
        UnavailableCase{"AWayWithoutItsRuntimeRoot",
                        {{"kind", "program"}, {"game", "/bin/true"}, {"emulator", "qemu-arm"}},
                        "no runtime_root for emulator"},
        UnavailableCase{"UnknownKind", {{"kind", "amiga"}, {"game", "/bin/true"}}, "no launcher kind named 'amiga'"},
        UnavailableCase{"NoGame", {{"kind", "program"}, {"game", "/no/game"}}, "no game to play at '/no/game'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A driver that leaves an operation every game needs empty is found out
// when its launcher is made, by name, not when a test first calls it.
TEST(LauncherDriver, NamesTheOperationsItLeavesEmpty)
{
    GameDriver driver;
    EXPECT_EQ(missing_operations(driver), "start show");
    driver.start = [](Session&, const Environment&, GameView&) { return ::testing::AssertionSuccess(); };
    EXPECT_EQ(missing_operations(driver), "show");
    driver.show = [](Session&, GameView&) { return ::testing::AssertionSuccess(); };
    EXPECT_EQ(missing_operations(driver), "");
}

// Every kind in the table fills what its games need, whatever its
// platform file lacks.
TEST(LauncherDriver, EveryKindFillsItsDriver)
{
    for (const LauncherKind& kind : launcher_kinds) {
        const Launcher launcher = make_launcher({{"kind", kind.name}, {"game", "/bin/true"}});
        EXPECT_EQ(missing_operations(launcher.driver), "") << kind.name;
        EXPECT_EQ(launcher.unavailable.find("leaves empty"), std::string::npos) << kind.name << ": " << launcher.unavailable;
    }
}

// A file's bytes; empty for one that is not there.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each set of pictures is packed, and the page's service worker written for
// it, once: a later test with the same page and pictures gets the same
// bytes without running either tool; other pictures, or another page, get
// theirs made anew.
TEST(PagePictures, ArePackedOnceForEachPageAndSetOfPictures)
{
    const TempFolder temporary;
    const std::string runs = temporary.path + "/runs";
    // The build's own tools, each run written down.
    const auto counted = [&](const std::string& name, const std::string& tool) {
        const std::string path = temporary.path + "/" + name;
        std::ofstream(path) << "#!/bin/sh\necho " << name << " >> '" << runs << "'\nexec '" << tool << "' \"$@\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const PageTools tools =
        page_tools({{"pack_pictures", counted("pack", std::string(web_sources_dir) + "/pack-pictures.sh")},
                    {"write_service_worker", counted("write", std::string(web_sources_dir) + "/write-service-worker.sh")},
                    {"pictures_cache", temporary.path + "/cache"}});
    struct Served {
        std::string pictures;
        std::string service_worker;
        std::string runs;
    };
    int tests = 0;
    const auto serve = [&](const TestPictures& pictures, const std::string& index_html) {
        const std::string test = temporary.path + "/test-" + std::to_string(++tests);
        Session session;
        session.folder = test;
        session.page.folder = test + "/page";
        std::filesystem::create_directories(session.page.folder);
        std::ofstream(session.page.folder + "/index.html") << index_html;
        std::ofstream(session.page.folder + "/index.js") << "// the page's script";
        EXPECT_TRUE(write_test_pictures(test, pictures));
        std::filesystem::remove(runs);
        EXPECT_TRUE(tools.pack_pictures(session, test));
        return Served{read_file(session.page.folder + "/pictures.data.gz"),
                      read_file(session.page.folder + "/service-worker.js"), read_file(runs)};
    };
    const TestPictures pictures = make_test_pictures();
    TestPictures other_pictures = make_test_pictures();
    other_pictures.head.at(0, 0) = key_colour;

    const Served first = serve(pictures, "<!doctype html><title>One</title>");
    EXPECT_EQ(first.runs, "pack\nwrite\n");
    ASSERT_NE(first.pictures, "");
    ASSERT_NE(first.service_worker.find("pictures.data.gz"), std::string::npos) << first.service_worker;

    const Served again = serve(pictures, "<!doctype html><title>One</title>");
    EXPECT_EQ(again.runs, "") << "the same page and pictures made anew";
    EXPECT_EQ(again.pictures, first.pictures);
    EXPECT_EQ(again.service_worker, first.service_worker);

    const Served other = serve(other_pictures, "<!doctype html><title>One</title>");
    EXPECT_EQ(other.runs, "pack\nwrite\n") << "other pictures taken from the cache";
    EXPECT_NE(other.pictures, first.pictures);
    EXPECT_NE(other.service_worker, first.service_worker) << "another page's worker must replace this one's";

    const Served another_page = serve(pictures, "<!doctype html><title>Two</title>");
    EXPECT_EQ(another_page.runs, "pack\nwrite\n") << "another page's service worker taken from the cache";
    EXPECT_EQ(another_page.pictures, first.pictures);
    EXPECT_NE(another_page.service_worker, first.service_worker);
}

// A page's console tells its run's end and the game's own lines the same
// way in every browser: the last end told counts, and only the game's lines
// are the game's.
TEST(PageRun, IsToldTheSameWayInEveryBrowsersConsole)
{
    const std::vector<ConsoleMessage> console{{"log", "starting"},
                                              {"warn", "mordavex: cannot load img/arm.bmp: no such file"},
                                              {"warn", "no offline play: refused"},
                                              {"info", "The run ended with status 1."}};
    EXPECT_EQ(reported_exit(console), 1);
    EXPECT_EQ(game_lines(console), "mordavex: cannot load img/arm.bmp: no such file\n");
    EXPECT_EQ(reported_exit({{"log", "The run ended with"}}), std::nullopt) << "a line cut short tells no end";
    EXPECT_EQ(reported_exit({}), std::nullopt);
}

// X knows no key by a misspelt name: pressing it fails instead of sending keycode 0.
TEST(GameWindowKeys, AnUnknownKeyNameIsRefused)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.failure;
    GameWindow window;
    window.display = server.display;
    EXPECT_FALSE(window.key("Spcae", true));
    EXPECT_FALSE(window.tap("NoSuchKey"));
    EXPECT_TRUE(window.tap("space"));
}

// How many pixels of `a` differ from `b`'s, which has its size; all where the sizes differ.
size_t pixels_differing(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return b.pixels.size();
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        count += a.pixels[i] != b.pixels[i];
    return count;
}

// Every pixel told apart from its neighbours, in every channel.
Picture screen_test_pattern(uint8_t shift)
{
    Picture picture = make_picture(game_width, game_height, Rgb{});
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = {static_cast<uint8_t>(x + shift), static_cast<uint8_t>(y ^ shift),
                                static_cast<uint8_t>(x * 7 + y * 13 + shift)};
    return picture;
}

// The screen is read exactly whether the server shares its memory or sends
// the pixels down the connection, and each look sees it anew, at any size.
class ScreenReading : public ::testing::TestWithParam<SharedMemory> {};

TEST_P(ScreenReading, ReadsEveryPixelAnewAtAnySize)
{
    XServer server(desktop_screen_width, desktop_screen_height, OpenGL::left_out, GetParam());
    ASSERT_TRUE(server.running()) << server.failure;
    constexpr Point corner{37, 11};
    GameWindow window;
    window.display = server.display;
    window.root_x = corner.x;
    window.root_y = corner.y;

    window.window_x = corner.x + 100;
    window.window_y = corner.y + 50;
    window.width = 64;
    window.height = 32;

    const Picture first = screen_test_pattern(0);
    paint_screen(server.display, first, corner.x, corner.y);
    EXPECT_EQ(pixels_differing(window.window_screenshot(), crop(first, {100, 50}, 64, 32)), 0u)
        << "a rectangle smaller than the game";
    const std::optional<Picture> shared =
        screen_through_shared_memory(server.display, corner.x, corner.y, game_width, game_height);
    ASSERT_EQ(shared.has_value(), GetParam() == SharedMemory::offered) << "read through shared memory";
    if (shared) {
        EXPECT_EQ(pixels_differing(*shared, first), 0u) << "through shared memory";
    }
    EXPECT_EQ(pixels_differing(screen_through_connection(server.display, corner.x, corner.y, game_width, game_height),
                               first), 0u) << "down the connection";
    EXPECT_EQ(pixels_differing(window.screenshot(), first), 0u) << "the game after the smaller rectangle";

    const Picture second = screen_test_pattern(101);
    paint_screen(server.display, second, corner.x, corner.y);
    EXPECT_EQ(pixels_differing(window.screenshot(), second), 0u) << "a look after the screen changed";
    EXPECT_EQ(pixels_differing(window.window_screenshot(), crop(second, {100, 50}, 64, 32)), 0u)
        << "the smaller rectangle after the screen changed";
}

INSTANTIATE_TEST_SUITE_P(XServers, ScreenReading, ::testing::Values(SharedMemory::offered, SharedMemory::left_out),
                         [](const ::testing::TestParamInfo<SharedMemory>& info) {
                             return info.param == SharedMemory::offered ? "SharingMemory" : "WithoutSharedMemory";
                         });

// A look is read as a frame only when every pixel is the one its placement
// draws: one pixel off in any picture it shows, and it is no frame.
struct FrameCase {
    const char* name;
    FramePlacement placement;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FrameReading : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameReading, ReadsTheComposedFrameAndNoFrameOnePixelOff)
{
    const TestPictures pictures = make_test_pictures();
    const FramePlacement where = GetParam().placement;
    Picture frame = compose_expected_frame(pictures, where);
    const std::optional<FramePlacement> read = read_frame(frame, pictures, where.arm_x);
    ASSERT_TRUE(read.has_value()) << "the frame as composed";
    EXPECT_EQ(describe_placement(*read), describe_placement(where));

    // The last pixel of each picture the frame shows, by its blue: the
    // first tells where the picture lies, and is not what is checked here.
    const std::pair<const char*, bool (*)(uint8_t)> shown[] = {
        {"background", [](uint8_t b) { return b < arm_tag; }},
        {"arm", [](uint8_t b) { return b == arm_tag || b == arm_tag + 1; }},
        {"head", [](uint8_t b) { return b == head_tag; }},
        {"table", [](uint8_t b) { return b == table_tag || b == table_smashed_tag; }},
    };
    for (const auto& [picture, is_its_blue] : shown) {
        const auto last = std::find_if(frame.pixels.rbegin(), frame.pixels.rend(),
                                       [&](const Rgb& c) { return is_its_blue(c.b); });
        if (last == frame.pixels.rend())
            continue;  // hidden in this frame
        const auto pixel = std::prev(last.base());
        const Rgb was = *pixel;
        pixel->r ^= 1;
        EXPECT_FALSE(shows_exactly(frame, pictures, where)) << "one pixel of the " << picture << " off";
        EXPECT_FALSE(read_frame(frame, pictures, where.arm_x).has_value()) << "one pixel of the " << picture << " off";
        *pixel = was;
    }
    FramePlacement elsewhere = where;
    elsewhere.table_x += 1;
    EXPECT_FALSE(shows_exactly(frame, pictures, elsewhere)) << "the table a pixel to the right";
}

INSTANTIATE_TEST_SUITE_P(
    Placements, FrameReading,
    ::testing::Values(FrameCase{"ArmAtRestTableIntact", {220, rest_y, 300, 250, false}},
                      FrameCase{"FistOnASmashedTable", {250, 150, 200, 300, true}},
                      FrameCase{"ArmLowestPartlyOutOfTheWindow", {-120, lowest_y, table_x_min, table_y_max, false}},
                      FrameCase{"TableUnderTheHead", {100, rest_y, table_x_max, table_y_min, true}},
                      FrameCase{"ArmWhollyBehindTheHead", {470, rest_y, table_x_min, table_y_min, false}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// An arm rising behind the head, over a smashed table under the head, shows
// nothing of itself; at rest it would look the same, yet it is still coming
// up, and a wait for it risen must not end there.
TEST(FrameReading, AnArmHiddenBehindTheHeadIsReadAsLowAsItCouldBe)
{
    const TestPictures pictures = make_test_pictures();
    constexpr int under_the_head_x = 508;
    for (const int arm_y : {-110, -130, rest_y}) {
        const FramePlacement where{under_the_head_x, arm_y, under_the_head_x, table_y_min + 20, true};
        const std::optional<FramePlacement> read =
            read_frame(compose_expected_frame(pictures, where), pictures, under_the_head_x);
        ASSERT_TRUE(read.has_value()) << describe_placement(where);
        EXPECT_NE(read->arm_y, rest_y) << describe_placement(where) << " read as " << describe_placement(*read);
        EXPECT_GE(read->arm_y, arm_y) << describe_placement(where) << " read as " << describe_placement(*read);
    }
}

// Wherever the table stands, the arm a slam brings down on it hits it, and
// every frame of the slam and of the rise shows where the arm is, even past
// an intact table, which hides more than a smashed one.
TEST(FrameReading, ASlamKeepsTheArmInSightAtEveryHeight)
{
    const TestPictures pictures = make_test_pictures();
    std::vector<int> heights;
    for (int arm_y = rest_y; arm_y < lowest_y; arm_y += rise_step)
        heights.push_back(arm_y);
    heights.push_back(lowest_y);
    for (const int table_x : {table_x_min, 508, table_x_max}) {
        const int arm_x = slam_arm_x(table_x);
        for (const int table_y : {table_y_min, table_y_max}) {
            const SDL_Rect table{static_cast<Sint16>(table_x), static_cast<Sint16>(table_y), 0, 0};
            const SDL_Rect fist_over_it{static_cast<Sint16>(arm_x), static_cast<Sint16>(table_y), 0, 0};
            EXPECT_TRUE(arm_hits_table(fist_over_it, table)) << "the table at " << table_x << ", arm at " << arm_x;
            for (const int arm_y : heights) {
                const FramePlacement where{arm_x, arm_y, table_x, table_y, false};
                const std::optional<FramePlacement> read =
                    read_frame(compose_expected_frame(pictures, where), pictures, std::nullopt);
                ASSERT_TRUE(read.has_value()) << describe_placement(where) << ": the arm out of sight";
                EXPECT_EQ(describe_placement(*read), describe_placement(where));
            }
        }
    }
}

// A shortcut's working folder, from a whole file, and nothing from a short or damaged one.
std::string shortcut_bytes(uint32_t flags, const std::string& folder)
{
    std::string bytes(0x4c, '\0');
    bytes[0] = 0x4c;
    for (int i = 0; i < 4; ++i)
        bytes[0x14 + i] = static_cast<char>(flags >> (8 * i));
    bytes += static_cast<char>(folder.size());
    bytes += '\0';
    return bytes + folder;
}

TEST(ShortcutWorkingFolder, ReadsAWholeShortcutAndNothingPastAShortOnesEnd)
{
    constexpr uint32_t has_working_folder = 0x10;
    const std::string whole = shortcut_bytes(has_working_folder, "C:\\Games\\Mordavex");
    EXPECT_EQ(shortcut_working_folder(whole), "C:\\Games\\Mordavex");
    EXPECT_EQ(shortcut_working_folder(shortcut_bytes(0, "")), "");
    // Cut anywhere, it names no folder rather than reading past its end.
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ(shortcut_working_folder(whole.substr(0, size)), "") << size << " bytes";
    // A length that claims more than is there.
    std::string claims_more = whole;
    claims_more[0x4c] = static_cast<char>(0xff);
    EXPECT_EQ(shortcut_working_folder(claims_more), "");
}

}  // namespace

// A browser in a window writes the page's console among lines of its own:
// the page's messages must be read from it, the browser's own left out.
struct ConsoleCase {
    const char* name;
    const char* format;
    const char* output;
    std::vector<std::pair<std::string, std::string>> messages;  // level, text
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class PageConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(PageConsole, ReadsThePagesMessagesAndLeavesTheBrowsersOwn)
{
    const ConsoleCase c = GetParam();
    std::vector<std::pair<std::string, std::string>> read;
    const auto format = std::find_if(console_formats.begin(), console_formats.end(),
                                     [&](const ConsoleFormat& f) { return std::string(f.name) == c.format; });
    ASSERT_NE(format, console_formats.end()) << c.format;
    for (const ConsoleMessage& message : format->read(c.output))
        read.emplace_back(message.level, message.text);
    EXPECT_EQ(read, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Harness, PageConsole,
    ::testing::Values(
        ConsoleCase{"FirefoxPageMessages", "firefox",
                    "console.warn: \"mordavex: cannot load img/head.bmp: Couldn't open img/head.bmp\"\n"
                    "console.info: \"The run ended with status 1.\"\n",
                    {{"warn", "mordavex: cannot load img/head.bmp: Couldn't open img/head.bmp"},
                     {"info", "The run ended with status 1."}}},
        ConsoleCase{"FirefoxUncaughtOnThePageAndInItself", "firefox",
                    "JavaScript error: http://127.0.0.1:4000/index.html, line 78: TypeError: x is not a function\n"
                    "JavaScript error: resource://gre/modules/Thing.sys.mjs, line 3: Error: its own\n",
                    {{"error", "uncaught: TypeError: x is not a function (http://127.0.0.1:4000/index.html)"}}},
        ConsoleCase{"FirefoxOwnModulesAndChatter", "firefox",
                    "console.error: services.settings: \n"
                    "  Message: TypeError: NetworkError: Network request failed\n"
                    "console.warn: TopSitesFeed: Failed to fetch data from MARS server\n"
                    "[Parent 11095, Main Thread] WARNING: Failed to create DBus proxy\n",
                    {}},
        ConsoleCase{"FirefoxPageErrorObject", "firefox", "console.error: TypeError: broken\n",
                    {{"error", "TypeError: broken"}}},
        ConsoleCase{"WebKitLevelsAndSources", "webkit",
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
                     {"log", "ERROR as a logged word"}}}),
    [](const auto& info) { return std::string(info.param.name); });
