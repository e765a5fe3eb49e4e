// The game's own ways on Windows: failures on standard error when it leads
// somewhere, else in a message box; nothing to set before the window, nor
// between the steps of the start.
#include "platform.h"

#include "game.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

constexpr const char* failure_box_title = window_title;

void platform_start_run() {}

static bool stderr_leads_somewhere()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A game started from Explorer or the Start menu has no console to show a
// failure on; one started from a console, or with its output in a file, does.
void platform_show_failure(const char* line)
{
    if (stderr_leads_somewhere()) {
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    } else {
        MessageBoxA(nullptr, line, failure_box_title, MB_OK | MB_ICONERROR);
    }
}

void platform_prepare_window() {}

// A window system waits for the game: nothing to give between the steps.
void platform_between_start_steps() {}

void platform_end_run(int status)
{
    std::exit(status);
}
