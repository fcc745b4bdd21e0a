// TrackKeyPoints.cpp: the animation and morph key points of tracks.
#include "scene/TrackKeyPoints.h"

#include <utility>

#include "anim/GeometrySet.h"
#include "anim/MorphTargets.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationInstance.h"
#include "files/AnimationManager.h"
#include "files/ChunkFileValues.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "materials/RenderableObject.h"

namespace {

constexpr uint32_t kKeyPointClipLevel = 1;

// Null both for a key point in no track and for a track without an object, so callers need to test
// just one pointer.
asAbstractAnimableObject* AnimableOf(const BaseKeyPoint& key)
{
    return key.GetOwner() ? key.GetOwner()->GetAnimableObject() : nullptr;
}

// The geometry set is fetched by the object's own block index, the morph targets inside it by the
// remapped one; swapping the two would read another block's targets. Null when the block has no
// set.
MorphTargets* MorphTargetsOfBlock(const RenderableObject& object, int32_t block)
{
    const GeometrySet* set = object.GetGeometrySet(block);
    return set ? set->GetMorphTargets(object.GetRemappedBlockIndex(block)) : nullptr;
}

}  // namespace

// ---- AnimKeyPoint

AnimKeyPoint::AnimKeyPoint() : BaseKeyPoint(TYPE_ANIMATION) {}

// Defined here, where asAnimation is a complete type; the header only declares it.
AnimKeyPoint::~AnimKeyPoint() = default;

void AnimKeyPoint::SetAnimation(const char* name)
{
    // Running clips go first: ProcessKeyPoint starts nothing while the object plays any clip, so
    // an old one would hold back the new.
    if (asAbstractAnimableObject* animable = AnimableOf(*this)) animable->RemoveAllAnimations();
    AnimationManager* clips = AnimationManager::getInstance();
    if (!clips || !name) {
        m_animation.reset();
        return;
    }
    m_animation = g_is_editor_version ? clips->load(name, kKeyPointClipLevel, false)
                                      : clips->loadAsync(name, kKeyPointClipLevel, 0, false);
}

const char* AnimKeyPoint::GetAnimation() const
{
    return m_animation ? m_animation->GetFileName() : nullptr;
}

bool AnimKeyPoint::Load(UChunkFile* file)
{
    if (!BaseKeyPoint::Load(file)) return false;
    char name[NAME_BUFFER];
    // A longer name would not fit the reader's buffer: the key point is refused, not cut short.
    if (file->GetNextString(name, NAME_BUFFER) < 0) return false;
    // Track::Load sets the owner only after the key point is read, so no animable object is found
    // here and loading stops no running clip.
    SetAnimation(name);
    return true;
}

void AnimKeyPoint::Save(UChunkFile* file)
{
    BaseKeyPoint::Save(file);
    const char* name = GetAnimation();
    file->WriteString(name ? name : "");
}

// The curve's value is ignored; only being inside the key point's time counts. The playing test
// keeps repeated steps from stacking instances, but a clip that ends before the key point does is
// started again at the next step.
void AnimKeyPoint::ProcessKeyPoint(float)
{
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!m_animation || !animable || animable->IsPlayingAnimation()) return;
    animable->InsertNewAnimation(new asAnimationInstance(m_animation, true));
}

// No record is kept of the instance inserted above, so every clip of the object is removed,
// whoever started it.
void AnimKeyPoint::DisableKeyPoint()
{
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (animable && animable->IsPlayingAnimation()) animable->RemoveAllAnimations();
}

// ---- MorphKeyPoint

SimpleListDynamic<RenderableObject*, 4, 0> MorphKeyPoint::s_renderable_object_list;

MorphKeyPoint::MorphKeyPoint() : BaseKeyPoint(TYPE_MORPH) {}

