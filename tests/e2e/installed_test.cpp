// The installed game, started the way the desktop's menu starts it.
#include "surface_picture.h"
#include "x_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int head_x = 475;
constexpr int rows_above_any_table = 140;

std::string entry_value(const std::string& entry_path, const std::string& key)
{
    std::ifstream entry(entry_path);
    std::string line;
    while (std::getline(entry, line)) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

TEST(InstalledGame, StartsFromItsMenuEntryAndQuitsOnEscape)
{
    const char* entry = std::getenv("MORDAVEX_INSTALLED_ENTRY");
    if (entry == nullptr)
        GTEST_SKIP() << "run by the install test, which sets MORDAVEX_INSTALLED_ENTRY";
    const std::string exec = entry_value(entry, "Exec");
    const std::string path = entry_value(entry, "Path");
    ASSERT_FALSE(exec.empty());
    ASSERT_FALSE(path.empty());

    XServer server;
    ASSERT_TRUE(server.running());
    GameProcess game(path, {exec}, {{"DISPLAY", server.display_name}});
    GameWindow window;
    ASSERT_TRUE(find_window(server.display, "Dovrik: MORDAVEX", window)) << game.output();
    window.move_pointer(320, 240);

    // The head is fixed: above any table it must lie keyed over the background
    // exactly as the installed pictures have it.
    const Picture background = read_bitmap_file(path + "/img/backround.bmp");
    const Picture head = read_bitmap_file(path + "/img/head.bmp");
    ASSERT_EQ(background.width, 640);
    ASSERT_EQ(head.width, 171);
    const bool first_frame_shown = wait_until([&] {
        const Picture shot = window.screenshot();
        for (int y = 0; y < rows_above_any_table; ++y) {
            for (int x = head_x; x < 640; ++x) {
                const Rgb sprite = head.at(x - head_x, y);
                const Rgb wanted = sprite == Rgb{0, 255, 0} ? background.at(x, y) : sprite;
                if (shot.at(x, y) != wanted)
                    return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(first_frame_shown);

    window.tap("Escape");
    const ExitResult result = game.wait_for_exit();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(game.output(), "");
}

}  // namespace
