// What only the browser's page shows: what it says when the run ends, or
// when the game cannot start; touch on a phone's screen, the room fitted to
// any screen, play with no network after one visit, and installing it.
#include "played_game.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// The page in a browser the test drives over DevTools, which tells what the
// page shows besides its frames; a launcher without one skips.
class DevToolsPage : public PlayedGame {
protected:
    std::string lacks() const override { return launcher.offers.devtools ? "" : "drives no browser over DevTools"; }
};

constexpr Screen phone_portrait{390, 844, true};
constexpr Screen phone_landscape{844, 390, true};
constexpr int aspect_step = 4;  // the room is shown a multiple of 4 CSS pixels wide: 4:3 on whole pixels

std::string screen_name(const ::testing::TestParamInfo<Screen>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.touch ? "Touch" : "");
}

// The page played on the screen that the test's parameter describes.
class ShownOnScreen : public DevToolsPage, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override
    {
        DevToolsPage::SetUp();
        session.page.screen = GetParam();
    }
};

// The middle of game pixel (x, y), where the canvas is on the page, in CSS pixels.
struct PagePoint {
    double x = 0;
    double y = 0;
};

std::optional<PagePoint> over_game_pixel(Browser& browser, int x, int y)
{
    const std::optional<PageBox> canvas = element_box(browser, "canvas");
    if (!canvas)
        return std::nullopt;
    return PagePoint{canvas->left + (x + 0.5) * canvas->width / game_width,
                     canvas->top + (y + 0.5) * canvas->height / game_height};
}

// A finger on the page over game pixel (x, y).
::testing::AssertionResult finger(Browser& browser, const char* type, int x, int y, int id = 0)
{
    const std::optional<PagePoint> at = over_game_pixel(browser, x, y);
    if (!at)
        return ::testing::AssertionFailure() << "no canvas on the page";
    if (!touch_page(browser, type, at->x, at->y, id))
        return ::testing::AssertionFailure() << "the page took no " << type;
    return ::testing::AssertionSuccess();
}

// A tap (touch screens) or a click (desktops) on the middle of a control.
::testing::AssertionResult press_control(Browser& browser, const std::string& id, bool by_touch)
{
    const std::optional<PageBox> box = element_box(browser, id);
    if (!box || box->width <= 0)
        return ::testing::AssertionFailure() << "no control '" << id << "' shown on the page";
    const double x = box->left + box->width / 2;
    const double y = box->top + box->height / 2;
    if (by_touch) {
        if (!touch_page(browser, "touchStart", x, y, 0) || !touch_page(browser, "touchEnd", x, y, 0))
            return ::testing::AssertionFailure() << "the page took no tap on '" << id << "'";
        return ::testing::AssertionSuccess();
    }
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        const std::string event = std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) +
                                  ",\"y\":" + std::to_string(y) + ",\"button\":\"left\",\"clickCount\":1}";
        if (send_command(browser, "Input.dispatchMouseEvent", event).empty())
            return ::testing::AssertionFailure() << "the page took no click on '" << id << "'";
    }
    return ::testing::AssertionSuccess();
}

std::string status_line(Browser& browser)
{
    return evaluate(browser, "document.getElementById('status').textContent");
}

TEST_F(DevToolsPage, AfterEscapeThePageSaysTheRunHasEndedAndHowToPlayAgain)
{
    ASSERT_TRUE(start_game());
    tap(view, "Escape");
    ASSERT_TRUE(view.wait_for_exit(condition_deadline).exited);
    const std::string said = status_line(*browser);
    EXPECT_NE(said.find("The run has ended"), std::string::npos) << said;
    EXPECT_NE(said.find("Reload the page to play again"), std::string::npos) << said;
}

TEST_F(DevToolsPage, AMissingPictureShowsItsLineOnThePage)
{
    std::filesystem::remove(folder.path + "/img/head.bmp");
    ASSERT_TRUE(launch());
    // It fails as the page starts: as long as a start may take.
    const ExitResult result = view.wait_for_exit(start_up_deadline);
    ASSERT_TRUE(result.exited) << "the page never said the run had ended within " << seconds_text(start_up_deadline)
                               << "; its status line: '" << status_line(*browser) << "'";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(status_line(*browser), "mordavex: cannot load img/head.bmp: Couldn't open img/head.bmp");
    EXPECT_EQ(evaluate(*browser, "document.getElementById('status').className"), "error");
}

