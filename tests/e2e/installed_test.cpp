// The installed game, started as its menu entry says and as the `mordavex`
// command from any folder. Run by the install tests, which name what was
// installed in MORDAVEX_INSTALLED_ENTRY (the menu entry).
#include "played_game.h"
#include "shipped_frame.h"

#include <cstdlib>
#include <fstream>

namespace {

std::string entry_value(const std::string& key)
{
    const char* entry_path = std::getenv("MORDAVEX_INSTALLED_ENTRY");
    std::ifstream entry(entry_path != nullptr ? entry_path : "");
    std::string line;
    while (std::getline(entry, line)) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

class InstalledGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("MORDAVEX_INSTALLED_ENTRY") == nullptr)
            GTEST_SKIP() << "run by the install tests, which set MORDAVEX_INSTALLED_ENTRY";
        ASSERT_FALSE(command.empty());
        ASSERT_FALSE(data_folder.empty());
        ASSERT_TRUE(server.running()) << server.failure;
    }

    // Starts the installed command in `folder` and waits for its window.
    ::testing::AssertionResult start_in(const std::string& folder)
    {
        game.emplace(std::vector<std::string>{command},
                     std::map<std::string, std::string>{{"DISPLAY", server.display_name}}, folder);
        const ::testing::AssertionResult found = find_game_window(server.display, *game, window);
        if (found)
            window.move_pointer(320, 240);  // the arm clear of the head
        return found;
    }

    // True once the window shows the first frame of the installed pictures.
    bool shows_installed_pictures()
    {
        const KnownRegion region = head_over_background(data_folder);
        // The game fills its window: the region stands right where the layout
        // puts it. Its first frame: still the start.
        return region.picture.width > 0 && wait_until(
                                               [&] {
                                                   const std::optional<Point> corner =
                                                       find_known_region(window.window_screenshot(), region);
                                                   return corner && corner->x == 0 && corner->y == 0;
                                               },
                                               start_up_deadline);
    }

    void quit_with_escape()
    {
        EXPECT_TRUE(window.tap("Escape"));
        const ExitResult result = game->wait_for_exit();
        EXPECT_TRUE(result.exited) << game->report();
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(game->output(), "");
    }

    const std::string command = entry_value("Exec");
    const std::string data_folder = entry_value("Path");
    XServer server;
    std::optional<ChildProcess> game;
    GameWindow window;
};

TEST_F(InstalledGame, StartsFromItsMenuEntryAndQuitsOnEscape)
{
    ASSERT_TRUE(start_in(data_folder));
    EXPECT_TRUE(shows_installed_pictures())
        << "no first frame of the installed pictures within " << seconds_text(start_up_deadline);
    quit_with_escape();
}

TEST_F(InstalledGame, CommandPlaysTheInstalledPicturesInAFolderWithoutItsOwn)
{
    TempFolder empty;
    ASSERT_TRUE(start_in(empty.path));
    EXPECT_TRUE(shows_installed_pictures())
        << "no first frame of the installed pictures within " << seconds_text(start_up_deadline);
    quit_with_escape();
}

TEST_F(InstalledGame, CommandPlaysAFoldersOwnPictures)
{
    TempFolder own;
    const TestPictures pictures = make_test_pictures();
    ASSERT_TRUE(write_test_pictures(own.path, pictures));
    ASSERT_TRUE(start_in(own.path));
    ASSERT_TRUE(locate_game_area(window)) << "the folder's own pictures are not shown";
    EXPECT_TRUE(wait_until([&] {
        const std::optional<FramePlacement> frame = read_frame(window.screenshot(), pictures, 220);
        return frame && frame->arm_x == 220;
    }));
    quit_with_escape();
}

}  // namespace
