// A game on SDL's dummy video driver, playing in a folder of test pictures.
#pragma once

#include "game.h"
#include "surface_picture.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <string>

// Runs the working directory in `folder` for the fixture's lifetime.
struct WorkingDirectory {
    std::string previous;
    explicit WorkingDirectory(const std::string& folder);
    ~WorkingDirectory();
};

// SDL started on the dummy driver with a 32-bit 640x480 screen (the driver's
// own default depth is 8 bits under classic SDL, which would blur colours),
// the test pictures loaded, and the play state as at start-up.
class SdlGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame's work as the frame loop does it, without the pause.
    void play_frame();
    void push_key(Uint8 type, SDLKey key, SDLMod modifiers = KMOD_NONE);
    void push_quit();
    FramePlacement placement() const;
    // Puts the arm and the table where `where` says, as the play rules would.
    void place(const FramePlacement& where);

    TestPictures pictures = make_test_pictures();
    TempFolder folder;
    WorkingDirectory* in_folder = nullptr;
    GameState state;
};
