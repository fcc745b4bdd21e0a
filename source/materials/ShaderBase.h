// ShaderBase.h: the PC shader-parameter objects of materials (`ShaderBase`) and their registry.
//
// A material holds one of the seven classes registered here (ids 0 to 6: "Phong", "Trees",
// "Grass", "Layer", "Refraction", "Mirror", "XRAY"); the renderer picks its passes and shader
// variants by the id and reads the values through the classes' accessors. The registry is filled
// when the renderer is made and deleted when it goes (ParameterRegistrations.h).
#pragma once

#include "materials/ShaderFamily.h"

class ShaderBase : public tvk::ShaderFamily<ShaderBase, 7> {
public:
    using ShaderFamily::ShaderFamily;
};