// One of the page's own files missing from its host, or damaged there.
enum class Damage { missing, cut_in_half, emptied };
struct BrokenFile {
    const char* name;
    const char* file;
    Damage damage;
    const char* said;  // what the status line must say
};

// What gzip makes of nothing: a file that unpacks, to no pictures.
const std::vector<uint8_t> gzip_of_nothing{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void PrintTo(const BrokenFile& f, std::ostream* out) { *out << f.name; }

class PageWithABrokenFile : public DevToolsPage, public ::testing::WithParamInterface<BrokenFile> {};

// Within seconds the page says which file failed and that reloading will
// not help, as the host must be fixed; the run ends as one that cannot
// start does.
TEST_P(PageWithABrokenFile, SaysWhatFailedAndThatTheSiteNeedsFixing)
{
    const BrokenFile broken = GetParam();
    session.page.change = [&](const std::string& page) {
        const std::string path = page + "/" + broken.file;
        if (broken.damage == Damage::cut_in_half) {
            std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        } else if (broken.damage == Damage::emptied) {
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(gzip_of_nothing.data()), gzip_of_nothing.size());
        } else {
            std::filesystem::remove(path);
        }
    };
    ASSERT_TRUE(launch());
    // It fails as the page starts: as long as a start may take.
    const ExitResult result = view.wait_for_exit(start_up_deadline);
    const std::string said = status_line(*browser);
    ASSERT_TRUE(result.exited) << "the page never said the run had ended within " << seconds_text(start_up_deadline)
                               << "; its status line: '" << said << "'";
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(said.find(broken.said), std::string::npos) << said;
    EXPECT_NE(said.find("Reloading will not help: the site needs fixing."), std::string::npos) << said;
    EXPECT_EQ(evaluate(*browser, "document.getElementById('status').className"), "error");
    // The browser's own lines about the failed load are expected here.
    evaluate(*browser, "0");
    browser->page_errors.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageWithABrokenFile,
    ::testing::Values(BrokenFile{"GameScriptMissing", "index.js", Damage::missing, "missing index.js (404"},
                      BrokenFile{"GameCodeMissing", "index.wasm", Damage::missing, "missing index.wasm (404"},
                      BrokenFile{"GameCodeCutShort", "index.wasm", Damage::cut_in_half, "index.wasm on the site is damaged"},
                      BrokenFile{"PicturesMissing", "pictures.data.gz", Damage::missing, "missing pictures.data.gz (404"},
                      BrokenFile{"PicturesCutShort", "pictures.data.gz", Damage::cut_in_half,
                                 "pictures.data.gz on the site is damaged"},
                      BrokenFile{"PicturesNotAPackage", "pictures.data.gz", Damage::emptied,
                                 "pictures.data.gz on the site is damaged (it is not a package of pictures)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a static host does to the bytes, the page plays.
struct Host {
    const char* name;
    FileServer::Encoding encoding;
};

void PrintTo(const Host& host, std::ostream* out) { *out << host.name; }

class ServedBy : public DevToolsPage, public ::testing::WithParamInterface<Host> {};

TEST_P(ServedBy, AnyStaticHostThePagePlays)
{
    session.page.encoding = GetParam().encoding;
    ASSERT_TRUE(start_game());
    view.key("space", true);
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }));
    view.key("space", false);
}

INSTANTIATE_TEST_SUITE_P(Page, ServedBy,
                         ::testing::Values(Host{"AHostThatCompressesNothing", FileServer::Encoding::none},
                                           Host{"AHostThatGzipsOnTheWay", FileServer::Encoding::gzip},
                                           Host{"AHostThatMarksGzFilesAsGzipEncoded",
                                                FileServer::Encoding::gz_files_marked}),
                         [](const auto& info) { return std::string(info.param.name); });

// A browser without what the page needs is told plainly that it is too old:
// one that cannot give a worker the canvas (Firefox before 105, Safari
// before 16.4), or, where the pictures come gzipped, one without
// DecompressionStream (Firefox before 113); where the host has had the
// browser unpack them, that one plays.
struct MissingFeature {
    const char* name;
    const char* hiding;  // the script that hides it, run before the page's own
};

