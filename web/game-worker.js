// The game's side of the page, in the worker the page starts (index.js): its code, its pictures and SDL's canvas, and what it tells the page.
//
// The page's script owns the page; this worker owns the game. What passes
// between them are messages of plain facts: the page hands over the canvas
// it shows (an OffscreenCanvas), SDL's events and whether this browser
// unpacks gzip itself; the worker tells the page the game's keys, its
// title, its output, how far it has got, that the canvas changed, and how
// the run ended or why it could not start, as {file, status, statusText},
// {file, unreachable}, {file, damaged}, {file, script}, {tooOld} or
// {stopped}: the page has the words for each.
// (Names in quotes: the page reads them, and the compiler keeps them.)

// What the page said as it started the worker; the game waits for it.
var pageCanvas = null, browserUnpacks = false;

function tellPage(message) {
  self.postMessage(message);
}

var failed = false;
function fail(why) {
  if (failed) return;
  failed = true;
  tellPage({'failed': why});
}

// One of the page's own files, or why it cannot be had.
function fetchFile(name) {
  return fetch(name).then(function(response) {
    if (!response.ok) throw {'file': name, 'status': response.status, 'statusText': response.statusText};
    return response;
  }, function() { throw {'file': name, 'unreachable': true}; });
}
function damaged(name, error) {
  return {'file': name, 'damaged': String(error)};
}
// What went wrong, as the page is told it: our own account, or a fault of
// the browser's, which can only be named.
function reported(error) {
  return error && (error['file'] || error['tooOld']) ? error : {'stopped': String(error)};
}

// The pictures come gzipped whatever the host does, and are unpacked here
// while the game's code loads. A host that serves them marked as gzip has
// had the browser unpack them already: the bytes tell.
var GZIP_MAGIC = [0x1f, 0x8b];
function gzipped(bytes) {
  var head = new Uint8Array(bytes, 0, Math.min(bytes.byteLength, GZIP_MAGIC.length));
  return head[0] === GZIP_MAGIC[0] && head[1] === GZIP_MAGIC[1];
}
// Unpacked as they arrive, by the browser's own stream; their bytes kept as
// they came in case the host had them unpacked already.
function unpack(response) {
  var asSent = response.clone();
  var unpacked = browserUnpacks
    ? new Response(response.body.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer()
    : Promise.reject({'tooOld': true});
  return unpacked.catch(function(error) {
    return asSent.arrayBuffer().then(function(bytes) {
      if (!gzipped(bytes)) return bytes;
      throw error && error['tooOld'] ? error : damaged('pictures.data.gz', error);
    });
  });
}

var unpackedPictures = null;
var pageReady = new Promise(function(resolve) {
  self.addEventListener('message', function(event) {
    var message = event.data;
    if (message['canvas']) {
      pageCanvas = message['canvas'];
      browserUnpacks = !!message['browserUnpacks'];
      resolve();
    } else if (message['sdlEvents']) {
      // Held, as a desktop's window system holds them, until SDL pumps its
      // events between frames.
      var queue = Module['sdlEvents'];
      for (var i = 0; i < message['sdlEvents'].length; ++i) queue.push(message['sdlEvents'][i]);
    } else if (message['redraw']) {
      // The room was resized: some browsers show the canvas blank until it
      // is drawn on again.
      Module['canvasBlank'] = true;
    }
  });
});
// Fetched from the start, beside the game's code; told as soon as it fails.
var picturesUnpacked = pageReady.then(function() { return fetchFile('pictures.data.gz'); }).then(unpack);
picturesUnpacked.catch(function(error) { fail(reported(error)); });

function loadPictures() {
  addRunDependency('pictures');
  picturesUnpacked.then(function(pictures) {
    unpackedPictures = pictures;
    // The pictures' loader (pictures.js) names the runtime it loads into
    // by the name a page gives it.
    self['Module'] = Module;
    try {
      importScripts('pictures.js');
    } catch (error) {
      fail({'file': 'pictures.js', 'script': String(error)});
      return;
    }
    // The loader asks to run before the game's runtime starts, which is
    // still waiting for it: it runs here. (Emscripten 3.1.6 would run it by
    // itself; 3.1.69 reads Module.preRun once, and already has.)
    var waiting = Module['preRun'].filter(function(hook) { return hook !== loadPictures; });
    Module['preRun'] = [];
    waiting.forEach(function(hook) { hook(Module); });
    removeRunDependency('pictures');
  }, function() {});
}

Module['preRun'] = [loadPictures];
Module['getPreloadedPackage'] = function(name, size) { return unpackedPictures; };
// The game's code, compiled as it arrives where the host names it as wasm.
Module['instantiateWasm'] = function(imports, receive) {
  pageReady.then(function() { return fetchFile('index.wasm'); }).then(function(response) {
    var streams = typeof WebAssembly.instantiateStreaming === 'function' &&
                  (response.headers.get('Content-Type') || '').indexOf('application/wasm') === 0;
    var compiled = streams ? WebAssembly.instantiateStreaming(response, imports)
                           : response.arrayBuffer().then(function(bytes) { return WebAssembly.instantiate(bytes, imports); });
    return compiled.catch(function(error) { throw damaged('index.wasm', error); });
  }).then(function(result) {
    Module['canvas'] = pageCanvas;
    receive(result['instance'], result['module']);
  }).catch(function(error) { fail(reported(error)); });
  return {};
};
Module['onAbort'] = function(what) { fail({'stopped': String(what)}); };
// SDL's events, as the page hands them (its page-input.js).
Module['sdlEvents'] = [];
// The game says which keys a finger and "New table" stand for as it starts.
Module['gameKeys'] = function(slam, newTable) { tellPage({'keys': {'slam': slam, 'newTable': newTable}}); };
Module['setTitle'] = function(title) { tellPage({'title': title}); };
// The page hears that the canvas changed once what was drawn has reached
// it: the browser hands a worker's canvas over in a task of its own, and
// this one follows it.
var drawnTold = false;
Module['canvasDrawn'] = function() {
  if (drawnTold) return;
  drawnTold = true;
  setTimeout(function() {
    drawnTold = false;
    tellPage({'drawn': true});
  });
};
Module['print'] = function(text) { tellPage({'print': text}); };
Module['printErr'] = function(text) { tellPage({'printErr': text}); };
Module['setStatus'] = function(text) { if (text) tellPage({'status': text}); };
Module['onRuntimeInitialized'] = function() { if (!failed) tellPage({'started': true}); };
Module['onExit'] = function(status) { tellPage({'exit': status}); };
