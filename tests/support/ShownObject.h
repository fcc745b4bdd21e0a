// ShownObject: a geometric object of a whole-frame renderer test drawn by one renderable object of
// one mesh block in one material, placed in the world, and the colour measure such tests read
// their pictures with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "anim/GeometrySet.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "support/ClipFixtures.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"
#include "support/SceneFixture.h"

namespace tvk::test {

inline MATRIX4 PlacedAt(const VECTOR3& position)
{
    MATRIX4 placed = MATRIX4::IdentityMatrix;
    placed.SetTranslation(position);
    return placed;
}

// Its box is the drawn geometry's, placed by `placed`.
class ShownObject : public BoxObject {
public:
    ShownObject(uint32_t id, const MeshDescription& mesh, const SPtrReference<Material>& material, const MATRIX4& placed,
                const VECTOR3& min, const VECTOR3& max)
        : BoxObject(id, OT_GEOMETRIC_OBJECT, min, max)
    {
        auto* set = new GeometrySet();
        AddMeshBlock(*set, mesh);
        set->SetMaterial(0, material);
        set->LoadRenderBlockBuffers();
        drawn.SetGeometrySet(set);
        drawn.InitializeMatrixArrays(1, 0);
        drawn.SetMeshMatrix(0, placed);
        drawn.SetRootMatrix(placed, false);
        drawn.SetOwner(this);
    }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override { out->Add(&drawn); }
    // Gives the geometry set (and its buffers) back while the renderer is still there.
    void Release()
    {
        drawn.~RenderableObject();
        new (&drawn) RenderableObject();
    }

    RenderableObject drawn;
};

// One scene frame through the world, as the game draws it; the back buffer read after it (empty
// when the frame could not begin).
inline std::vector<uint32_t> DrawWorldFrame(RendererHarness& h, SceneWorld& scene)
{
    Renderer& r = *h.renderer;
    if (!r.BeginRendering(h.window->get())) return {};
    scene.world.Render();
    std::vector<uint32_t> pixels = h.ReadBackBuffer();
    r.EndRendering(nullptr);
    return pixels;
}

// The end of a whole-frame test: the renderer forgets the camera, the shown objects give their
// geometry back, the harness's geometry returns, and the materials and their fixture go. The
// materials' textures came from the fixture's texture double: they go back to it, not to the
// device.
inline void ReleaseShownScene(RendererHarness& h, std::initializer_list<ShownObject*> shown,
                              std::initializer_list<SPtrReference<Material>*> materials,
                              std::unique_ptr<MeshFixture>& fixture)
{
    h.renderer->SetCamera(nullptr);
    for (ShownObject* object : shown)
        if (object) object->Release();
    RenderGeometrySeam::Install(&h.geometry);
    Renderer* const drawing = g_renderer;
    g_renderer = nullptr;
    for (SPtrReference<Material>* material : materials) *material = SPtrReference<Material>();
    fixture.reset();
    g_renderer = drawing;
}

// The mean red, green and blue (0..255) of the 9 x 9 pixels about (x, y) of a picture `width`
// pixels wide (A8R8G8B8 words, top row first).
struct MeanColor {
    double r = 0, g = 0, b = 0;
};
inline MeanColor MeanAbout(const std::vector<uint32_t>& pixels, uint32_t width, int x, int y)
{
    MeanColor mean;
    for (int py = y - 4; py <= y + 4; ++py)
        for (int px = x - 4; px <= x + 4; ++px) {
            const uint32_t p = pixels[size_t(py) * width + size_t(px)];
            mean.r += double(p >> 16 & 0xFF) / 81.0;
            mean.g += double(p >> 8 & 0xFF) / 81.0;
            mean.b += double(p & 0xFF) / 81.0;
        }
    return mean;
}

}  // namespace tvk::test
