// MeshRenderGeometry.h: the meshes' answers to the renderer (`tvk::MeshRenderGeometry`, the
// render-geometry seam of render/RenderSeams.h): views of render blocks and morph targets, whose
// buffer references the renderer fills.
//
// A morph target's upload takes its vertex data over: the target keeps a copy of its own, so
// that its buffer can be made again after a release. A renderable object answers its blocks' morph
// state and its owner's vertex lighting. `Install` puts the one instance in place unless
// another is installed; `Remove` takes it out again.
#pragma once

#include "render/RenderSeams.h"

namespace tvk {

class MeshRenderGeometry final : public RenderGeometrySeam {
public:
    bool GetRenderBlock(GeometrySet* set, int32_t block, RenderBlockView& out) override;
    bool GetRenderBlock(RENDER_BLOCK* block, RenderBlockView& out) override;
    bool GetMorphTarget(MORPH_TARGET* target, MorphTargetView& out) override;
    void ForgetMorphTargetData(MORPH_TARGET* target) override;
    MorphTargets* GetMorphTargets(GeometrySet* set, int32_t block) override;
    MORPH_TARGET* GetMorphTargetAt(MorphTargets* targets, int32_t index) override;
    bool GetMorphState(RenderableObject* object, int32_t block, MorphStateView& out) override;
    const uint16_t* GetVertexLightingData(RenderableObject* object, int32_t block) override;

    static void Install();
    static void Remove();
};

}  // namespace tvk