void PrintTo(const MissingFeature& feature, std::ostream* out) { *out << feature.name; }

class WithoutAFeature : public DevToolsPage, public ::testing::WithParamInterface<MissingFeature> {};

TEST_P(WithoutAFeature, ABrowserIsToldItIsTooOld)
{
    ASSERT_TRUE(launch());
    ASSERT_FALSE(send_command(*browser, "Page.addScriptToEvaluateOnNewDocument",
                              std::string("{\"source\":\"") + GetParam().hiding + "\"}")
                     .empty());
    ASSERT_FALSE(send_command(*browser, "Page.reload", "{\"ignoreCache\":true}").empty());
    // The reloaded page starts again.
    ASSERT_TRUE(wait_until([&] { return status_line(*browser).find("too old") != std::string::npos; },
                           start_up_deadline))
        << "no word that the browser is too old within " << seconds_text(start_up_deadline)
        << "; the status line says: '" << status_line(*browser) << "'";
    const std::string said = status_line(*browser);
    EXPECT_NE(said.find("Firefox 113, Safari 16.4 and later"), std::string::npos) << said;
    EXPECT_EQ(said.find("Reload"), std::string::npos) << said;
    EXPECT_EQ(evaluate(*browser, "document.getElementById('status').dataset.exitStatus"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Page, WithoutAFeature,
    ::testing::Values(MissingFeature{"DecompressionStream", "delete window.DecompressionStream"},
                      MissingFeature{"OffscreenCanvas", "delete window.OffscreenCanvas"},
                      MissingFeature{"TransferControlToOffscreen",
                                     "delete HTMLCanvasElement.prototype.transferControlToOffscreen"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevToolsPage, ABrowserWithoutDecompressionStreamPlaysWhereTheHostUnpacks)
{
    session.page.encoding = FileServer::Encoding::gz_files_marked;
    ASSERT_TRUE(launch());
    ASSERT_FALSE(send_command(*browser, "Page.addScriptToEvaluateOnNewDocument",
                              "{\"source\":\"delete window.DecompressionStream\"}")
                     .empty());
    ASSERT_FALSE(send_command(*browser, "Page.reload", "{\"ignoreCache\":true}").empty());
    ASSERT_TRUE(first_frame());
    EXPECT_EQ(evaluate(*browser, "typeof DecompressionStream"), "undefined");
}

// On a phone's screen, in either orientation: fingers steer, slam, and bring
// a new table, pixel-exact against the composed frames.
using OnAPhone = ShownOnScreen;

TEST_P(OnAPhone, AFingerSteersTheFistAndHoldsItDownUntilItLifts)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(finger(*browser, "touchStart", 150, 100));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == 50 && f.arm_y == lowest_y; }))
        << "the fist under the finger, driven down while it stays";
    for (const int x : {400, 600, 20}) {
        ASSERT_TRUE(finger(*browser, "touchMove", x, 200));
        EXPECT_TRUE(wait_for_frame([&](const FramePlacement& f) { return f.arm_x == x - pointer_offset; }))
            << "finger at " << x;
    }
    ASSERT_TRUE(finger(*browser, "touchEnd", 20, 200));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; })) << "risen once lifted";
}

TEST_P(OnAPhone, AFingerHeldOverTheTableSmashesItAndNewTableBringsAnother)
{
    ASSERT_TRUE(start_game());
    const FramePlacement before = shown;
    const int over_the_table = slam_arm_x(before.table_x) + pointer_offset;
    ASSERT_TRUE(finger(*browser, "touchStart", over_the_table, 100));
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.table_smashed; }));
    EXPECT_EQ(shown.table_x, before.table_x) << "smashed where it stood";
    EXPECT_EQ(shown.table_y, before.table_y);
    ASSERT_TRUE(finger(*browser, "touchEnd", over_the_table, 100));
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }));
    EXPECT_TRUE(shown.table_smashed) << "stays smashed until a new table";

    ASSERT_TRUE(press_control(*browser, "new-table", true));
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }));
    EXPECT_EQ(shown.arm_y, rest_y) << "a tap on the control is no slam: the frame showed "
                                   << describe_placement(shown);
}

