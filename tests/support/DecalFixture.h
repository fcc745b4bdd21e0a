// DecalFixture: geometry and objects for the decal tests, the decal fuzz seeds and the decal
// benchmark: a flat grid block facing up, a geometric object drawn by one renderable object of a
// grid, decals laid straight down onto it, and "Decals" chunk images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "materials/DecalInterface.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "support/TestSupport.h"

class GeometrySet;

namespace tvk::test {

// A set of one block: `cells` x `cells` squares covering [-size/2, size/2] in x and z at y = 0,
// normals up, texture coordinates 0.
GeometrySet* GridSet(int32_t cells, float size);

// A geometric object with an id of its own, drawn by one renderable object of a grid (identity
// mesh matrix).
class DecalTarget : public GeometricObject {
public:
    DecalTarget(int32_t cells, float size);
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override { out->Add(&drawn); }

    RenderableObject drawn;
};

// A square decal of half size `half` laid down onto the plane y = 0 at (x, z).
DecalStruct* DownDecal(float x, float z, float half, float lifetime = 100.0f, int32_t flags = 0);

// One decal as the "Decals" chunk lays it out (an instance entry per object id).
struct SavedDecal {
    int32_t id = 0;
    VECTOR3 centre{0.0f, 0.0f, 0.0f};
    VECTOR3 depth{0.0f, 1.0f, 0.0f};
    VECTOR3 first{0.5f, 0.0f, 0.0f};
    VECTOR3 second{0.0f, 0.0f, 0.5f};
    float lifetime = 10.0f;
    std::string material;  // empty: none
    std::vector<int32_t> objects;
};
// A chunk-file image holding one "Decals" chunk of these decals (the count written is `declared`
// when it is not negative).
std::vector<uint8_t> DecalsChunkImage(const std::vector<SavedDecal>& decals, int32_t declared = -1);
// The fuzz seeds of the "Decals" chunk target.
std::vector<NamedInput> DecalFuzzSeeds();

}  // namespace tvk::test
