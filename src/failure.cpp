// Telling the player why the game cannot start: one line, worded here, shown
// where the target's players will see it.
#include "failure.h"

#include "platform.h"

#include <cstdarg>
#include <cstdio>

constexpr const char* failure_prefix = "mordavex: ";
constexpr size_t longest_failure_line = 1024;

void report_failure(const char* format, ...)
{
    char line[longest_failure_line];
    const int prefix_length = std::snprintf(line, sizeof line, "%s", failure_prefix);
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + prefix_length, sizeof line - prefix_length, format, arguments);
    va_end(arguments);
    platform_show_failure(line);
}