TEST_P(OnAPhone, ACancelledTouchReleasesTheSlamAndTheNextTouchSteers)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(finger(*browser, "touchStart", 0, 100));
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == -100 && f.arm_y == lowest_y; }));
    ASSERT_TRUE(finger(*browser, "touchCancel", 0, 100));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }))
        << "a cancelled touch lets the fist rise";
    // Browsers give the next touch the identifier the cancelled one had.
    ASSERT_TRUE(finger(*browser, "touchStart", 300, 100));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == 200; }))
        << "the next touch steers again";
    ASSERT_TRUE(finger(*browser, "touchEnd", 300, 100));
}

// A finger that slides off the room and lifts over the controls lets go.
TEST_P(OnAPhone, AFingerLiftedOffTheRoomLetsTheFistRise)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(finger(*browser, "touchStart", 100, 100));
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == lowest_y; }));
    const std::optional<PageBox> controls = element_box(*browser, "controls");
    ASSERT_TRUE(controls);
    const double x = controls->left + controls->width / 2;
    const double y = controls->top + controls->height - 2;
    ASSERT_TRUE(touch_page(*browser, "touchMove", x, y, 0));
    ASSERT_TRUE(touch_page(*browser, "touchEnd", x, y, 0));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }))
        << "the finger lifted over the controls, and the fist stayed down";
}

TEST_P(OnAPhone, FullScreenFillsTheScreenAndPlayGoesOn)
{
    ASSERT_TRUE(start_game());
    ASSERT_EQ(evaluate(*browser, "String(document.fullscreenEnabled)"), "true") << "no Fullscreen API here";
    ASSERT_TRUE(press_control(*browser, "full-screen", true));
    EXPECT_TRUE(wait_until([&] { return evaluate(*browser, "String(!!document.fullscreenElement)") == "true"; }))
        << "the page never went full screen";
    ASSERT_TRUE(finger(*browser, "touchStart", 300, 100));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_x == 200; })) << "steering, full screen";
    ASSERT_TRUE(finger(*browser, "touchEnd", 300, 100));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return f.arm_y == rest_y; }));
}

INSTANTIATE_TEST_SUITE_P(Page, OnAPhone, ::testing::Values(phone_portrait, phone_landscape), screen_name);

TEST_F(DevToolsPage, NewTableWorksWithAMouseToo)
{
    ASSERT_TRUE(start_game());
    const FramePlacement before = shown;
    ASSERT_TRUE(slam_the_table(before));
    ASSERT_TRUE(press_control(*browser, "new-table", false));
    EXPECT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }));
}

// On any screen the room is the largest 4:3 box beside the page's controls,
// on whole CSS pixels, the page never scrolls sideways, and a pointer over
// canvas pixel x puts the fist at x - 100.
using OnAnyScreen = ShownOnScreen;

TEST_P(OnAnyScreen, TheRoomIsTheLargestThatFitsAndThePointerMapsExactly)
{
    ASSERT_TRUE(start_game());
    const std::optional<PageBox> room = element_box(*browser, "room");
    const std::optional<PageBox> canvas = element_box(*browser, "canvas");
    ASSERT_TRUE(room && canvas);
    const int fitting = static_cast<int>(std::floor(std::min(room->width, room->height * 4 / 3) / aspect_step)) *
                        aspect_step;
    EXPECT_EQ(canvas->width, fitting) << "room " << room->width << "x" << room->height;
    EXPECT_EQ(canvas->height * 4, canvas->width * 3) << "4:3";
    EXPECT_EQ(canvas->left, std::floor(canvas->left)) << "on a whole CSS pixel";
    EXPECT_EQ(canvas->top, std::floor(canvas->top)) << "on a whole CSS pixel";
    EXPECT_LE(canvas->top + canvas->height, GetParam().height);
    EXPECT_EQ(evaluate(*browser, "String(document.documentElement.scrollWidth <= window.innerWidth)"), "true")
        << "the page scrolls sideways";
    EXPECT_EQ(evaluate(*browser, "String(document.documentElement.scrollHeight <= window.innerHeight)"), "true")
        << "the page scrolls";

    // Whole CSS pixels across the room, left edge to right edge: each maps
    // to the game pixel the browser computes for it.
    const int left = static_cast<int>(canvas->left);
    const int y = static_cast<int>(canvas->top + canvas->height / 4);
    for (const int css_x : {left, left + static_cast<int>(canvas->width / 3), left + static_cast<int>(canvas->width) - 1}) {
        const int game_x = static_cast<int>((css_x - left) * game_width / canvas->width);
        const std::string event = "{\"type\":\"mouseMoved\",\"x\":" + std::to_string(css_x) +
                                  ",\"y\":" + std::to_string(y) + "}";
        ASSERT_FALSE(send_command(*browser, "Input.dispatchMouseEvent", event).empty());
        EXPECT_TRUE(wait_for_frame([&](const FramePlacement& f) { return f.arm_x == game_x - pointer_offset; },
                                   game_x - pointer_offset))
            << "pointer at CSS x " << css_x << ", game x " << game_x;
    }
}

