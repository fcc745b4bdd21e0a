// SceneCasterLists.h: the renderer's implementation of `tvk::ShadowCasterLists` over its render
// lists and render loop; made and installed with the renderer's scene lists, uninstalled when
// they go. Render thread only.
#pragma once

#include "render/scene/ShadowCasters.h"

class Renderer;
struct GEOMETRY_RECORD;

namespace tvk {

class SceneCasterLists final : public ShadowCasterLists {
public:
    explicit SceneCasterLists(Renderer& renderer);
    ~SceneCasterLists() override;
    SceneCasterLists(const SceneCasterLists&) = delete;
    SceneCasterLists& operator=(const SceneCasterLists&) = delete;

    uint32_t GetDynamicLightCount() override;
    BaseLight* GetDynamicLight(uint32_t index) override;
    uint32_t PrepareDirectionalCasters(DirectionalLight* light, uint32_t flags) override;
    uint32_t PrepareDynamicCasters(BaseLight* light, uint32_t flags) override;
    CasterRecord GetCaster(uint32_t index) override;
    void RenderLoopBegin() override;
    void BindDeclaration(const CasterRecord& record) override;
    void ApplyVertexTransform(const CasterRecord& record) override;
    void ApplyUVTransform(const CasterRecord& record) override;
    void DrawRecord(const CasterRecord& record, uint32_t drawType) override;

    // A record as the passes read it (a dying animal's death timer from the actor seam).
    static CasterRecord RecordView(GEOMETRY_RECORD& record);

private:
    uint32_t CasterCount();
    void Select(const void* record);

    Renderer& m_renderer;
};

}  // namespace tvk
