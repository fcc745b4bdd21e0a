// game_exe: the title's program. It mounts the game's archives, creates the engine and supplies
// the title's own rules through the engine's game-dependent interface.
#include <cstdio>

int main()
{
    // The engine's start-up (game core, frame loop, game states) is not built yet, so the program
    // says so plainly instead of pretending to run.
    std::puts("Talvek: the engine is not yet able to start (its start-up and frame loop are not built yet).");
    return 0;
}