INSTANTIATE_TEST_SUITE_P(Page, OnAnyScreen,
                         ::testing::Values(phone_portrait, phone_landscape, Screen{1024, 768, false},
                                           Screen{1920, 1080, false}),
                         screen_name);

// After one visit the page plays with its server gone: every file it needs
// comes from the service worker's cache.
TEST_F(DevToolsPage, PlaysAgainOfflineAfterOneVisit)
{
    ASSERT_TRUE(start_game());
    const std::string cached = evaluate(
        *browser, "navigator.serviceWorker.ready"
                  ".then(() => caches.keys()).then((names) => Promise.all(names.map((name) => caches.open(name))))"
                  ".then((caches) => Promise.all(caches.map((cache) => cache.keys())))"
                  ".then((lists) => String(lists.flat().length))");
    EXPECT_GE(std::atoi(cached.c_str()), 9) << "the page's files in the offline cache";
    session.site.reset();  // the server is gone
    ASSERT_FALSE(send_command(*browser, "Page.reload", "{}").empty());
    EXPECT_TRUE(first_frame()) << "the first frame, offline";
    EXPECT_EQ(shown.arm_y, rest_y);
}

// Which release's frame a screenshot shows, the arm at rest under the
// pointer: 1 or 2, or 0 when it is exactly neither (a mix of the two, or a
// broken page).
int release_shown(const Picture& shot, const TestPictures& release_1, const TestPictures& release_2)
{
    const auto at_rest = [&](const TestPictures& pictures) {
        const std::optional<FramePlacement> f = read_frame(shot, pictures, 220);
        return f && f->arm_x == 220 && f->arm_y == rest_y;
    };
    return at_rest(release_1) ? 1 : at_rest(release_2) ? 2 : 0;
}

// The names of the page's caches, one line each.
std::string cache_names(Browser& browser)
{
    return evaluate(browser, "caches.keys().then((names) => names.sort().join('\\n'))");
}

// Many static hosts let browsers keep every file for a while. A player who
// has played one release still gets the next: within two reloads, never a
// page that mixes the two, and then offline too.
class BehindACachingHost : public DevToolsPage {
protected:
    void SetUp() override
    {
        DevToolsPage::SetUp();
        session.page.caching = FileServer::Caching::ten_minutes;
    }

    // Reloads the page and waits for an exact frame of either release.
    int reload_and_see(const TestPictures& release_2)
    {
        if (send_command(*browser, "Page.reload", "{}").empty())
            return -1;
        int release = 0;
        // The reloaded page starts again.
        wait_until(
            [&] {
                // Refused while the loading page has not placed its room yet: asked again.
                move_pointer_over_canvas(*browser, 320, 240);
                release = release_shown(view.screenshot(), pictures, release_2);
                return release != 0;
            },
            start_up_deadline);
        return release;
    }
};

