/* SDL 1.2 as the page builds it: Emscripten's libc, the video of
   SDL_canvasvideo.c and the timer of SDL_browsertimer.c, and nothing the
   page has no use for (audio, CD-ROM, joysticks, threads, shared objects). */
#ifndef _SDL_config_h
#define _SDL_config_h

#include "SDL_platform.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#define SDL_HAS_64BIT_TYPE 1
/* 1234 is SDL's value for little-endian byte order, which matches WebAssembly memory, so SDL's
   byte-swap macros leave little-endian data as it was loaded. */
#define SDL_BYTEORDER 1234

/* With libc on, each HAVE_ flag below makes SDL's standard-library layer call that C function
   directly rather than compile its own fallback. */
#define HAVE_LIBC 1
#define HAVE_ALLOCA_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_STDIO_H 1
#define STDC_HEADERS 1
#define HAVE_STDLIB_H 1
#define HAVE_STDARG_H 1
#define HAVE_MALLOC_H 1
#define HAVE_MEMORY_H 1
#define HAVE_STRING_H 1
#define HAVE_STRINGS_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDINT_H 1
#define HAVE_CTYPE_H 1
#define HAVE_MATH_H 1
#define HAVE_SIGNAL_H 1
#define HAVE_MALLOC 1
#define HAVE_CALLOC 1
#define HAVE_REALLOC 1
#define HAVE_FREE 1
/* Both alloca.h and alloca are needed before SDL will use stack allocation in place of malloc for
   its temporary buffers. */
#define HAVE_ALLOCA 1
#define HAVE_GETENV 1
#define HAVE_PUTENV 1
#define HAVE_UNSETENV 1
#define HAVE_QSORT 1
#define HAVE_ABS 1
#define HAVE_BCOPY 1
#define HAVE_MEMSET 1
#define HAVE_MEMCPY 1
#define HAVE_MEMMOVE 1
#define HAVE_MEMCMP 1
#define HAVE_STRLEN 1
#define HAVE_STRDUP 1
#define HAVE_INDEX 1
#define HAVE_RINDEX 1
#define HAVE_STRCHR 1
#define HAVE_STRRCHR 1
#define HAVE_STRSTR 1
#define HAVE_STRTOL 1
#define HAVE_STRTOUL 1
#define HAVE_STRTOLL 1
#define HAVE_STRTOULL 1
#define HAVE_STRTOD 1
#define HAVE_ATOI 1
#define HAVE_ATOF 1
#define HAVE_STRCMP 1
#define HAVE_STRNCMP 1
#define HAVE_STRCASECMP 1
#define HAVE_STRNCASECMP 1
#define HAVE_SSCANF 1
#define HAVE_SNPRINTF 1
#define HAVE_VSNPRINTF 1
#define HAVE_SETJMP 1

#define SDL_AUDIO_DISABLED 1
#define SDL_CDROM_DISABLED 1
#define SDL_JOYSTICK_DISABLED 1
#define SDL_LOADSO_DISABLED 1
#define SDL_THREADS_DISABLED 1

/* This is the only video driver flag set here, so the canvas driver is the one SDL can pick at
   start-up. */
#define SDL_VIDEO_DRIVER_CANVAS 1

#endif /* _SDL_config_h */
