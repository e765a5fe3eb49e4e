// Telling a Windows player why the game cannot start: on standard error when
// it leads somewhere (a console, a file), else in a message box, since a game
// started from Explorer or the Start menu has no console to show it on.
#include "failure.h"
#include "game.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* box_title = window_title;
constexpr size_t longest_line = 1024;

bool stderr_leads_somewhere()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void report_failure(const char* format, ...)
{
    char line[longest_line];
    const int prefix = std::snprintf(line, sizeof line, "mordavex: ");
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + prefix, sizeof line - prefix, format, arguments);
    va_end(arguments);

    if (stderr_leads_somewhere()) {
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    } else {
        MessageBoxA(nullptr, line, box_title, MB_OK | MB_ICONERROR);
    }
}