TEST_F(BehindACachingHost, ANewReleaseShowsWithinTwoReloadsAndThenPlaysOffline)
{
    ASSERT_TRUE(start_game());
    ASSERT_EQ(evaluate(*browser, "navigator.serviceWorker.ready.then(() => 'ready')"), "ready");
    ASSERT_TRUE(wait_until([&] { return evaluate(*browser, "String(!!navigator.serviceWorker.controller)") == "true"; }))
        << "the service worker never took the page";
    const std::string release_1_cache = cache_names(*browser);

    // Release 2 goes up in its place: other pictures, so another service worker.
    TestPictures release_2 = make_test_pictures();
    for (int y = 0; y < 40; ++y)
        for (int x = 120; x < release_2.head.width; ++x)
            release_2.head.at(x, y) = key_colour;
    const std::string release_2_folder = folder.path + "/release-2";
    std::filesystem::create_directories(release_2_folder);
    ASSERT_TRUE(write_test_pictures(release_2_folder, release_2));
    ASSERT_TRUE(launcher.offers.page->pack_pictures(session, release_2_folder));

    const int first = reload_and_see(release_2);
    ASSERT_NE(first, 0) << "the first reload showed neither release exactly within " << seconds_text(start_up_deadline)
                        << ": a mix, or a broken page";
    if (first == 1) {
        // The new release's worker installs meanwhile, and takes over.
        EXPECT_TRUE(wait_until([&] {
            const std::string names = cache_names(*browser);
            return !names.empty() && names != release_1_cache && names.find('\n') == std::string::npos;
        })) << "release 2 never took over; the caches: " << cache_names(*browser);
        const int second = reload_and_see(release_2);
        ASSERT_EQ(second, 2) << "the second reload showed " << (second == 1 ? "release 1 still" : "neither release exactly");
    }

    session.site.reset();  // the host is gone
    EXPECT_EQ(reload_and_see(release_2), 2) << "release 2, offline";
}

// Every shift of the page's layout the browser saw, from the navigation on,
// that no input caused: "VALUE by ID, ID; ..." (ids of the boxes that moved).
constexpr const char* layout_shifts =
    "(() => { const observer = new PerformanceObserver(() => {});"
    " observer.observe({type: 'layout-shift', buffered: true});"
    " return observer.takeRecords().filter((shift) => !shift.hadRecentInput).map((shift) => shift.value.toFixed(4) +"
    " ' by ' + shift.sources.map((source) => source.node ? (source.node.id || source.node.nodeName) : '?').join(', '))"
    ".join('; '); })()";

// The page loads without moving under the player's eyes: the room is placed
// before the first paint, on a desktop's window as on a phone's screen.
using LoadedOn = ShownOnScreen;

TEST_P(LoadedOn, NothingOnThePageShiftsFromTheNavigationToTheFirstFrame)
{
    ASSERT_TRUE(start_game());
    EXPECT_EQ(evaluate(*browser, layout_shifts), "");
}
INSTANTIATE_TEST_SUITE_P(Page, LoadedOn, ::testing::Values(desktop_screen, phone_portrait), screen_name);

// Going to another page and back restores this one as it was, from the
// browser's back/forward cache, and the game goes on.
TEST_F(DevToolsPage, BackFromAnotherPageRestoresThisOneAndPlayGoesOn)
{
    ASSERT_TRUE(start_game());
    ASSERT_EQ(evaluate(*browser, "addEventListener('pageshow', (event) => { window.restoredAsItWas = event.persisted; }),"
                                 " 'listening'"),
              "listening");
    const std::string elsewhere = "elsewhere.html";
    {
        std::ofstream page(session.page.folder + "/" + elsewhere);
        page << "<!doctype html><html lang=\"en\"><title>Elsewhere</title><link rel=\"icon\" href=\"icon-32.png\"><p>Another page of the same host.</p>";
    }
    const std::string elsewhere_url = session.page.url.substr(0, session.page.url.rfind('/') + 1) + elsewhere;
    ASSERT_FALSE(send_command(*browser, "Page.navigate", "{\"url\":" + json_string(elsewhere_url) + "}").empty());
    ASSERT_TRUE(wait_until([&] { return evaluate(*browser, "document.title") == "Elsewhere"; }))
        << "the other page never showed";
    ASSERT_FALSE(evaluate(*browser, "history.back(), 'back'").empty());
    const bool restored = wait_until([&] { return evaluate(*browser, "String(window.restoredAsItWas)") == "true"; });
    std::string refusals;
    for (const std::string& refusal : browser->back_forward_cache_refusals)
        refusals += refusal + "\n";
    ASSERT_TRUE(restored) << "the page was not restored from the back/forward cache (window.restoredAsItWas is "
                          << evaluate(*browser, "String(window.restoredAsItWas)") << ")\n"
                          << refusals;
    const int x = shown.arm_x + pointer_offset + 120;
    view.move_pointer(x, 200);
    EXPECT_TRUE(wait_for_frame([&](const FramePlacement& f) { return f.arm_x == x - pointer_offset; }))
        << "the restored game does not follow the pointer";
}

