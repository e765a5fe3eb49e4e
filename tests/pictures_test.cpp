// The shipped pictures fit the layout and key cleanly on both SDL builds.
#include "scene.h"
#include "sdl_fixture.h"

#include <cstdlib>

namespace {

struct ShippedPicture {
    const char* file;
    int width;
    int height;
    bool keyed;
};

void PrintTo(const ShippedPicture& c, std::ostream* out) { *out << c.file; }

class Shipped : public ::testing::TestWithParam<ShippedPicture> {
protected:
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
    const std::string path = std::string(SHIPPED_IMG_DIR) + "/" + p.file;
    SDL_Surface* image = SDL_LoadBMP(path.c_str());
    ASSERT_NE(image, nullptr) << SDL_GetError();
    EXPECT_EQ(image->w, p.width);
    EXPECT_EQ(image->h, p.height);
    EXPECT_EQ(image->format->Amask, 0u) << "an alpha channel would defeat the colour key";

    int see_through = 0;
    int fringe = 0;
    for (const Rgb c : read_surface(image).pixels) {
        if (c.r == key_red && c.g == key_green && c.b == key_blue)
            ++see_through;
        else if (greenish(c.r, c.g, c.b))
            ++fringe;
    }
    SDL_FreeSurface(image);

    EXPECT_EQ(fringe, 0) << "greenish pixels that are not the key";
    if (p.keyed)
        EXPECT_GT(see_through, 0) << "a sprite with no see-through pixel";
    else
        EXPECT_EQ(see_through, 0) << "pure green in the background shows as green";
}

INSTANTIATE_TEST_SUITE_P(Img, Shipped,
                         ::testing::Values(ShippedPicture{"backround.bmp", 640, 480, false},
                                           ShippedPicture{"arm.bmp", 200, 297, true},
                                           ShippedPicture{"head.bmp", 171, 205, true},
                                           ShippedPicture{"table.bmp", 244, 154, true},
                                           ShippedPicture{"table_smashed.bmp", 244, 154, true}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
