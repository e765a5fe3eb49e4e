// The program's entry: plays one run of Dovrik: MORDAVEX, with the target's
// own steps before and after it.
#include "game.h"
#include "platform.h"

// SDL.h (through game.h) renames main to SDL_main where SDL supplies the
// process entry, so the signature must stay the classic one.
int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    platform_start_run();
    platform_end_run(run_game());
}
