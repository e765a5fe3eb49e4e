// Frames are composed layer by layer, with pure green see-through in sprites.
#include "checkout_paths.h"
#include "scene.h"
#include "sdl_fixture.h"

#include <filesystem>

namespace {

// name serves both as the test's name and as what GoogleTest prints for the case.
struct SceneCase {
    const char* name;
    FramePlacement where;
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

class Scene : public SdlGame, public ::testing::WithParamInterface<SceneCase> {};

// An empty string from first_difference means the drawn screen and the hand-composed frame agree
// in every pixel.
TEST_P(Scene, FrameMatchesTheLayersComposedByHand)
{
    const FramePlacement& where = GetParam().where;
    place(where);
    draw_scene(state);

    EXPECT_EQ(first_difference(compose_expected_frame(pictures, where), read_surface(state.screen)), "");
}

// Each line is arm x, arm y, table x, table y, then whether the smashed table shows. An arm x of
// -100 or 539 puts it partly off the 640-wide screen.
const SceneCase scene_cases[] = {
    {"ArmAtRestOverMiddleTable", {220, -150, 300, 250, false}},
    {"ArmLowestBehindTable", {250, 380, 200, 300, false}},
    {"ArmHalfOutOnTheLeft", {-100, 100, 122, 140, false}},
    {"ArmHalfOutOnTheRight", {539, 200, 521, 379, false}},
    {"TableUnderTheHead", {400, 0, 521, 140, true}},
    {"SmashedTableOverFallingArm", {300, 150, 320, 330, true}},
};

INSTANTIATE_TEST_SUITE_P(Layers, Scene, ::testing::ValuesIn(scene_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected frame is composed from the later placement alone, so anything left over from the
// first draw makes the comparison fail.
TEST_F(SdlGame, EachFrameRedrawsOverTheLastOne)
{
    place({100, 100, 150, 150, false});
    draw_scene(state);

    const FramePlacement later{400, -150, 300, 320, true};
    place(later);
    draw_scene(state);

    EXPECT_EQ(first_difference(compose_expected_frame(pictures, later), read_surface(state.screen)), "");
}

// The table is placed at 300,300 and the arm at 0,0. Each check picks one pixel where a sprite's
// key green must let the background show, or where the background's own green must stay.
TEST_F(SdlGame, GreenIsSeeThroughInSpritesButNotInTheBackground)
{
    state.shown_table_image = state.table_image;
    state.table_rect.x = 300;
    state.table_rect.y = 300;
    state.arm_rect.x = 0;
    state.arm_rect.y = 0;
    draw_scene(state);
    const Picture screen = read_surface(state.screen);

    EXPECT_EQ(screen.at(0, 255), key_colour) << "the background's own green stays";
    EXPECT_EQ(screen.at(90, 220), pictures.background.at(90, 220)) << "through the hole in the fist";
    EXPECT_EQ(screen.at(10, 10), pictures.background.at(10, 10)) << "beside the arm's see-through edge";
    EXPECT_EQ(screen.at(350, 305), pictures.background.at(350, 305)) << "above the table top";
    // The head's layout puts it at x 475, so 485 is 10 pixels into the head.
    EXPECT_EQ(screen.at(475 + 10, 160), pictures.background.at(485, 160)) << "through the head's corner";
}

// The arm at -100 and the table at 379 are chosen so their blits get clipped. SDL writes the
// clipped rectangle back into the destination, which is why the stored rectangles are checked
// after drawing.
TEST_F(SdlGame, LayoutSurvivesDrawing)
{
    // Blits write the clipped rectangle back; the layout must not shrink or move.
    state.shown_table_image = state.table_image;
    state.table_rect.x = 400;
    state.table_rect.y = 379;
    state.arm_rect.x = -100;
    state.arm_rect.y = 380;
    draw_scene(state);
    EXPECT_EQ(state.table_rect.x, 400);
    EXPECT_EQ(state.table_rect.y, 379);
    EXPECT_EQ(state.arm_rect.x, -100);
    EXPECT_EQ(state.arm_rect.y, 380);
    EXPECT_EQ(state.head_rect.x, 475);
    EXPECT_EQ(state.head_rect.y, 0);
    EXPECT_EQ(state.background_rect.w, 640);
    EXPECT_EQ(state.background_rect.h, 480);
}

// The background grows to 700x520, with red outside the top-left 640x480. Sprites are freed and
// reloaded so the new file is read. The frame is still composed from the original pictures, so any
// red that shows fails the comparison.
TEST_F(SdlGame, OnlyTheTopLeftOfALargerBackgroundShows)
{
    Picture big = make_picture(700, 520, Rgb{200, 10, 10});
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            big.at(x, y) = pictures.background.at(x, y);
    ASSERT_TRUE(write_file("img/backround.bmp", encode_bmp24(big)));
    free_sprites(state);
    ASSERT_TRUE(load_sprites(state));

    state.shown_table_image = state.table_image;
    state.table_rect.x = 200;
    state.table_rect.y = 200;
    state.arm_rect.x = 0;
    state.arm_rect.y = -150;
    draw_scene(state);
    EXPECT_EQ(first_difference(compose_expected_frame(pictures, placement()), read_surface(state.screen)), "");
}

TEST_F(SdlGame, LayoutIsSetWhenThePicturesLoad)
{
    // The rectangles are copied when the array is built, right after SetUp's load_sprites and
    // start_play.
    const struct {
        const char* name;
        SDL_Rect rect;
        SDL_Rect layout;
    } placed[] = {{"background", state.background_rect, background_layout},
                  {"arm", state.arm_rect, arm_layout},
                  {"head", state.head_rect, head_layout},
                  {"table", state.table_rect, table_layout}};
    for (const auto& p : placed) {
        EXPECT_EQ(p.rect.x, p.layout.x) << p.name;
        EXPECT_EQ(p.rect.y, p.layout.y) << p.name;
        EXPECT_EQ(p.rect.w, p.layout.w) << p.name;
        EXPECT_EQ(p.rect.h, p.layout.h) << p.name;
    }
    EXPECT_EQ(state.arm_y, arm_layout.y) << "the arm starts where the layout puts it";
    // The pictures as they were written, not as the layout wants them.
    EXPECT_EQ(state.arm_image->w, pictures.arm.width);
    EXPECT_EQ(state.arm_image->h, pictures.arm.height);
    EXPECT_TRUE(state.arm_image->flags & SDL_SRCCOLORKEY);
    EXPECT_FALSE(state.background_image->flags & SDL_SRCCOLORKEY);
    EXPECT_FALSE(state.arm_image->flags & SDL_RLEACCEL) << "keyed alone, no run-length";
}

// The shipped pictures are read twice: once by the test's own reader to compose the expected
// frames, and once by load_sprites after moving into their folder. The fixture's WorkingDirectory
// restores the folder at teardown.
TEST_F(SdlGame, ShippedPicturesKeyAndLayerInTheFormatsTheyAreStoredIn)
{
    const std::string img = shipped_img_dir;
    const std::string root = std::filesystem::path(img).parent_path().string() + "/";
    TestPictures shipped{read_bitmap_file(root + background_path), read_bitmap_file(root + arm_path),
                         read_bitmap_file(root + head_path), read_bitmap_file(root + table_path),
                         read_bitmap_file(root + table_smashed_path)};
    ASSERT_EQ(shipped.arm.width, 200);
    std::filesystem::current_path(std::filesystem::path(shipped_img_dir).parent_path());
    free_sprites(state);
    ASSERT_TRUE(load_sprites(state));

    for (const FramePlacement where :
         {FramePlacement{220, -150, 300, 250, false}, FramePlacement{150, 200, 160, 330, true},
          FramePlacement{500, 380, 521, 379, false}}) {
        place(where);
        draw_scene(state);
        EXPECT_EQ(first_difference(compose_expected_frame(shipped, where), read_surface(state.screen)), "");
    }
}

}  // namespace
