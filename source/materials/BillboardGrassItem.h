// BillboardGrassItem.h: one billboard of distant grass, as the generator makes it, the quad tree
// stores it and the renderer draws it.
//
// The position is the billboard's base in world space; the colour (5:6:5) is white when generated
// and only the Wii drawing path reads it; the scale is fixed point with 4096 = 1.0. The collection
// is borrowed: it is never saved and is restored from the slot when items are loaded.
#pragma once

#include "base/Types.h"

class GrassCollection;

struct BILLBOARD_GRASS_ITEM {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint16_t color = 0xFFFF;
    int16_t scale = 0;
    GrassCollection* collection = nullptr;
};
