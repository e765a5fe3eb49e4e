// Keys and the close request turn into the game's control state.
#include "controls.h"
#include "sdl_fixture.h"

#include <vector>

namespace {

// One event to queue before a frame. Key events go through push_key, and any other type is pushed
// bare with only its type set, so key and modifiers matter only for SDL_KEYDOWN and SDL_KEYUP.
struct Press {
    Uint8 type;  // SDL_KEYDOWN, SDL_KEYUP, SDL_QUIT or another event type
    SDLKey key;
    SDLMod modifiers;
};

constexpr Press down(SDLKey key, SDLMod modifiers = KMOD_NONE) { return {SDL_KEYDOWN, key, modifiers}; }
constexpr Press up(SDLKey key) { return {SDL_KEYUP, key, KMOD_NONE}; }
// A window's close request. Its key and modifiers are never read, because the test pushes non-key
// events by type alone.
constexpr Press close_request{SDL_QUIT, SDLK_UNKNOWN, KMOD_NONE};
constexpr Press mouse_click{SDL_MOUSEBUTTONDOWN, SDLK_UNKNOWN, KMOD_NONE};

// The controls before a frame, the events queued in that frame, and the controls expected after a
// single call to handle_events.
struct ControlCase {
    const char* name;
    bool slam_held_before;
    TableState table_before;
    std::vector<Press> events;  // all within one frame
    bool quit_after;
    bool slam_held_after;
    TableState table_after;
};

// Lets GoogleTest name a failing case by its name instead of dumping its bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class Controls : public SdlGame, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Controls, OneFrameOfEventsSetsTheControls)
{
    const ControlCase& c = GetParam();
    // Set from the case, so that a release or an ignored key can be checked against a slam already
    // held or a table already smashed.
    state.slam_held = c.slam_held_before;
    state.table_state = c.table_before;
    for (const Press& press : c.events) {
        if (press.type == SDL_KEYDOWN || press.type == SDL_KEYUP) {
            push_key(press.type, press.key, press.modifiers);
        } else {
            // Zeroed, so that only the type is set. A nonzero return means the event was not
            // queued, and the frame would be tested without it.
            SDL_Event event{};
            event.type = press.type;
            ASSERT_EQ(SDL_PushEvent(&event), 0);
        }
    }

    // One call must consume every queued event, since the check below expects the queue to be
    // empty afterwards.
    handle_events(state);

    EXPECT_EQ(state.quit_requested, c.quit_after);
    EXPECT_EQ(state.slam_held, c.slam_held_after);
    EXPECT_EQ(state.table_state, c.table_after);
    SDL_Event left_over;
    EXPECT_EQ(SDL_PollEvent(&left_over), 0) << "the queue is emptied";
}

// Fields in order: name, slam and table before, events, then quit, slam and table after. For
// example, "SeveralNsAskOnce" queues three N presses and expects TABLE_NEW, the same as one press.
// "ReleaseAndPressInOneFrame" ends held, because the later press follows the release.
const ControlCase control_cases[] = {
    {"EscapeQuits", false, TABLE_STANDING, {down(SDLK_ESCAPE)}, true, false, TABLE_STANDING},
    {"CloseRequestQuits", false, TABLE_STANDING, {close_request}, true, false, TABLE_STANDING},
    {"SpaceHolds", false, TABLE_STANDING, {down(SDLK_SPACE)}, false, true, TABLE_STANDING},
    {"SpaceReleaseLets", true, TABLE_STANDING, {up(SDLK_SPACE)}, false, false, TABLE_STANDING},
    {"ShiftSpaceIsSpace", false, TABLE_STANDING, {down(SDLK_SPACE, KMOD_LSHIFT)}, false, true, TABLE_STANDING},
    {"PressAndReleaseInOneFrame", false, TABLE_STANDING, {down(SDLK_SPACE), up(SDLK_SPACE)}, false, false,
     TABLE_STANDING},
    {"ReleaseAndPressInOneFrame", true, TABLE_STANDING, {up(SDLK_SPACE), down(SDLK_SPACE)}, false, true,
     TABLE_STANDING},
    {"NReplacesStandingTable", false, TABLE_STANDING, {down(SDLK_n)}, false, false, TABLE_NEW},
    {"NReplacesSmashedTable", false, TABLE_SMASHED, {down(SDLK_n)}, false, false, TABLE_NEW},
    {"ShiftNIsN", false, TABLE_SMASHED, {down(SDLK_n, KMOD_LSHIFT)}, false, false, TABLE_NEW},
    {"CapsLockNIsN", false, TABLE_SMASHED, {down(SDLK_n, KMOD_CAPS)}, false, false, TABLE_NEW},
    {"SeveralNsAskOnce", false, TABLE_SMASHED, {down(SDLK_n), up(SDLK_n), down(SDLK_n), down(SDLK_n)}, false,
     false, TABLE_NEW},
    {"EscapeReleaseDoesNothing", false, TABLE_STANDING, {up(SDLK_ESCAPE)}, false, false, TABLE_STANDING},
    {"NReleaseDoesNothing", false, TABLE_SMASHED, {up(SDLK_n)}, false, false, TABLE_SMASHED},
    {"OtherKeysDoNothing", true, TABLE_SMASHED, {down(SDLK_a), down(SDLK_RETURN), up(SDLK_q), down(SDLK_m)},
     false, true, TABLE_SMASHED},
    {"MouseButtonsDoNothing", false, TABLE_STANDING, {mouse_click}, false, false, TABLE_STANDING},
    {"EverythingAtOnce", false, TABLE_SMASHED, {down(SDLK_SPACE), down(SDLK_n), close_request}, true, true,
     TABLE_NEW},
};

// Each case's name becomes its test name, so every name must be unique and usable as a GoogleTest
// identifier.
INSTANTIATE_TEST_SUITE_P(EventTable, Controls, ::testing::ValuesIn(control_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape's release, a later Space press, and a second frame with nothing queued must all leave
// quit_requested set.
TEST_F(SdlGame, QuitIsNeverUndoneByLaterEvents)
{
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    push_key(SDL_KEYUP, SDLK_ESCAPE);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    handle_events(state);
    handle_events(state);
    EXPECT_TRUE(state.quit_requested);
}

}  // namespace
