// Between the steps of a desktop's start: a window system waits for the game, so nothing to do.
#include "game.h"

void between_start_steps() {}
