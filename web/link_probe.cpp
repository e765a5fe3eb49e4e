// Calls what the page's SDL leaves out: linking it must fail, naming the call.
#include "SDL.h"

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    return SDL_NumJoysticks();
}
