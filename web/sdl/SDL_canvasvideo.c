/* SDL's video in the page's game: the screen surface shown on the canvas the page hands it (Module.canvas, an OffscreenCanvas in the game's worker), and what the page's script hands SDL (the pointer, buttons, keys, focus) as SDL's events. */
#include "SDL_config.h"

#include "SDL_video.h"
#include "SDL_mouse.h"
#include "../SDL_sysvideo.h"
#include "../SDL_pixels_c.h"
#include "../../events/SDL_events_c.h"

#include <emscripten.h>

/* As SDL's own drivers name the device their functions work on. */
#undef _THIS
#define _THIS SDL_VideoDevice *this

#define CANVAS_DRIVER_NAME "canvas"

/* The screen's pixels are laid out as the canvas's are, R, G, B and then a
   byte SDL leaves alone, which the canvas reads as opacity. */
enum {
	screen_bits = 32,
	screen_bytes = 4,
	red_mask = 0x000000FF,
	green_mask = 0x0000FF00,
	blue_mask = 0x00FF0000,
	opaque = 0xFF000000u
};

/* What the page's script hands SDL, in SDL's own terms, queued in
   Module.sdlEvents until SDL pumps its events, as a desktop's window system
   holds them until then: three numbers each. The page owns its elements and
   its input; this driver knows a canvas, that queue and SDL, and tells the
   page its terms as it starts (page_terms), so that they are written here
   alone. */
enum PageEventKind {
	PAGE_MOTION = 1, /* x, y on the screen */
	PAGE_BUTTON = 2, /* SDL's button number, pressed or not */
	PAGE_KEY = 3,    /* SDL's key symbol, pressed or not */
	PAGE_ACTIVE = 4  /* gained or not, SDL's app states (SDL_APPINPUTFOCUS, ...) */
};
struct PageEvent {
	int kind, a, b;
};
enum { ints_per_event = sizeof(struct PageEvent) / sizeof(int) };

/* Each term the page's input is told, by name: the events' kinds; SDL's app
   states; SDL's key symbol for each key a browser names that types no
   character (a key that types one is that character's code, lower case,
   from the first to the last character SDL names); SDL's mouse buttons. */
struct PageTerm {
	const char *name;
	int value;
};
static const struct PageTerm page_terms[] = {
	{"event.motion", PAGE_MOTION},
	{"event.button", PAGE_BUTTON},
	{"event.key", PAGE_KEY},
	{"event.active", PAGE_ACTIVE},
	{"focus.mouse", SDL_APPMOUSEFOCUS},
	{"focus.input", SDL_APPINPUTFOCUS},
	{"focus.shown", SDL_APPACTIVE},
	{"typed.first", SDLK_SPACE},
	{"typed.last", SDLK_DELETE - 1},
	{"key.Backspace", SDLK_BACKSPACE},
	{"key.Tab", SDLK_TAB},
	{"key.Enter", SDLK_RETURN},
	{"key.Escape", SDLK_ESCAPE},
	{"key.Delete", SDLK_DELETE},
	{"key.ArrowUp", SDLK_UP},
	{"key.ArrowDown", SDLK_DOWN},
	{"key.ArrowRight", SDLK_RIGHT},
	{"key.ArrowLeft", SDLK_LEFT},
	{"key.Shift", SDLK_LSHIFT},
	{"key.Control", SDLK_LCTRL},
	{"key.Alt", SDLK_LALT},
	{"key.Meta", SDLK_LMETA},
	{"button.left", SDL_BUTTON_LEFT},
	{"button.middle", SDL_BUTTON_MIDDLE},
	{"button.right", SDL_BUTTON_RIGHT}
};

enum { ints_per_term = sizeof(struct PageTerm) / sizeof(int) };

/* Each term's name (a pointer, an int here) and its value, in turn. */
EM_JS(void, tell_page_input_terms, (const struct PageTerm *terms, int count, int ints_each), {
	var told = {};
	for (var i = 0; i < count; ++i) {
		var at = (terms >> 2) + ints_each * i;
		told[UTF8ToString(HEAP32[at])] = HEAP32[at + 1];
	}
	if (Module['pageInputTerms']) Module['pageInputTerms'](told);
});