// Picks the first renderable that has both a block for the reference mesh and the wanted morph
// target. The block and target index may hold leftovers of a failed search, so they count only
// while m_target is set.
void MorphKeyPoint::AcquireData()
{
    m_target = nullptr;
    m_block_changes = kNotKept;
    // Read before the search: if listing the renderables raises the count from 7 to 8, 7 is stored
    // and TargetBlock looks the block up again.
    const uint64_t changes = MorphBindings::GetChangeCount();
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!animable) return;
    // The shared storage is borrowed for the search: an animable object that binds other morph key
    // points while it lists its renderables finds the shared list empty and fills a list of its own,
    // instead of writing into the one this search walks.
    SimpleListDynamic<RenderableObject*, 4, 0> objects = std::move(s_renderable_object_list);
    objects.Clear();
    animable->GetRenderableObjects(objects);
    for (int i = 0; i < objects.GetCount(); ++i) {
        RenderableObject* object = objects[i];
        if (!object) continue;
        m_render_block = object->GetRenderBlockIndexByMorphTargets(m_reference_mesh);
        if (m_render_block == -1) continue;
        const MorphTargets* targets = MorphTargetsOfBlock(*object, m_render_block);
        m_morph_target_index = targets ? targets->GetMorphTargetIndex(m_morph_target) : -1;
        // The mesh without the wanted target does not end the search; a later renderable may have
        // both.
        if (m_morph_target_index == -1) continue;
        m_target = object;
        m_block_changes = changes;
        break;
    }
    // Given back (the larger block kept) and left empty for the next search.
    objects.Clear();
    if (objects.GetCapacity() > s_renderable_object_list.GetCapacity()) s_renderable_object_list = std::move(objects);
}

void MorphKeyPoint::SetOwner(Track* owner)
{
    // The base stores the owner first, because the search reaches the animable object through it.
    // The search runs for an unchanged owner too: Track::Bind relies on that to rebind its key
    // points.
    BaseKeyPoint::SetOwner(owner);
    AcquireData();
}

void MorphKeyPoint::SetReferenceMesh(const char* name)
{
    // Must come before the new checksum: the weight has to be taken off the old target, and
    // TargetBlock may still look its block up by the old mesh.
    DisableKeyPoint();
    m_reference_mesh = CalcStringCRC32(name ? name : "");
    AcquireData();
}

void MorphKeyPoint::SetMorphTarget(const char* name)
{
    DisableKeyPoint();
    m_morph_target = CalcStringCRC32(name ? name : "");
    AcquireData();
}

// Uses a list of its own, so the shared search storage is not touched. Unlike AcquireData it stops
// at the first renderable with a matching block, even if that block then yields no morph targets.
MorphTargets* MorphKeyPoint::GetMorphTargets() const
{
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!animable) return nullptr;
    SimpleListDynamic<RenderableObject*, 4, 0> objects;
    animable->GetRenderableObjects(objects);
    for (int i = 0; i < objects.GetCount(); ++i) {
        if (!objects[i]) continue;
        const int32_t block = objects[i]->GetRenderBlockIndexByMorphTargets(m_reference_mesh);
        if (block != -1) return MorphTargetsOfBlock(*objects[i], block);
    }
    return nullptr;
}

bool MorphKeyPoint::Load(UChunkFile* file)
{
    if (!BaseKeyPoint::Load(file)) return false;
    if (!tvk::ReadChunkU32(*file, m_reference_mesh) || !tvk::ReadChunkU32(*file, m_morph_target)) return false;
    // Without an owner this finds no target; the search that counts comes when the track calls
    // SetOwner.
    AcquireData();
    return true;
}

void MorphKeyPoint::Save(UChunkFile* file)
{
    BaseKeyPoint::Save(file);
    tvk::WriteChunkU32(*file, m_reference_mesh);
    tvk::WriteChunkU32(*file, m_morph_target);
}

// Needs a non-null m_target, which both callers test first. Only the block is refreshed; the morph
// target index stays as AcquireData found it.
int32_t MorphKeyPoint::TargetBlock()
{
    const uint64_t changes = MorphBindings::GetChangeCount();
    if (changes != m_block_changes) {
        m_render_block = m_target->GetRenderBlockIndexByMorphTargets(m_reference_mesh);
        m_block_changes = changes;
    }
    return m_render_block;
}

void MorphKeyPoint::ProcessKeyPoint(float weight)
{
    if (!m_target || m_failed) return;
    // One refused weight latches m_failed, so later steps return above without trying again until
    // DisableKeyPoint clears it.
    m_failed = !m_target->SetMorphTarget(TargetBlock(), m_morph_target_index, weight);
}

// Can be called without any weight having been set, as Track::Stop disables all key points of a
// track, not just the current one.
void MorphKeyPoint::DisableKeyPoint()
{
    if (!m_target) return;
    m_target->RemoveMorphTarget(TargetBlock(), m_morph_target_index);
    m_failed = false;
}

void MorphKeyPoint::DestroyAllTemporaryLists()
{
    s_renderable_object_list.Free();
}
