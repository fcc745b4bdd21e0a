// DeferredVegetation.h: the Trees and Grass materials in the deferred pass: the material's row,
// its alpha-tested diffuse map and the geometry-buffer programs of its draw type.
#pragma once

#include <cstdint>

class Material;
class Renderer;

namespace tvk {

// Simple programs of the deferred vegetation by draw type (none: the current programs stay).
struct VegetationPrograms {
    bool select = false;
    uint32_t vertex = 0;
    uint32_t pixel = 0;
};
VegetationPrograms DeferVegetationPrograms(bool grass, uint32_t drawType);

// Binds a Trees or Grass material for the deferred pass (its row registered on first meeting).
void DeferVegetation(Renderer& renderer, Material& material, uint32_t drawType);

}  // namespace tvk
