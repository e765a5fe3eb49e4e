/* SDL's video in the page: the screen surface shown on the page's canvas, and the page's pointer, keys, fingers and "New table" button turned into SDL's events. */
#include "SDL_config.h"

#include "SDL_video.h"
#include "SDL_mouse.h"
#include "../SDL_sysvideo.h"
#include "../SDL_pixels_c.h"
#include "../../events/SDL_events_c.h"

#include <emscripten.h>
#include <emscripten/html5.h>

/* As SDL's own drivers name the device their functions work on. */
#undef _THIS
#define _THIS SDL_VideoDevice *this

#define CANVAS_DRIVER_NAME "canvas"

/* The page's elements, as the page names them. */
static const char canvas_target[] = "#canvas";
static const char new_table_target[] = "#new-table";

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

/* A finger on the room is the pointer there and Space held; the page's
   button is N pressed and let go (as the browser's key codes name them). */
enum {
	finger_key_code = 32,
	button_key_code = 78
};

/* What the page's listeners leave for SDL, read when SDL pumps its events,
   as a desktop's window system holds them until then: four numbers each. */
enum PageEventKind {
	PAGE_MOTION = 1, /* x, y on the screen */
	PAGE_BUTTON = 2, /* the browser's button number, pressed or not */
	PAGE_KEY = 3     /* the browser's key code, pressed or not */
};
struct PageEvent {
	int kind, a, b, unused;
};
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

/* The listeners, in the page's own terms. A point is placed from the
   canvas's exact box (the page scales it to the room it has), so a finger's
   fraction of a CSS pixel counts. Moves in a row are one move to where the
   last ended, as a desktop's window system compresses them. The browser's
   own shortcuts stay the browser's; every other key is the game's (Space
   would scroll the page). */
EM_JS(void, listen_to_page, (const char *canvas_target, const char *button_target, int finger_key, int button_key), {
	var MOTION = 1, BUTTON = 2, KEY = 3, TAB = 9, F1 = 112, F12 = 123;
	var canvas = document.querySelector(UTF8ToString(canvas_target));
	var queue = Module['pageEvents'] = [];
	var listeners = Module['pageListeners'] = [];
	function listen(target, type, listener, options) {
		target.addEventListener(type, listener, options);
		listeners.push([target, type, listener, options]);
	}
	function moveTo(clientX, clientY) {
		var box = canvas.getBoundingClientRect();
		if (!(box.width > 0 && box.height > 0)) return;
		var x = Math.floor((clientX - box.left) * canvas.width / box.width);
		var y = Math.floor((clientY - box.top) * canvas.height / box.height);
		var last = queue[queue.length - 1];
		if (last && last[0] === MOTION) { last[1] = x; last[2] = y; }
		else queue.push([MOTION, x, y, 0]);
	}
	function mouse(event) {
		moveTo(event.clientX, event.clientY);
		if (event.type !== 'mousemove') queue.push([BUTTON, event.button, event.type === 'mousedown' ? 1 : 0, 0]);
	}
	['mousemove', 'mousedown', 'mouseup'].forEach(function(type) { listen(canvas, type, mouse); });
	var fingerDown = false;
	function touch(event) {
		var down = event.touches.length > 0;
		if (down) moveTo(event.touches[0].clientX, event.touches[0].clientY);
		if (down !== fingerDown) {
			fingerDown = down;
			queue.push([KEY, finger_key, down ? 1 : 0, 0]);
		}
		/* No mouse events made up from the touch, no scrolling or zooming. */
		if (event.cancelable) event.preventDefault();
	}
	['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(type) {
		listen(canvas, type, touch, { passive: false });
	});
	function key(event) {
		var code = event.keyCode;
		if (event.ctrlKey || event.altKey || event.metaKey || code === TAB || (code >= F1 && code <= F12)) return;
		event.preventDefault();
		queue.push([KEY, code, event.type === 'keydown' ? 1 : 0, 0]);
	}
	listen(window, 'keydown', key);
	listen(window, 'keyup', key);
	/* A browser short of memory may take a hidden page's canvas away, and
	   gives it back blank. */
	listen(canvas, 'contextrestored', function() { Module['canvasBlank'] = true; });
	/* A page without the button plays on keys alone. */
	var button = document.querySelector(UTF8ToString(button_target));
	if (button) listen(button, 'click', function() { queue.push([KEY, button_key, 1, 0], [KEY, button_key, 0, 0]); });
});

