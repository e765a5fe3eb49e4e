// The program's entry: plays one run of Dovrik: MORDAVEX.
#include "game.h"

// SDL.h (through game.h) renames main to SDL_main where SDL supplies the
// process entry, so the signature must stay the classic one.
int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    return run_game();
}
