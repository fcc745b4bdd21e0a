/*
 * Defines the single program-wide instance of the flag; it starts out false.
 */
#include "world/InternalReset.h"

bool g_world_internal_reset = false;
