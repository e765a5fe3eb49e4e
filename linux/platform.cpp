// The game's own ways on a Linux desktop: failures on standard error, the
// software presentation for sdl12-compat on X11, nothing between the steps
// of the start.
#include "platform.h"

#include "SDL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stdlib.h>  // putenv: POSIX

void platform_start_run() {}

void platform_show_failure(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

// On X11, sdl12-compat (SDL 1.2 on top of SDL2) presents the window through
// an accelerated SDL2 renderer unless told otherwise, and that loads Mesa,
// some 90 MB, to show a plain software surface. SDL2's software renderer on
// SDL2's own X11 framebuffer shows the same pixels for a tenth of the memory
// and less CPU. Classic SDL reads neither setting. Other video drivers keep
// SDL2's choice (Wayland has no framebuffer of its own in SDL2), and so does
// a player who set either variable. SDL2 reads them when the window opens.
constexpr size_t driver_name_size = 32;
static char software_renderer[] = "SDL_RENDER_DRIVER=software";  // putenv keeps the very string
static char no_accelerated_framebuffer[] = "SDL_FRAMEBUFFER_ACCELERATION=0";

static void set_unless_set(char* setting)
{
    const std::string name(setting, std::strchr(setting, '='));
    if (std::getenv(name.c_str()) == nullptr)
        putenv(setting);
}

void platform_prepare_window()
{
    char driver[driver_name_size] = "";
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    set_unless_set(software_renderer);
    set_unless_set(no_accelerated_framebuffer);
}

// A window system waits for the game: nothing to give between the steps.
void platform_between_start_steps() {}

void platform_end_run(int status)
{
    std::exit(status);
}
