// TrackKeyPoints.h: the two kinds of track key points.
//
// `AnimKeyPoint` (type 1) starts one skeletal clip on the track's animable object when its time
// is reached, and not again while that object plays any clip. `MorphKeyPoint` (type 0) sets the
// weight of one morph target of the animable object's mesh to its curve's value while its time
// runs, on the first renderable object that carries the reference mesh's morph targets; a weight
// that cannot be set keeps it silent until it is disabled. The target's block is looked up again
// before each weight only when the morph bindings' change count (anim/MorphBindings.h) moved.
//
// Main thread.
#pragma once

#include <cstdint>

#include "files/SPtrReference.h"
#include "foundation/SimpleList.h"
#include "scene/Track.h"

class MorphTargets;
class RenderableObject;
class asAnimation;

class AnimKeyPoint : public BaseKeyPoint {
public:
    // The reader's name buffer: 259 characters and the terminator.
    static constexpr int NAME_BUFFER = 260;

    AnimKeyPoint();
    AnimKeyPoint(const AnimKeyPoint& other) = default;
    AnimKeyPoint& operator=(const AnimKeyPoint& other) = default;
    ~AnimKeyPoint() override;

    // Removes the animable object's clips, then asks the animation manager for the clip (at once
    // in the editor, queued otherwise).
    void SetAnimation(const char* name);
    // The clip's name; null without one.
    const char* GetAnimation() const;

    bool Load(UChunkFile* file) override;
    void Save(UChunkFile* file) override;
    void DisableKeyPoint() override;

protected:
    void ProcessKeyPoint(float value) override;

private:
    SPtrReference<asAnimation> m_animation;
};

class MorphKeyPoint : public BaseKeyPoint {
public:
    MorphKeyPoint();
    MorphKeyPoint(const MorphKeyPoint& other) = default;
    MorphKeyPoint& operator=(const MorphKeyPoint& other) = default;
    ~MorphKeyPoint() override = default;

    void SetReferenceMesh(const char* name);
    void SetMorphTarget(const char* name);
    bool MorphTargetExists() const { return m_target != nullptr; }
    int32_t GetMorphTarget() const { return m_morph_target_index; }
    uint32_t GetReferenceMeshCRC() const { return m_reference_mesh; }
    uint32_t GetMorphTargetCRC() const { return m_morph_target; }
    // The morph targets of the first renderable having a block for the reference mesh; null when
    // none.
    MorphTargets* GetMorphTargets() const;

    void SetOwner(Track* owner) override;
    bool Load(UChunkFile* file) override;
    void Save(UChunkFile* file) override;
    void DisableKeyPoint() override;

    // The full world's teardown frees the shared search list's storage.
    static void DestroyAllTemporaryLists();
    static int GetScratchCapacity() { return s_renderable_object_list.GetCapacity(); }

protected:
    // Finds the target renderable, its block and the morph target's index.
    void AcquireData();
    void ProcessKeyPoint(float weight) override;

private:
    // No change count reaches it.
    static constexpr uint64_t kNotKept = ~uint64_t(0);

    // The target's block carrying the reference mesh's morph targets (there must be a target).
    int32_t TargetBlock();

    RenderableObject* m_target = nullptr;
    uint32_t m_reference_mesh = 0;
    uint32_t m_morph_target = 0;
    int32_t m_render_block = -1;
    int32_t m_morph_target_index = -1;
    bool m_failed = false;
    // The morph bindings' change count m_render_block was found at.
    uint64_t m_block_changes = kNotKept;

    static SimpleListDynamic<RenderableObject*, 4, 0> s_renderable_object_list;
};
