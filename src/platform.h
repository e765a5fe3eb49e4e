// What the game does its own way on each target: one file per target
// (linux/platform.cpp, windows/platform.cpp, web/platform.cpp) fills all of
// it, and the build links the one for its target.
#pragma once

// Before the run: what the target's surroundings must learn from the game
// before it starts.
void platform_start_run();

// Shows the player one line, already worded, saying why the game cannot go on.
void platform_show_failure(const char* line);

// Just before the window opens: settings SDL reads as it opens it.
void platform_prepare_window();

// Between the steps of the start (SDL, the window, the pictures).
void platform_between_start_steps();

// Ends the process with the run's exit status.
[[noreturn]] void platform_end_run(int status);
