/*
 * Forwards the task body to the game core; without one it still answers 0.
 */
#include "core/PostInitTask.h"

#include "core/GameCore.h"

uint32_t PostInitTask::TaskBody()
{
    if (g_game_core) g_game_core->PostInit();
    return 0;
}
