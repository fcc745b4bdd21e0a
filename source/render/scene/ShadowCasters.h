// ShadowCasters.h: what the shadow and light-map passes need of the render lists
// (`tvk::ShadowCasterLists`): the frame's dynamic lights, the caster lists of a light, and the
// render loop that binds and draws one record.
//
// The passes read records through `tvk::CasterRecord`, a view of the fields they use, so they
// stay independent of how the lists store their records. The render-list code installs the one
// implementation; with nothing installed there are no dynamic lights and no casters, and the
// passes draw nothing. Render thread only.
#pragma once

#include <cstdint>

class BaseLight;
class DirectionalLight;
class Material;
class RenderableObject;
struct BOUNDING_VOLUME;

namespace tvk {

// One record of a caster list (or of a light-mapped list), as the passes read it.
struct CasterRecord {
    // Squared distance from the camera to the pivot of the object's bounding volume.
    float distanceSquared = 0.0f;
    RenderableObject* object = nullptr;
    Material* material = nullptr;
    // 0 rigid, 1 morphed, 2 and 3 skinned without and with morph, 4 and 5 card leaves, 6 mesh
    // leaves, 7 the last tree type.
    uint32_t vertexType = 0;
    // The bounding box of the object's owner; null when it has none (never skipped for size).
    const BOUNDING_VOLUME* ownerBox = nullptr;
    // A dying animal's death-fade time left (at most 2 fades); negative for everything else.
    float deathFade = -1.0f;
    // The list's own record, handed back to the render loop.
    const void* record = nullptr;
};

class ShadowCasterLists {
public:
    virtual ~ShadowCasterLists() = default;

    // The frame's dynamic-light list (point and spot lights), in its order.
    virtual uint32_t GetDynamicLightCount() = 0;
    virtual BaseLight* GetDynamicLight(uint32_t index) = 0;

    // The directional caster list: prepared from the light's object list when it is still empty.
    // Answers the record count.
    virtual uint32_t PrepareDirectionalCasters(DirectionalLight* light, uint32_t flags) = 0;
    // The caster list of a point or spot light, prepared again from its object list.
    virtual uint32_t PrepareDynamicCasters(BaseLight* light, uint32_t flags) = 0;
    // A record of the current caster list.
    virtual CasterRecord GetCaster(uint32_t index) = 0;

    // The render loop: begins a list, binds the declaration of a record's vertex type, applies a
    // record's vertex or texture-coordinate transform (on a change of material or vertex type) and
    // draws one record with a draw type (the vertex type, plus 0x10 for the shadow variant).
    virtual void RenderLoopBegin() = 0;
    virtual void BindDeclaration(const CasterRecord& record) = 0;
    virtual void ApplyVertexTransform(const CasterRecord& record) = 0;
    virtual void ApplyUVTransform(const CasterRecord& record) = 0;
    virtual void DrawRecord(const CasterRecord& record, uint32_t drawType) = 0;

    static void Install(ShadowCasterLists* lists) { s_installed = lists; }
    static ShadowCasterLists* Installed() { return s_installed; }

private:
    inline static ShadowCasterLists* s_installed = nullptr;
};

}  // namespace tvk
