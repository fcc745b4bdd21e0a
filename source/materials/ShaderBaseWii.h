// ShaderBaseWii.h: the Wii shader-parameter objects of materials (`ShaderBaseWii`) and their
// registry: ids 0 to 2, "PhongWii", "LayerWii", "XRAYWii". The PC program keeps, copies and
// reports them; only the Wii render path draws with them.
#pragma once

#include "materials/ShaderFamily.h"

class ShaderBaseWii : public tvk::ShaderFamily<ShaderBaseWii, 3> {
public:
    using ShaderFamily::ShaderFamily;
};
