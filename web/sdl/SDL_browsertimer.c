/* SDL's timer in the page: ticks from the page's clock, and an SDL_Delay that gives the browser its turn, as a pause between frames must. */
#include "SDL_config.h"

#include "SDL_timer.h"
#include "../SDL_timer_c.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

static double ticks_start;

void SDL_StartTicks(void)
{
	ticks_start = emscripten_get_now();
}

Uint32 SDL_GetTicks(void)
{
	return (Uint32)(emscripten_get_now() - ticks_start);
}

/* The page's code may not block: the program's stack is set aside
   (Asyncify), the browser runs its events and paints, and the program
   goes on from here once the time has passed. */
void SDL_Delay(Uint32 ms)
{
	emscripten_sleep(ms);
}

/* SDL_SetTimer's one periodic alarm, on the browser's interval timer: with
   no threads, SDL_timer.c leaves its ringing to the platform. */
static long alarm_interval_id;

static void ring_alarm(void *unused)
{
	(void)unused;
	if (SDL_alarm_callback) {
		Uint32 next = (*SDL_alarm_callback)(SDL_alarm_interval);
		if (next != SDL_alarm_interval) {
			SDL_SetTimer(next, SDL_alarm_callback);
		}
	}
}

int SDL_SYS_TimerInit(void)
{
	return 0;
}

void SDL_SYS_TimerQuit(void)
{
	SDL_SetTimer(0, NULL);
}

int SDL_SYS_StartTimer(void)
{
	alarm_interval_id = emscripten_set_interval(ring_alarm, SDL_alarm_interval, NULL);
	return 0;
}

void SDL_SYS_StopTimer(void)
{
	if (alarm_interval_id) {
		emscripten_clear_interval(alarm_interval_id);
		alarm_interval_id = 0;
	}
}
