// Places the game's room on a page, for the page itself and for the
// benchmark's floor page alike: the largest 4:3 box that fits the room, on whole CSS pixels: browsers
// report mouse positions in whole CSS pixels, so a canvas at a fraction
// of one would put the pointer a game pixel off. Crisp when enlarged,
// smooth when reduced; the canvas keeps its 640x480 pixels either way.
var GAME_WIDTH = 640, ASPECT_STEP = 4;
function fit_room() {
  var room = document.getElementById('room').getBoundingClientRect();
  var frame = document.getElementById('frame');
  var width = Math.min(room.width, room.height * 4 / 3);
  width = Math.max(ASPECT_STEP, Math.floor(width / ASPECT_STEP) * ASPECT_STEP);
  var height = width * 3 / 4;
  frame.style.width = width + 'px';
  frame.style.height = height + 'px';
  frame.style.left = Math.floor((room.width - width) / 2) + 'px';
  frame.style.top = Math.floor((room.height - height) / 2) + 'px';
  document.getElementById('canvas').style.imageRendering = width > GAME_WIDTH ? 'pixelated' : 'auto';
}
