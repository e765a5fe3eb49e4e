// The page's input, which its own script owns: the pointer (mouse, pen and finger alike), keys, focus and visibility, and the controls, handed to the game's SDL as the facts a desktop's window system hands it.
//
// What SDL is handed goes to the game's worker, a batch at a time, and
// waits there in a queue that its video driver reads when SDL pumps its
// events (web/sdl/SDL_canvasvideo.c): three numbers an entry, in SDL's own
// terms, which that driver tells the page as the game starts (`sdl`, by
// name: 'event.motion', 'key.Escape', ...). The driver knows the canvas,
// this queue and SDL; which key a finger or "New table" stands for is the
// page's to know, and the game tells it (web/platform.cpp).
// The browser's button bits (PointerEvent.buttons), by SDL's names.
var BROWSER_BUTTONS = {left: 1, right: 2, middle: 4};
// The page's own key, beside its button: full screen.
var FULL_SCREEN_KEY = 'f';
var LAST_FUNCTION_KEY = 12;

// SDL's key symbol for a browser's key, in SDL's terms `sdl`, or 0 for one
// SDL has no name for.
function sdl_key(event, sdl) {
  var key = event.key || '';
  if (key.length === 1) {
    var code = key.toLowerCase().charCodeAt(0);
    if (code >= sdl['typed.first'] && code <= sdl['typed.last']) return code;
  }
  // A letter or digit of another script's layout: the key it sits on.
  var latin = /^(?:Key|Digit)([A-Z0-9])$/.exec(event.code || '');
  if (latin) return latin[1].toLowerCase().charCodeAt(0);
  return sdl['key.' + key] || 0;
}

// The browser's own shortcuts stay the browser's: a key pressed with Ctrl,
// Alt or Meta, Tab, and F1 to F12.
function browsers_own(event) {
  var function_key = /^F([0-9]+)$/.exec(event.key || '');
  return event.ctrlKey || event.altKey || event.metaKey || event.key === 'Tab' ||
         (function_key !== null && Number(function_key[1]) <= LAST_FUNCTION_KEY);
}

