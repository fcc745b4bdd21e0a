/*
 * Makes the inputs of the decal tests: a triangulated grid, an object that draws it, decals laid
 * on it, and byte images of saved decals. An image is gathered as a list of small byte arrays in
 * the order of the record's fields, and BuildChunkFile turns that list into the file's bytes. The
 * fuzz seeds are such images too.
 */
#include "support/DecalFixture.h"

#include <cstring>

#include "anim/GeometrySet.h"
#include "anim/MeshTypes.h"
#include "base/ByteOrder.h"
#include "foundation/math/PackedFormats.h"
#include "support/ChunkFileBuilder.h"

namespace tvk::test {

GeometrySet* GridSet(int32_t cells, float size)
{
    auto* set = new GeometrySet();
    const int32_t side = cells + 1;
    // For cells = 2, side is 3 and the block gets 9 vertices and 8 triangles, which is what the
    // loops below fill.
    const int32_t block = set->AddRenderBlock(side * side, 2 * cells * cells, 0, RBT_RIGID);
    RENDER_BLOCK* grid = set->GetRenderBlock(block);
    // Divides by cells, so at least one cell is needed. With size 4 and cells 2 the step is 2, and
    // x and z run through -2, 0 and 2.
    const float step = size / float(cells);
    const uint32_t up = VECTOR32DWORD(VECTOR3(0.0f, 1.0f, 0.0f));
    for (int32_t z = 0; z < side; ++z) {
        for (int32_t x = 0; x < side; ++x) {
            VERTEX& v = grid->vertices[z * side + x];
            std::memset(&v, 0, sizeof v);
            v.position = VECTOR3(-0.5f * size + step * float(x), 0.0f, -0.5f * size + step * float(z));
            v.normal = up;
        }
    }
    int32_t t = 0;
    for (int32_t z = 0; z < cells; ++z) {
        for (int32_t x = 0; x < cells; ++x) {
            // a and b are neighbours in x, c and d the same pair one row further in z. For cells =
            // 2 the first square has corners 0, 1, 3, 4 and gives {0, 3, 1} and {1, 3, 4}, both
            // wound so that (second - first) x (third - first) points up, like the normals. The
            // indices have 16 bits, which limits the grid to 255 cells a side.
            const uint16_t a = uint16_t(z * side + x), b = uint16_t(a + 1), c = uint16_t(a + side), d = uint16_t(c + 1);
            grid->triangles[t++] = TRIANGLE{{a, c, b}};
            grid->triangles[t++] = TRIANGLE{{b, c, d}};
        }
    }
    return set;
}

DecalTarget::DecalTarget(int32_t cells, float size)
{
    BaseObject::SetHasValidID(true);
    GenerateID();
    drawn.SetGeometrySet(GridSet(cells, size));
    drawn.InitializeMatrixArrays(1, 0);
    drawn.SetMeshMatrix(0, MATRIX4::IdentityMatrix);
    drawn.SetOwner(this);
}

DecalStruct* DownDecal(float x, float z, float half, float lifetime, int32_t flags)
{
    // The depth vector points up and is as long as the two in the plane. At (1, 2) with half 0.5
    // the square covers x from 0.5 to 1.5 and z from 1.5 to 2.5.
    return new DecalStruct(SPtrReference<Material>(), VECTOR3(x, 0.0f, z), VECTOR3(0.0f, half, 0.0f),
                           VECTOR3(half, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, half), lifetime, flags);
}

namespace {

std::vector<uint8_t> I32(int32_t value) { return U32Array(uint32_t(value)); }

std::vector<uint8_t> F32(float value)
{
    std::vector<uint8_t> out(4);
    StoreLEFloat(out.data(), value);
    return out;
}

std::vector<uint8_t> Vec(const VECTOR3& v)
{
    std::vector<uint8_t> out(12);
    StoreLEFloat(out.data(), v.x);
    StoreLEFloat(out.data() + 4, v.y);
    StoreLEFloat(out.data() + 8, v.z);
    return out;
}

}  // namespace

std::vector<uint8_t> DecalsChunkImage(const std::vector<SavedDecal>& decals, int32_t declared)
{
    ChunkContent chunk{DecalInterface::kChunkName, 0xFFFFFFFFu, {}};
    auto& arrays = chunk.arrays;
    // Zero counts as a declared value, so an image can claim fewer or more records than follow.
    arrays.push_back(I32(declared >= 0 ? declared : int32_t(decals.size())));
    for (const SavedDecal& decal : decals) {
        arrays.push_back(I32(decal.id));
        arrays.push_back(Vec(decal.centre));
        arrays.push_back(Vec(decal.depth));
        arrays.push_back(Vec(decal.first));
        arrays.push_back(Vec(decal.second));
        arrays.push_back(F32(decal.lifetime));
        // A length of -1 with no bytes after it marks a missing material. Otherwise the length
        // leaves out any terminating zero: "a.mtl" is written as 5 and five bytes.
        if (decal.material.empty()) {
            arrays.push_back(I32(-1));
        } else {
            arrays.push_back(I32(int32_t(decal.material.size())));
            arrays.emplace_back(decal.material.begin(), decal.material.end());
        }
        arrays.push_back(I32(int32_t(decal.objects.size())));
        for (int32_t object : decal.objects) arrays.push_back(I32(object));
    }
    return BuildChunkFile({chunk}).bytes;
}

std::vector<NamedInput> DecalFuzzSeeds()
{
    SavedDecal plain;
    plain.id = 3;
    plain.objects = {1, 2};
    SavedDecal named = plain;
    named.id = 7;
    named.material = "materials\\demo\\bullet_hole.mtl";
    SavedDecal prefab = plain;
    prefab.id = -1;
    prefab.objects = {};
    std::vector<uint8_t> with_prefab = DecalsChunkImage({prefab});
    // Together the seeds cover record counts of 0, 1 and 2, both forms of the material field, and
    // object lists with two entries and with none.
    return {
        {"one_decal.chk", DecalsChunkImage({plain})},
        {"two_decals_and_a_material.chk", DecalsChunkImage({plain, named})},
        {"fresh_id_no_instances.chk", std::move(with_prefab)},
        {"empty.chk", DecalsChunkImage({})},
    };
}

}  // namespace tvk::test
