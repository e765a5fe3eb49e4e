// Mends where Emscripten's SDL 1.2 emulation changes what the player sees,
// without touching the installed toolchain: this library's functions take
// the place of Emscripten's own of the same names. The build stops on an
// Emscripten not on this line, whose emulation these were never tried with:
// Known to work with Emscripten: 3.1.6 (Debian 12) 3.1.69 (Debian 13)
mergeInto(LibraryManager.library, {
  // Pictures arrive decoded by the browser as 32-bit RGBA canvases, whatever
  // their stored format, and Emscripten ignores colour keys ("a no-op for
  // performance reasons"), so pure green would show. Once per picture, at
  // load time, every pixel whose RGB is the key's becomes fully transparent:
  // the canvas blits then let what lies beneath show, exactly.
  SDL_SetColorKey__deps: ['$SDL'],
  SDL_SetColorKey: function(surf, flag, key) {
    var SDL_SRCCOLORKEY = 0x00020000;  // as Emscripten's SDL headers have it
    var surface = SDL.surfaces[surf];
    if (!surface || !surface.ctx) return -1;
    if (!(flag & SDL_SRCCOLORKEY)) return 0;
    // SDL_MapRGB here packs a colour as 0xAABBGGRR.
    var red = key & 0xff, green = (key >> 8) & 0xff, blue = (key >> 16) & 0xff;
    var image = surface.ctx.getImageData(0, 0, surface.width, surface.height);
    var pixels = image.data;
    for (var i = 0; i < pixels.length; i += 4) {
      if (pixels[i] === red && pixels[i + 1] === green && pixels[i + 2] === blue) pixels[i + 3] = 0;
    }
    surface.ctx.putImageData(image, 0, 0);
    var flags = {{{ makeGetValue('surf', C_STRUCTS.SDL_Surface.flags, 'i32') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.flags, 'flags | SDL_SRCCOLORKEY', 'i32') }}};
    return 0;
  },

  // Emscripten hands out stream ids as the table's length and drops trailing
  // empty entries when one is freed, the reserved entry 0 among them: the
  // next file then gets id 0, which C reads as NULL, and from the second
  // picture on every load fails. Keep entry 0.
  SDL_FreeRW__deps: ['$SDL'],
  SDL_FreeRW: function(rwopsID) {
    SDL.rwops[rwopsID] = null;
    while (SDL.rwops.length > 1 && SDL.rwops[SDL.rwops.length - 1] === null) SDL.rwops.pop();
  },

  // Emscripten opens any name, and a missing picture then fails to decode
  // with "unknown SDL-emscripten error". Say what the desktop says instead.
  // The message is copied into the heap by hand: each Emscripten has its own
  // helper for it (allocateUTF8 in 3.1.6, stringToNewUTF8 in 3.1.69).
  SDL_RWFromFile__deps: ['$SDL', '$FS', '$Browser', 'malloc', 'free'],
  SDL_RWFromFile: function(_name, mode) {
    var name = UTF8ToString(_name);
    if (!FS.analyzePath(name).exists) {
      if (SDL.errorMessage) _free(SDL.errorMessage);
      var message = new TextEncoder().encode("Couldn't open " + name);
      SDL.errorMessage = _malloc(message.length + 1);
      HEAPU8.set(message, SDL.errorMessage);
      HEAPU8[SDL.errorMessage + message.length] = 0;
      return 0;
    }
    var id = SDL.rwops.length;
    SDL.rwops.push({ filename: name, mimetype: Browser.getMimetype(name) });
    return id;
  },

  // A phone has no keys: a finger down on the room is Space held, as on the
  // desktop, and the page's "New table" control is N. Both reach the game
  // as the key events SDL makes of real keys. And Emscripten handles no
  // touchcancel: the cancelled finger stays down in its books, and a later
  // touch with the same identifier (browsers reuse them) no longer steers.
  // A cancelled touch ends here as a lifted one does.
  page_controls__deps: ['$SDL'],
  page_controls__postset: '_page_controls();',
  page_controls: function() {
    // Emscripten's SDL listens for the page's 'unload' to post SDL_QUIT.
    // Nothing is saved at the end of a run, and that listener keeps the page
    // out of the browser's back/forward cache: going back to the game would
    // start it anew instead of restoring it as it was. SDL does without it.
    var addEventListener = window.addEventListener;
    window.addEventListener = function(type, listener, options) {
      if (type === 'unload' && listener === SDL.receiveEvent) return;
      return addEventListener.call(window, type, listener, options);
    };

    var SPACE = 32, N = 78;
    var slamming = false;
    function key(keyCode, down) {
      if (!SDL.keyboardState) return;  // the game has not started SDL yet
      SDL.receiveEvent({ type: down ? 'keydown' : 'keyup', keyCode: keyCode, preventDefault: function() {} });
    }
    function slamWhileTouched(event) {
      var touched = event.touches.length > 0;
      if (touched !== slamming) {
        slamming = touched;
        key(SPACE, slamming);
      }
    }
    var canvas = Module['canvas'];
    canvas.addEventListener('touchstart', slamWhileTouched, { passive: false });
    canvas.addEventListener('touchend', slamWhileTouched, { passive: false });
    // A touchcancel can never be cancelled: nothing is asked of it.
    canvas.addEventListener('touchcancel', function(event) {
      SDL.receiveEvent({ type: 'touchend', changedTouches: event.changedTouches, touches: event.touches,
                         preventDefault: function() {} });
      slamWhileTouched(event);
    }, { passive: false });
    Module['newTable'] = function() {
      key(N, true);
      key(N, false);
    };
  },
});