enum { events_per_take = 16 };

struct SDL_PrivateVideoData {
	Uint32 *pixels; /* the screen surface's */
	Uint32 *shown;  /* what the canvas shows, opaque */
	int width, height;
};

/* SDL asks for a cursor of the window system's; the page's own style decides
   how the pointer looks over the canvas, so there is nothing to make. */
struct WMcursor {
	int unused;
};

static int CANVAS_Available(void)
{
	return 1;
}

/* A browser short of memory may take a hidden page's canvas away, and
   gives it back blank; so may a canvas whose room was resized, in some
   browsers (the page says so). */
EM_JS(void, watch_canvas, (void), {
	var canvas = Module['canvas'];
	var restored = Module['canvasRestored'] = function() { Module['canvasBlank'] = true; };
	if (canvas.addEventListener) canvas.addEventListener('contextrestored', restored);
});

EM_JS(void, stop_watching_canvas, (void), {
	var canvas = Module['canvas'];
	if (Module['canvasRestored'] && canvas.removeEventListener) {
		canvas.removeEventListener('contextrestored', Module['canvasRestored']);
	}
	Module['canvasRestored'] = null;
});

EM_JS(int, take_page_events, (struct PageEvent *events, int room, int ints_each), {
	var queue = Module['sdlEvents'] || [];
	var count = Math.min(queue.length, room);
	for (var i = 0; i < count; ++i) HEAP32.set(queue[i].slice(0, ints_each), (events >> 2) + ints_each * i);
	queue.splice(0, count);
	return count;
});

static void CANVAS_PumpEvents(_THIS)
{
	struct PageEvent events[events_per_take];
	int taken, i;
	(void)this;
	do {
		taken = take_page_events(events, events_per_take, ints_per_event);
		for (i = 0; i < taken; ++i) {
			const struct PageEvent *event = &events[i];
			const Uint8 state = event->b ? SDL_PRESSED : SDL_RELEASED;
			if (event->kind == PAGE_MOTION) {
				SDL_PrivateMouseMotion(0, 0, (Sint16)event->a, (Sint16)event->b);
			} else if (event->kind == PAGE_BUTTON) {
				SDL_PrivateMouseButton(state, (Uint8)event->a, 0, 0);
			} else if (event->kind == PAGE_KEY && event->a > SDLK_FIRST && event->a < SDLK_LAST) {
				SDL_keysym keysym;
				SDL_memset(&keysym, 0, sizeof keysym);
				keysym.sym = (SDLKey)event->a;
				keysym.mod = KMOD_NONE;
				SDL_PrivateKeyboard(state, &keysym);
			} else if (event->kind == PAGE_ACTIVE) {
				/* Focus lost lets go of every held key, as on a desktop. */
				SDL_PrivateAppActive(event->a ? 1 : 0, (Uint8)event->b);
			}
		}
	} while (taken == events_per_take);
}

static void CANVAS_InitOSKeymap(_THIS)
{
	(void)this;
}

static int CANVAS_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
	(void)this;
	vformat->BitsPerPixel = screen_bits;
	vformat->BytesPerPixel = screen_bytes;
	vformat->Rmask = red_mask;
	vformat->Gmask = green_mask;
	vformat->Bmask = blue_mask;
	watch_canvas();
	tell_page_input_terms(page_terms, (int)(sizeof page_terms / sizeof page_terms[0]), ints_per_term);
	return 0;
}

static SDL_Rect **CANVAS_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	(void)this;
	(void)flags;
	/* Any size, at the canvas's own depth; SDL converts other depths. */
	return format->BitsPerPixel == screen_bits ? (SDL_Rect **)-1 : NULL;
}

/* The canvas sized to the screen. Setting a size empties the canvas, even
   the size it has, so only a new one is set. */
