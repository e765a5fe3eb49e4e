// Telling the player why the game cannot start.
#pragma once

// Says, on one line, why the game cannot go on: "mordavex: " and the
// printf-formatted reason, where the player will see it (each target's
// platform_show_failure).
void report_failure(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
