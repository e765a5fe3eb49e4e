// A game on SDL's dummy video driver, playing in a folder of test pictures.
#include "sdl_fixture.h"

#include "scene.h"

#include <cstdlib>
#include <filesystem>

// The current folder is saved before moving, so the destructor can return to it.
// std::filesystem::current_path throws if either folder is missing.
WorkingDirectory::WorkingDirectory(const std::string& folder)
{
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(previous); }

// The pictures are written and the folder entered before load_sprites, which reads relative paths.
// A failed ASSERT ends SetUp early, leaving in_folder null, which delete accepts.
void SdlGame::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(write_test_pictures(folder.path, pictures));
    in_folder = new WorkingDirectory(folder.path);
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
    state.screen = SDL_SetVideoMode(window_width, window_height, 32, 0);
    ASSERT_NE(state.screen, nullptr) << SDL_GetError();
    ASSERT_TRUE(load_sprites(state));
    start_play(state);
}

// Sprites are freed and SDL quit before the destructor of in_folder moves back to the earlier
// folder.
void SdlGame::TearDown()
{
    free_sprites(state);
    SDL_Quit();
    delete in_folder;
}

void SdlGame::play_frame() { run_frame(state); }

// type and key.type are both set, and state is made to match the event type, so a KEYUP event
// carries SDL_RELEASED.
void SdlGame::push_key(Uint8 type, SDLKey key, SDLMod modifiers)
{
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void SdlGame::push_quit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// Reads back where the play rules left the arm and table, in the form compose_expected_frame
// takes.
FramePlacement SdlGame::placement() const
{
    return {state.arm_rect.x, state.arm_rect.y, state.table_rect.x, state.table_rect.y,
            state.table_state == TABLE_SMASHED};
}

// The fields of SDL_Rect are Sint16, so each position is narrowed.
void SdlGame::place(const FramePlacement& where)
{
    state.arm_rect.x = static_cast<Sint16>(where.arm_x);
    state.arm_rect.y = static_cast<Sint16>(where.arm_y);
    state.table_rect.x = static_cast<Sint16>(where.table_x);
    state.table_rect.y = static_cast<Sint16>(where.table_y);
    state.shown_table_image = where.table_smashed ? state.table_smashed_image : state.table_image;
}