EM_JS(void, size_canvas, (int width, int height), {
	var canvas = Module['canvas'];
	if (canvas.width !== width) canvas.width = width;
	if (canvas.height !== height) canvas.height = height;
});

static SDL_Surface *CANVAS_SetVideoMode(_THIS, SDL_Surface *current, int width, int height, int bpp, Uint32 flags)
{
	struct SDL_PrivateVideoData *page = this->hidden;
	Uint32 *pixels, *shown;
	(void)bpp;
	pixels = SDL_calloc((size_t)width * height, screen_bytes);
	shown = SDL_calloc((size_t)width * height, screen_bytes);
	if (pixels == NULL || shown == NULL) {
		SDL_free(pixels);
		SDL_free(shown);
		SDL_OutOfMemory();
		return NULL;
	}
	if (!SDL_ReallocFormat(current, screen_bits, red_mask, green_mask, blue_mask, 0)) {
		SDL_free(pixels);
		SDL_free(shown);
		return NULL;
	}
	SDL_free(page->pixels);
	SDL_free(page->shown);
	page->pixels = pixels;
	page->shown = shown; /* all see-through: the first update shows every pixel */
	page->width = current->w = width;
	page->height = current->h = height;
	current->flags = flags & SDL_FULLSCREEN;
	current->pitch = (Uint16)(width * screen_bytes);
	current->pixels = pixels;
	size_canvas(width, height);
	return current;
}

/* Copies a part of what the canvas shows onto it, straight from the
   program's memory. (Its context is asked for once: some browsers refuse a
   second request for an OffscreenCanvas's.) The canvas is asked to stay in
   memory rather than on the GPU, as willReadFrequently does: only pixels
   are ever put on it, and WebKitGTK's GPU canvas in a worker (2.50) now
   and then corrupts its cache from another thread and ends the page. */
EM_JS(void, put_on_canvas, (const void *pixels, int width, int height, int x, int y, int w, int h), {
	var context = Module['canvasContext'] || (Module['canvasContext'] = Module['canvas'].getContext('2d', { 'willReadFrequently': true }));
	var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
	context.putImageData(image, 0, 0, x, y, w, h);
});

/* Whoever shows the canvas may want to know that it changed (the page
   does). */
EM_JS(void, tell_canvas_drawn, (void), {
	if (Module['canvasDrawn']) Module['canvasDrawn']();
});

EM_JS(int, canvas_was_blanked, (), {
	var blank = !!Module['canvasBlank'];
	Module['canvasBlank'] = false;
	return blank;
});

/* A game redraws its whole screen every frame, and most of it comes out as
   it was: only the box around what changed goes to the canvas, whose copy
   of the whole screen costs the browser more than finding that box does. */
static void CANVAS_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
	struct SDL_PrivateVideoData *page = this->hidden;
	int i, row, column, drew = 0;
	if (canvas_was_blanked()) {
		SDL_memset(page->shown, 0, (size_t)page->width * page->height * screen_bytes);
	}
	for (i = 0; i < numrects; ++i) {
		const SDL_Rect *rect = &rects[i];
		int left = rect->x + rect->w, right = rect->x - 1, top = rect->y + rect->h, bottom = rect->y - 1;
		for (row = rect->y; row < rect->y + rect->h; ++row) {
			const Uint32 *drawn = page->pixels + row * page->width;
			const Uint32 *shown = page->shown + row * page->width;
			for (column = rect->x; column < rect->x + rect->w; ++column) {
				if ((drawn[column] | opaque) != shown[column]) {
					if (column < left) left = column;
					if (column > right) right = column;
					if (row < top) top = row;
					bottom = row;
				}
			}
		}
		if (right < left) {
			continue; /* nothing changed */
		}
		for (row = top; row <= bottom; ++row) {
			const Uint32 *drawn = page->pixels + row * page->width;
			Uint32 *shown = page->shown + row * page->width;
			for (column = left; column <= right; ++column) {
				shown[column] = drawn[column] | opaque;
			}
		}
		put_on_canvas(page->shown, page->width, page->height, left, top, right - left + 1, bottom - top + 1);
		drew = 1;
	}
	if (drew) {
		tell_canvas_drawn();
	}
}