// Listens to the page for the game: `canvas` is the room, `controls` the
// page's {newTable, fullScreen} buttons (fullScreen may be missing), and
// `toggle_full_screen` what its key and button do. Returns {play(send,
// input), stop()}: `send` takes each batch of SDL's events, `input` is what
// the game's worker tells ({keys: {slam, newTable}, sdl: SDL's terms});
// nothing is handed to SDL before play or after stop.
function page_input(canvas, controls, toggle_full_screen) {
  var send = null;   // to SDL, while the game plays
  var queue = null;  // what goes to SDL at the end of this turn of the page's
  var keys = null;   // the game's: {slam, newTable}
  var sdl = null;    // SDL's terms, by name
  var last_point = null;  // where the pointer was last seen over the room, in canvas pixels
  var fingers = [];  // fingers and pens down on the room, by pointer id; the first steers
  var mouse_held = 0;  // the browser's button bits SDL was told are held

  // `kind` by its name: 'motion', 'button', 'key' or 'active'.
  function hand(kind_name, a, b) {
    if (!send) return;
    var kind = sdl['event.' + kind_name];
    if (!queue) {
      // One message for all that one event, or one turn, hands over.
      queue = [];
      queueMicrotask(function() {
        var batch = queue;
        queue = null;
        if (send) send(batch);
      });
    }
    var last = queue[queue.length - 1];
    // Moves in a row are one move to where the last ended, as a desktop's
    // window system compresses them.
    if (kind_name === 'motion' && last && last[0] === kind) {
      last[1] = a;
      last[2] = b;
    } else {
      queue.push([kind, a, b]);
    }
  }

  // Placed from the canvas's exact box (the page scales it to the room it
  // has), so that a finger's fraction of a CSS pixel counts.
  function move_to(event) {
    var box = canvas.getBoundingClientRect();
    if (!(box.width > 0 && box.height > 0)) return;
    last_point = [Math.floor((event.clientX - box.left) * canvas.width / box.width),
                  Math.floor((event.clientY - box.top) * canvas.height / box.height)];
    hand('motion', last_point[0], last_point[1]);
  }

  function mouse_buttons(buttons) {
    var held = 0;
    Object.keys(BROWSER_BUTTONS).forEach(function(name) {
      var bit = BROWSER_BUTTONS[name], down = (buttons & bit) !== 0;
      if (down !== ((mouse_held & bit) !== 0) && sdl) hand('button', sdl['button.' + name], down ? 1 : 0);
      if (down) held |= bit;
    });
    mouse_held = held;
  }

  // A finger on the room is the pointer there and the slam held, until the
  // last finger lifts, wherever it lifts.
  function finger_down(event) {
    if (fingers.indexOf(event.pointerId) < 0) fingers.push(event.pointerId);
    if (fingers[0] === event.pointerId) move_to(event);
    if (fingers.length === 1 && keys) hand('key', keys.slam, 1);
  }
  function finger_up(event) {
    var at = fingers.indexOf(event.pointerId);
    if (at < 0) return;
    fingers.splice(at, 1);
    if (fingers.length === 0 && keys) hand('key', keys.slam, 0);
  }

  canvas.addEventListener('pointerdown', function(event) {
    // The room takes the keyboard, as a click on a desktop's window does.
    canvas.focus({preventScroll: true});
    if (event.pointerType === 'mouse') {
      move_to(event);
      mouse_buttons(event.buttons);
    } else {
      finger_down(event);
    }
    // Its lifting comes here, even off the room.
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', function(event) {
    if (event.pointerType === 'mouse') {
      move_to(event);
      mouse_buttons(event.buttons);
    } else if (fingers.length === 0 || fingers[0] === event.pointerId) {
      move_to(event);  // the steering finger, or a pen held over the room
    }
  });
  // Lifted, cancelled, or taken elsewhere: let go.
  ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
    canvas.addEventListener(type, function(event) {
      if (event.pointerType === 'mouse') mouse_buttons(type === 'pointerup' ? event.buttons : 0);
      else finger_up(event);
    });
  });

  // Enter and Space on a focused control press it, as on any page.
  function a_controls_own(event) {
    var focused = document.activeElement;
    return focused !== null && focused !== document.body && focused !== canvas &&
           (event.key === 'Enter' || event.key === ' ');
  }
  window.addEventListener('keydown', function(event) {
    if (browsers_own(event) || a_controls_own(event)) return;
    var key = sdl ? sdl_key(event, sdl) : 0;
    if (controls.fullScreen && event.key.toLowerCase() === FULL_SCREEN_KEY) {
      event.preventDefault();
      if (!event.repeat) toggle_full_screen();
    } else if (key) {
      event.preventDefault();  // Space would scroll the page
      hand('key', key, 1);
    }
  });
  // A key let go is let go, whatever is held with it.
  window.addEventListener('keyup', function(event) {
    var key = sdl ? sdl_key(event, sdl) : 0;
    if (!key) return;
    if (!a_controls_own(event)) event.preventDefault();
    hand('key', key, 0);
  });

  // The page without the player, as a desktop's window without input focus,
  // or minimised: SDL lets go of every key held; the page of its fingers
  // and buttons.
  function focus_lost(states) {
    fingers = [];
    mouse_buttons(0);
    hand('active', 0, states);
  }
  // The pointer's and the keyboard's, which a window loses and gains together.
  function all_focus() { return sdl['focus.mouse'] | sdl['focus.input']; }
  window.addEventListener('blur', function() { if (sdl) focus_lost(all_focus()); });
  window.addEventListener('focus', function() { if (sdl) hand('active', 1, all_focus()); });
  document.addEventListener('visibilitychange', function() {
    if (!sdl) return;
    if (document.hidden) focus_lost(sdl['focus.shown'] | all_focus());
    else hand('active', 1, document.hasFocus() ? sdl['focus.shown'] | all_focus() : sdl['focus.shown']);
  });

  // A click or a tap on a control hands the keyboard back to the room, so
  // that Space slams; pressed from the keyboard, the control keeps it.
  function back_to_room(event) {
    if (event.detail > 0) canvas.focus({preventScroll: true});
  }
  controls.newTable.addEventListener('click', function(event) {
    if (keys) {
      hand('key', keys.newTable, 1);
      hand('key', keys.newTable, 0);
    }
    back_to_room(event);
  });
  if (controls.fullScreen) {
    controls.fullScreen.addEventListener('click', function(event) {
      toggle_full_screen();
      back_to_room(event);
    });
  }

  return {
    play: function(send_to_sdl, input) {
      send = send_to_sdl;
      keys = input.keys;
      sdl = input.sdl;
      // The pointer resting over the room when the game starts is where it is.
      if (last_point) hand('motion', last_point[0], last_point[1]);
    },
    stop: function() {
      send = null;
      keys = null;
      sdl = null;
    },
  };
}
