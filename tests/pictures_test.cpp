// The shipped pictures fit the layout and key cleanly on both SDL builds.
#include "checkout_paths.h"
#include "scene.h"
#include "sdl_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

// A row of the parameter table. keyed says whether the picture must hold see-through pixels.
struct ShippedPicture {
    const char* file;  // as the game reads it, under the shipped pictures' parent
    int width;
    int height;
    bool keyed;
};

// GoogleTest prints a parameter by its file alone.
void PrintTo(const ShippedPicture& c, std::ostream* out) { *out << c.file; }

class Shipped : public ::testing::TestWithParam<ShippedPicture> {
protected:
    // Each parameter starts and quits SDL on the dummy driver, so SDL_LoadBMP runs without a
    // display.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
    void TearDown() override { SDL_Quit(); }
};

// Near green, but not the key: such a pixel would show as a green fringe.
bool greenish(Uint8 r, Uint8 g, Uint8 b) { return g > 150 && g > r + 60 && g > b + 60; }

TEST_P(Shipped, HasTheLayoutSizeAndAFringeFreeKey)
{
    const ShippedPicture p = GetParam();
    // file already carries the folder part the game reads it with, so only the shipped folder's
    // parent is joined in front.
    const std::string path = std::filesystem::path(shipped_img_dir).parent_path().string() + "/" + p.file;
    SDL_Surface* image = SDL_LoadBMP(path.c_str());
    ASSERT_NE(image, nullptr) << SDL_GetError();
    EXPECT_EQ(image->w, p.width);
    EXPECT_EQ(image->h, p.height);
    EXPECT_EQ(image->format->Amask, 0u) << "an alpha channel would defeat the colour key";

    int see_through = 0;
    int fringe = 0;
    // Only an exact key match counts as see-through. A near miss such as (10, 200, 20) passes
    // greenish, since 200 > 150, 200 > 70 and 200 > 80, and counts as fringe.
    for (const Rgb c : read_surface(image).pixels) {
        if (c.r == key_red && c.g == key_green && c.b == key_blue)
            ++see_through;
        else if (greenish(c.r, c.g, c.b))
            ++fringe;
    }
    SDL_FreeSurface(image);

    EXPECT_EQ(fringe, 0) << "greenish pixels that are not the key";
    // Sprites need some key pixels. A background must have none, since it is drawn with no key.
    if (p.keyed)
        EXPECT_GT(see_through, 0) << "a sprite with no see-through pixel";
    else
        EXPECT_EQ(see_through, 0) << "pure green in the background shows as green";
}

// Each test is named after its file's stem.
INSTANTIATE_TEST_SUITE_P(Img, Shipped,
                         ::testing::Values(
                             ShippedPicture{background_path, background_layout.w, background_layout.h, false},
                             ShippedPicture{arm_path, arm_layout.w, arm_layout.h, true},
                             ShippedPicture{head_path, head_layout.w, head_layout.h, true},
                             ShippedPicture{table_path, table_layout.w, table_layout.h, true},
                             ShippedPicture{table_smashed_path, table_layout.w, table_layout.h, true}),
                         [](const auto& info) { return std::filesystem::path(info.param.file).stem().string(); });

}  // namespace
