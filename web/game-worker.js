// The game's side of the page, in the worker the page starts (index.js): its code, its pictures and SDL's canvas, and what it tells the page.
//
// The page's script owns the page; this worker owns the game. What passes
// between them are messages of plain facts. The page fetches the game's
// code and its pictures itself, from its first lines, beside this script,
// and hands over their bytes as they arrive; then the canvas it shows (an
// OffscreenCanvas) and SDL's events. The worker tells the page the game's
// input (its keys, and SDL's terms for what the page hands it), its title,
// its output, how far it has got, that the canvas changed, and how the run
// ended, or why it could not start, as {file, damaged}, {tooOld} or
// {stopped}: the page has the words for each.
// (Names in quotes: the page reads them, and the compiler keeps them.)

var pageCanvas = null;

function tellPage(message) {
  self.postMessage(message);
}

var stopped = false;
function stopWith(why) {
  if (stopped) return;
  stopped = true;
  tellPage({'failed': why});
}

function damagedFile(name, error) {
  return {'file': name, 'damaged': String(error)};
}
// Why the game could not start, as the page is told it: our own account,
// or a fault of the browser's, which can only be named.
function toldAsFailure(error) {
  return error && (error['file'] || error['tooOld']) ? error : {'stopped': String(error)};
}

// What the page hands over, each awaited where it is needed.
function handedOver() {
  var handed = {};
  handed.promise = new Promise(function(resolve) { handed.resolve = resolve; });
  return handed;
}
var gameCode = handedOver(), pictures = handedOver(), canvasHanded = handedOver();
self.addEventListener('message', function(event) {
  var message = event.data;
  if (message['gameCode']) {
    gameCode.resolve(message['gameCode']);
  } else if (message['pictures']) {
    pictures.resolve(message);
  } else if (message['canvas']) {
    pageCanvas = message['canvas'];
    canvasHanded.resolve();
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

// The pictures come gzipped whatever the host does. A host that serves
// them marked as gzip has had the browser unpack them already: the bytes
// tell.
var PICTURES = 'pictures.data.gz';
var GZIP_MAGIC = [0x1f, 0x8b];
function gzipped(bytes) {
  var head = new Uint8Array(bytes, 0, Math.min(bytes.byteLength, GZIP_MAGIC.length));
  return head[0] === GZIP_MAGIC[0] && head[1] === GZIP_MAGIC[1];
}
// `browserUnpacks`: the page's browser has DecompressionStream (the page
// asks its own window, where a browser hides it first).
function unpack(bytes, browserUnpacks) {
  if (!gzipped(bytes)) return Promise.resolve(bytes);
  if (!browserUnpacks) return Promise.reject({'tooOld': true});
  var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(stream).arrayBuffer().catch(function(error) { throw damagedFile(PICTURES, error); });
}

// The package web/pack_pictures.py writes: a header of lines (its magic,
// then each picture's name and size, then an empty line), then the bytes.
var PACKAGE_MAGIC = 'MORDAVEX-PICTURES 1';
var LINE_END = 10;
function unpackedPictures(bytes) {
  var all = new Uint8Array(bytes), lines = [], start = 0, end;
  while ((end = all.indexOf(LINE_END, start)) > start) {
    lines.push(new TextDecoder().decode(all.subarray(start, end)));
    start = end + 1;
  }
  if (end !== start || lines[0] !== PACKAGE_MAGIC) throw damagedFile(PICTURES, 'it is not a package of pictures');
  var at = start + 1, files = [];
  lines.slice(1).forEach(function(line) {
    var fields = /^(\S+) (\d+)$/.exec(line);
    if (!fields) throw damagedFile(PICTURES, 'its list of pictures is unreadable');
    var size = Number(fields[2]);
    files.push({name: fields[1], bytes: all.subarray(at, at + size)});
    at += size;
  });
  if (at !== all.length) throw damagedFile(PICTURES, 'its pictures are ' + (at > all.length ? 'cut short' : 'followed by more'));
  return files;
}
var picturesUnpacked = pictures.promise.then(function(message) {
  return unpack(message['pictures'], message['browserUnpacks']);
}).then(unpackedPictures);
picturesUnpacked.catch(function(error) { stopWith(toldAsFailure(error)); });

// Before the game's runtime starts, the pictures go where the game reads
// them, as SDL reads them from a disk.
function loadPictures() {
  addRunDependency('pictures');
  picturesUnpacked.then(function(files) {
    files.forEach(function(file) {
      var slash = file.name.lastIndexOf('/');
      Module['FS_createPath']('/', file.name.slice(0, slash), true, true);
      Module['FS_createDataFile']('/' + file.name.slice(0, slash), file.name.slice(slash + 1), file.bytes, true, false, false);
    });
    removeRunDependency('pictures');
  }, function() {});
}
Module['preRun'] = [loadPictures];

// The game's code, compiled as soon as its bytes are here; it runs once
// the canvas is too.
Module['instantiateWasm'] = function(imports, receive) {
  gameCode.promise.then(function(bytes) {
    return WebAssembly.instantiate(bytes, imports).catch(function(error) { throw damagedFile('index.wasm', error); });
  }).then(function(result) {
    return canvasHanded.promise.then(function() {
      Module['canvas'] = pageCanvas;
      receive(result['instance'], result['module']);
    });
  }).catch(function(error) { stopWith(toldAsFailure(error)); });
  return {};
};
Module['onAbort'] = function(what) { stopWith({'stopped': String(what)}); };
// SDL's events, as the page hands them (its page-input.js).
Module['sdlEvents'] = [];
// What the page hands SDL, in SDL's own terms (the page's SDL driver says
// them as it starts), and which keys a finger and "New table" stand for
// (the game says them): the page's input starts once both are known.
var gameKeys = null, sdlTerms = null;
function tellInput() {
  if (gameKeys && sdlTerms) tellPage({'input': {'keys': gameKeys, 'sdl': sdlTerms}});
}
Module['gameKeys'] = function(slam, newTable) {
  gameKeys = {'slam': slam, 'newTable': newTable};
  tellInput();
};
Module['pageInputTerms'] = function(terms) {
  sdlTerms = terms;
  tellInput();
};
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
Module['onRuntimeInitialized'] = function() { if (!stopped) tellPage({'started': true}); };
Module['onExit'] = function(status) { tellPage({'exit': status}); };
