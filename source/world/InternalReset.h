// InternalReset.h: the world's internal-reset switch.
//
// True while the world resets its level without loading it again. During it, prefab scripts are
// not looked up again, placements are not marked scripted, and objects left over from a deleted
// prefab instance keep their materials. Only the world sets it.
#pragma once

extern bool g_world_internal_reset;
