// The installed game, started the way the desktop's menu starts it.
#include "x_harness.h"

#include "SDL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int head_x = 475;
constexpr int rows_above_any_table = 140;

// A picture as SDL decodes it, in plain RGB, with the key colour kept as is.
Picture decoded(const std::string& path)
{
    SDL_Surface* image = SDL_LoadBMP(path.c_str());
    if (image == nullptr)
        return {};
    Picture picture = make_picture(image->w, image->h, Rgb{});
    SDL_LockSurface(image);
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            Uint32 value = 0;
            std::memcpy(&value,
                        static_cast<Uint8*>(image->pixels) + y * image->pitch + x * image->format->BytesPerPixel,
                        image->format->BytesPerPixel);
            Rgb& out = picture.at(x, y);
            SDL_GetRGB(value, image->format, &out.r, &out.g, &out.b);
        }
    }
    SDL_UnlockSurface(image);
    SDL_FreeSurface(image);
    return picture;
}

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
    const Picture background = decoded(path + "/img/backround.bmp");
    const Picture head = decoded(path + "/img/head.bmp");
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
