// Telling the player why the game cannot start: on standard error.
#include "failure.h"

#include <cstdarg>
#include <cstdio>

void report_failure(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("mordavex: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
}