/* A page whose run has ended hands nothing more to it. */
EM_JS(void, stop_listening_to_page, (), {
	(Module['pageListeners'] || []).forEach(function(listener) {
		listener[0].removeEventListener(listener[1], listener[2], listener[3]);
	});
	Module['pageListeners'] = [];
	Module['pageEvents'] = [];
});

EM_JS(int, take_page_events, (struct PageEvent *events, int room), {
	var queue = Module['pageEvents'];
	var count = Math.min(queue.length, room);
	for (var i = 0; i < count; ++i) HEAP32.set(queue[i], (events >> 2) + 4 * i);
	queue.splice(0, count);
	return count;
});

/* The keys a player may press, from the browser's key codes. */
static SDLKey key_for(int key_code)
{
	if (key_code >= 'A' && key_code <= 'Z') {
		return (SDLKey)(SDLK_a + (key_code - 'A'));
	}
	if (key_code >= '0' && key_code <= '9') {
		return (SDLKey)(SDLK_0 + (key_code - '0'));
	}
	switch (key_code) {
	case 8: return SDLK_BACKSPACE;
	case 13: return SDLK_RETURN;
	case 16: return SDLK_LSHIFT;
	case 17: return SDLK_LCTRL;
	case 18: return SDLK_LALT;
	case 27: return SDLK_ESCAPE;
	case 32: return SDLK_SPACE;
	case 37: return SDLK_LEFT;
	case 38: return SDLK_UP;
	case 39: return SDLK_RIGHT;
	case 40: return SDLK_DOWN;
	default: return SDLK_UNKNOWN;
	}
}

static void CANVAS_PumpEvents(_THIS)
{
	struct PageEvent events[events_per_take];
	int taken, i;
	(void)this;
	do {
		taken = take_page_events(events, events_per_take);
		for (i = 0; i < taken; ++i) {
			const struct PageEvent *event = &events[i];
			const Uint8 state = event->b ? SDL_PRESSED : SDL_RELEASED;
			if (event->kind == PAGE_MOTION) {
				SDL_PrivateMouseMotion(0, 0, (Sint16)event->a, (Sint16)event->b);
			} else if (event->kind == PAGE_BUTTON) {
				SDL_PrivateMouseButton(state, (Uint8)(event->a + 1), 0, 0);
			} else if (key_for(event->a) != SDLK_UNKNOWN) {
				SDL_keysym keysym;
				SDL_memset(&keysym, 0, sizeof keysym);
				keysym.scancode = (Uint8)event->a;
				keysym.sym = key_for(event->a);
				keysym.mod = KMOD_NONE;
				SDL_PrivateKeyboard(state, &keysym);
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
	listen_to_page(canvas_target, new_table_target, finger_key_code, button_key_code);
	return 0;
}

static SDL_Rect **CANVAS_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	(void)this;
	(void)flags;
	/* Any size, at the canvas's own depth; SDL converts other depths. */
	return format->BitsPerPixel == screen_bits ? (SDL_Rect **)-1 : NULL;
}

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
	emscripten_set_canvas_element_size(canvas_target, width, height);
	return current;
}

/* Copies a part of what the canvas shows onto it, straight from the
   program's memory. */
EM_JS(void, put_on_canvas, (const char *target, const void *pixels, int width, int height, int x, int y, int w, int h), {
	var canvas = document.querySelector(UTF8ToString(target));
	var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
	canvas.getContext('2d').putImageData(image, 0, 0, x, y, w, h);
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
	int i, row, column;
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
		put_on_canvas(canvas_target, page->shown, page->width, page->height, left, top, right - left + 1,
		              bottom - top + 1);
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
	document.title = UTF8ToString(title);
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
	stop_listening_to_page();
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
