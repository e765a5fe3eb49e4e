// The frame loop runs whole frames in order and stops only between them.
#include "game.h"
#include "sdl_fixture.h"

#include <cstdlib>

namespace {

// Where the draws put the table is table_test's; here, that the first frame
// places one, somewhere in its range, and shows it there intact.
TEST_F(SdlGame, FirstFrameShowsAnIntactTableAtItsRandomSpot)
{
    std::srand(4242);
    SDL_WarpMouse(320, 200);
    play_frame();

    EXPECT_EQ(state.table_state, TABLE_STANDING);
    const int x = state.table_rect.x;
    const int y = state.table_rect.y;
    EXPECT_TRUE(x >= table_x_min && x <= table_x_max && y >= table_y_min && y <= table_y_max)
        << "a table at " << x << "," << y;
    EXPECT_EQ(first_difference(compose_expected_frame(pictures, {220, -150, x, y, false}), read_surface(state.screen)),
              "");
}

TEST_F(SdlGame, QueuedEscapeEndsTheLoopAfterTheWholeFrame)
{
    std::srand(17);
    SDL_WarpMouse(100, 100);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);

    const Uint32 started = SDL_GetTicks();
    run_frame_loop(state);
    const Uint32 took = SDL_GetTicks() - started;

    EXPECT_TRUE(state.quit_requested);
    EXPECT_EQ(state.arm_y, -50) << "the arm moved once, and only once";
    EXPECT_EQ(state.table_state, TABLE_STANDING) << "the table was placed";
    EXPECT_GE(took, frame_pause_ms) << "the frame's pause was kept";
    EXPECT_EQ(first_difference(compose_expected_frame(pictures, placement()), read_surface(state.screen)), "")
        << "the frame was drawn";
}

TEST_F(SdlGame, CloseRequestEndsTheLoopLikeEscape)
{
    push_quit();
    run_frame_loop(state);
    EXPECT_TRUE(state.quit_requested);
    EXPECT_EQ(state.table_state, TABLE_STANDING);
}

TEST_F(SdlGame, ATypicalSlam)
{
    // Place the table, stand over it, hold Space until it breaks, let go, ask for another.
    std::srand(8);
    play_frame();
    SDL_WarpMouse(static_cast<Uint16>(state.table_rect.x + 100), 50);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    int frames = 0;
    while (state.table_state != TABLE_SMASHED && frames < 10) {
        play_frame();
        ++frames;
    }
    ASSERT_EQ(state.table_state, TABLE_SMASHED);
    EXPECT_LE(frames, 5);
    EXPECT_EQ(first_difference(compose_expected_frame(pictures, placement()), read_surface(state.screen)), "");

    push_key(SDL_KEYUP, SDLK_SPACE);
    SDL_WarpMouse(5, 50);
    for (int i = 0; i < 30; ++i)
        play_frame();
    EXPECT_EQ(state.arm_y, -150);
    EXPECT_EQ(state.table_state, TABLE_SMASHED);

    push_key(SDL_KEYDOWN, SDLK_n);
    play_frame();
    EXPECT_EQ(state.table_state, TABLE_STANDING);
    EXPECT_EQ(first_difference(compose_expected_frame(pictures, placement()), read_surface(state.screen)), "");
}

}  // namespace