static int CANVAS_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
	(void)this;
	(void)firstcolor;
	(void)ncolors;
	(void)colors;
	return 1; /* a 32-bit screen has no palette of its own */
}

EM_JS(void, set_page_title, (const char *title), {
	if (Module['setTitle']) Module['setTitle'](UTF8ToString(title));
});

static void CANVAS_SetCaption(_THIS, const char *title, const char *icon)
{
	(void)this;
	(void)icon;
	if (title != NULL) {
		set_page_title(title);
	}
}

static int CANVAS_AllocHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
	return -1;
}

static void CANVAS_FreeHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
}

static int CANVAS_LockHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
	return 0;
}

static void CANVAS_UnlockHWSurface(_THIS, SDL_Surface *surface)
{
	(void)this;
	(void)surface;
}

/* Without these SDL would draw a cursor of its own into the screen on
   every move. */
static WMcursor *CANVAS_CreateWMCursor(_THIS, Uint8 *data, Uint8 *mask, int w, int h, int hot_x, int hot_y)
{
	(void)this;
	(void)data;
	(void)mask;
	(void)w;
	(void)h;
	(void)hot_x;
	(void)hot_y;
	return SDL_calloc(1, sizeof(WMcursor));
}

static void CANVAS_FreeWMCursor(_THIS, WMcursor *cursor)
{
	(void)this;
	SDL_free(cursor);
}

static int CANVAS_ShowWMCursor(_THIS, WMcursor *cursor)
{
	(void)this;
	(void)cursor;
	return 1;
}

static void CANVAS_VideoQuit(_THIS)
{
	stop_watching_canvas();
	if (this->screen != NULL && this->screen->pixels == this->hidden->pixels) {
		this->screen->pixels = NULL;
	}
	SDL_free(this->hidden->pixels);
	SDL_free(this->hidden->shown);
	this->hidden->pixels = NULL;
	this->hidden->shown = NULL;
}

static void CANVAS_DeleteDevice(SDL_VideoDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static SDL_VideoDevice *CANVAS_CreateDevice(int devindex)
{
	SDL_VideoDevice *device = SDL_calloc(1, sizeof(SDL_VideoDevice));
	(void)devindex;
	if (device != NULL) {
		device->hidden = SDL_calloc(1, sizeof(struct SDL_PrivateVideoData));
	}
	if (device == NULL || device->hidden == NULL) {
		SDL_OutOfMemory();
		SDL_free(device);
		return NULL;
	}
	device->VideoInit = CANVAS_VideoInit;
	device->ListModes = CANVAS_ListModes;
	device->SetVideoMode = CANVAS_SetVideoMode;
	device->SetColors = CANVAS_SetColors;
	device->UpdateRects = CANVAS_UpdateRects;
	device->VideoQuit = CANVAS_VideoQuit;
	device->AllocHWSurface = CANVAS_AllocHWSurface;
	device->LockHWSurface = CANVAS_LockHWSurface;
	device->UnlockHWSurface = CANVAS_UnlockHWSurface;
	device->FreeHWSurface = CANVAS_FreeHWSurface;
	device->SetCaption = CANVAS_SetCaption;
	device->CreateWMCursor = CANVAS_CreateWMCursor;
	device->FreeWMCursor = CANVAS_FreeWMCursor;
	device->ShowWMCursor = CANVAS_ShowWMCursor;
	device->InitOSKeymap = CANVAS_InitOSKeymap;
	device->PumpEvents = CANVAS_PumpEvents;
	device->free = CANVAS_DeleteDevice;
	return device;
}

VideoBootStrap CANVAS_bootstrap = {
	CANVAS_DRIVER_NAME, "SDL video on a page's canvas",
	CANVAS_Available, CANVAS_CreateDevice
};