// Played through, the page leaves nothing deprecated in the browser's log
// and no issue for DevTools to list.
TEST_F(DevToolsPage, ThePageUsesNothingDeprecatedAndRaisesNoIssue)
{
    ASSERT_TRUE(start_game());
    const FramePlacement before = shown;
    ASSERT_TRUE(slam_the_table(before));
    tap(view, "n");
    ASSERT_TRUE(wait_for_frame([](const FramePlacement& f) { return !f.table_smashed; }));
    // One more round trip, so that every event the browser sent so far is read.
    ASSERT_EQ(evaluate(*browser, "'read'"), "read");
    std::string issues;
    for (const std::string& issue : browser->page_issues)
        issues += issue + "\n";
    EXPECT_TRUE(browser->page_issues.empty()) << issues;
}

// Chromium finds no page installable in an off-the-record context, which a
// fresh context of the shared browser is: this test has a browser of its own.
TEST_F(DevToolsPage, ChromiumFindsThePageInstallable)
{
    session.page.browser_of_its_own = true;
    ASSERT_TRUE(start_game());
    ASSERT_EQ(evaluate(*browser, "navigator.serviceWorker.ready.then(() => 'ready')"), "ready");
    const std::string reply = send_command(*browser, "Page.getInstallabilityErrors", "{}");
    EXPECT_NE(reply.find("\"installabilityErrors\":[]"), std::string::npos) << reply;
}

// What a keyboard alone cannot see in the frames: where the keyboard is,
// shown, and the full-screen key, named on the help line.
TEST_F(DevToolsPage, TheKeyboardIsShownWhereItIsAndItsFullScreenKeyWorks)
{
    ASSERT_TRUE(start_game());
    const auto focus = [&] {
        return evaluate(*browser, "(() => { const e = document.activeElement; return e.id + ' ' +"
                                  " e.matches(':focus-visible') + ' ' + getComputedStyle(e).outlineStyle; })()");
    };
    EXPECT_EQ(focus(), "canvas true solid") << "the room has the keyboard as the page loads, and shows it";
    tap(view, "Tab");
    EXPECT_EQ(focus(), "new-table true solid");
    tap(view, "Tab");
    EXPECT_EQ(focus(), "full-screen true solid");

    const std::string help = evaluate(*browser, "document.getElementById('help').textContent");
    EXPECT_NE(help.find("F for full screen"), std::string::npos) << help;
    for (const char* wanted : {"true", "false"}) {
        tap(view, "f");
        EXPECT_TRUE(wait_until([&] { return evaluate(*browser, "String(!!document.fullscreenElement)") == wanted; }))
            << "full screen never became " << wanted << " after F";
    }
    tap(view, "Return");
    EXPECT_TRUE(wait_until([&] { return evaluate(*browser, "String(!!document.fullscreenElement)") == "true"; }))
        << "Enter on \"Full screen\" did not fill the screen";
    EXPECT_EQ(focus(), "full-screen true solid") << "pressed from the keyboard, the button keeps it";
}

TEST_F(DevToolsPage, TheHelpLineNamesThePlayersOwnControls)
{
    ASSERT_TRUE(start_game());
    EXPECT_NE(evaluate(*browser, "document.getElementById('help').textContent").find("mouse"), std::string::npos);
    ASSERT_TRUE(show_on_screen(*browser, phone_portrait));
    ASSERT_TRUE(first_frame());
    const std::string help = evaluate(*browser, "document.getElementById('help').textContent");
    EXPECT_NE(help.find("Touch"), std::string::npos) << help;
    EXPECT_EQ(help.find("Space"), std::string::npos) << help;
}

}  // namespace
