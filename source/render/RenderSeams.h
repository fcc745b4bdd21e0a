// RenderSeams.h: what the renderer needs of the subsystems above it, through interfaces those
// subsystems install when they exist.
//
// - `RenderHostSeam`: the game core (the game-dependent interface's title id, the first
//   profile's player settings, the console that a resolution change recreates, the frame step) and the world
//   (whether the world-destruction task is running).
// - `RenderGeometrySeam`: the meshes' render blocks and morph targets, as views of the fields the
//   renderer reads and fills (vertex, face, edge and fur data; the buffer references), and the
//   per-object morph and vertex-lighting data of renderable objects.
// - `RenderSceneSeam`: the scene work the frame bracket runs: pending decal geometry and the
//   particles' end of loading.
// - `RenderClassRegistrySeam`: the class registries the renderer's construction fills and its
//   destruction deletes (the material parameter classes, installed by the engine's registration
//   table before any renderer is made).
//
// With nothing installed: the title id is 0, there are no player settings, no world is being
// destroyed, render blocks and morph targets are not found (the operations on them do nothing),
// and the scene calls do nothing. `Install (nullptr)` resets
// a seam. Render thread, except `IsWorldDestructing`, which loader threads read too.
#pragma once

#include <cstdint>

class GeometricObject;
class GeometrySet;
class RenderableObject;
struct RENDER_BLOCK;
struct MORPH_TARGET;
class MorphTargets;

namespace tvk {

class RenderHostSeam {
public:
    virtual ~RenderHostSeam() = default;
    // GameDependentIface::GetGameNameID.
    virtual uint32_t GetGameNameID() = 0;
    // GameDependentIface::GetObjectGlowType: non-zero puts the owner's glow in the second group.
    virtual uint32_t GetObjectGlowType(GeometricObject* /*owner*/) { return 0; }
    // PlayerData::GetSettingsParameter of profile 0: true with the value's text when the player
    // data exists and holds the key.
    virtual bool GetPlayerSetting(const char* key, char* buffer, uint32_t size) = 0;
    // WorldDestructionTask::s_is_destructing.
    virtual bool IsWorldDestructing() = 0;
    // Console::Destroy and Console::Create around a resolution change.
    virtual void DestroyConsole() = 0;
    virtual void CreateConsole() = 0;
    // The game core's frame step in seconds (its system clock's); 0 while there is none.
    virtual float GetFrameStep() { return 0.0f; }

    static void Install(RenderHostSeam* seam) { s_installed = seam; }
    static RenderHostSeam* Installed() { return s_installed; }

private:
    inline static RenderHostSeam* s_installed = nullptr;
};

// Where a stream of a render block or morph target lies in the renderer's buffer pools.
struct RenderBufferRef {
    int32_t slot = -1;  // -1: not loaded
    uint32_t offset = 0;
};

// The render-side fields of one render block, pointing into the block.
struct RenderBlockView {
    uint32_t vertexCount = 0;
    const uint8_t* vertices = nullptr;  // 32 bytes each
    uint32_t triangleCount = 0;
    const uint16_t* triangles = nullptr;  // three indices each
    uint32_t edgeCount = 0;
    const uint16_t* edges = nullptr;  // two indices each
    const uint8_t* furVertices = nullptr;  // 8 bytes per vertex; null without fur
    RenderBufferRef* vertexBuffer = nullptr;
    RenderBufferRef* triangleBuffer = nullptr;
    RenderBufferRef* edgeBuffer = nullptr;
    RenderBufferRef* furBuffer = nullptr;
    // The block this one was cloned from (null for none): streams whose data is the source's own
    // share its pool entries instead of being uploaded again.
    RENDER_BLOCK* cloneSource = nullptr;
};

// The render-side fields of one morph target.
struct MorphTargetView {
    uint32_t count = 0;
    // 8 bytes per element, allocated with malloc: an upload takes it over and frees it.
    const uint8_t* data = nullptr;
    float scale = 1.0f;
    RenderBufferRef* buffer = nullptr;
};

// The morph state of one block of a renderable object (MORPH_TARGETS_STRUCT).
struct MorphStateView {
    int32_t indices[4] = {-1, -1, -1, -1};
    float weights[4] = {0, 0, 0, 0};
};

class RenderGeometrySeam {
public:
    virtual ~RenderGeometrySeam() = default;
    // False when the set has no such block.
    virtual bool GetRenderBlock(GeometrySet* set, int32_t block, RenderBlockView& out) = 0;
    virtual bool GetRenderBlock(RENDER_BLOCK* block, RenderBlockView& out) = 0;
    virtual bool GetMorphTarget(MORPH_TARGET* target, MorphTargetView& out) = 0;
    // The target's data went to an upload command, which frees it: the target forgets it.
    virtual void ForgetMorphTargetData(MORPH_TARGET* target) = 0;
    // GeometrySet::GetMorphTargets (block) and the target at an index of that set.
    virtual MorphTargets* GetMorphTargets(GeometrySet* set, int32_t block) = 0;
    virtual MORPH_TARGET* GetMorphTargetAt(MorphTargets* targets, int32_t index) = 0;
    // RenderableObject::GetMorphTargetsStruct (block); false when the object has none.
    virtual bool GetMorphState(RenderableObject* object, int32_t block, MorphStateView& out) = 0;
    // RenderableObject::GetVertexLightingData: one 5:6:5 colour per vertex of the block, or null.
    virtual const uint16_t* GetVertexLightingData(RenderableObject* object, int32_t block) = 0;

    static void Install(RenderGeometrySeam* seam) { s_installed = seam; }
    static RenderGeometrySeam* Installed() { return s_installed; }

private:
    inline static RenderGeometrySeam* s_installed = nullptr;
};

class RenderSceneSeam {
public:
    virtual ~RenderSceneSeam() = default;
    // DecalInterface::ProcessDelayedDecals.
    virtual void ProcessDelayedDecals() = 0;
    // Particle::EndLoad, after a full drain of the command queue.
    virtual void EndParticleLoad() = 0;

    static void Install(RenderSceneSeam* seam) { s_installed = seam; }
    static RenderSceneSeam* Installed() { return s_installed; }

private:
    inline static RenderSceneSeam* s_installed = nullptr;
};

class RenderClassRegistrySeam {
public:
    virtual ~RenderClassRegistrySeam() = default;
    // Renderer construction: registers the classes.
    virtual void RegisterClasses() = 0;
    // Renderer destruction: deletes the registries.
    virtual void DeleteClasses() = 0;

    static void Install(RenderClassRegistrySeam* seam) { s_installed = seam; }
    static RenderClassRegistrySeam* Installed() { return s_installed; }

private:
    inline static RenderClassRegistrySeam* s_installed = nullptr;
};

}  // namespace tvk
