/*
 * Connects the animation system to the objects, particles, effects and the world's life cycle
 * through four static adapters. Bind and prefetch requests pass straight through to the animable
 * object and the clip loader, clip events start emitters, time scaling and motion blur, and the
 * world adapter frees or resets animation data as a level ends. InstallAnimationLinks takes three
 * of the seams only when they are empty, and RemoveAnimationLinks gives up only those that still
 * hold its own adapters.
 */
#include "core/AnimationLinks.h"

#include "anim/AnimDescManager.h"
#include "anim/AnimEventSeam.h"
#include "anim/FacialExpressionSet.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationMixer.h"
#include "anim/asProceduralAnimableObject.h"
#include "files/AnimationManager.h"
#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "objects/AnimableSeam.h"
#include "objects/GeometricObject.h"
#include "particles/EffectManager.h"
#include "particles/Emitter.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"
#include "objects/AnimationPrefetchSeam.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class AnimableBinds final : public AnimableSeam {
public:
    bool BindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id, uint32_t node_crc,
                        bool update_now) override
    {
        return animable.BindBaseObject(object_id, node_crc, update_now);
    }
    void UnbindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id) override
    {
        animable.UnbindBaseObject(object_id);
    }
    void GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<uint32_t, 4, 0>& ids) override
    {
        animable.GetBindedObjects(ids);
    }
    void GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<BindStruct, 4, 0>& binds) override
    {
        animable.GetBindedObjects(binds);
    }
};

class ClipPrefetch final : public AnimationPrefetchSeam {
public:
    // The flag is inverted, because the loader below asks for "sync" where the seam speaks of
    // "async": a call with async true arrives as sync false.
    void PrefetchAnimation(const char* file, bool async) override { LoadLevelAnimation(file, !async); }
};

// The clip events that reach particles and effects; the camera's, actors' and weapons' events wait
// for their subsystems.
class ClipEffectEvents final : public AnimEventSeam {
public:
    // A clip's "bullet" event names a bullet file; every damage value of the event starts from the
    // template's damage.
    wsBulletTemplate* CreateBulletTemplate(const char* name, BulletTemplateDamage& damage) override
    {
        // The damage values change only when the file yields a template with a prototype bullet. A
        // prototype damage of 40 sets min, max and both explosion values to 40; otherwise the
        // caller's values stay as they were.
        wsBulletTemplate* bullets = wsBulletTemplate::CreateTemplate(name);
        const wsBullet* prototype = bullets ? bullets->GetTemplateBullet() : nullptr;
        if (prototype) damage.min = damage.max = damage.explosion_min = damage.explosion_max = prototype->GetDamage();
        return bullets;
    }
    void StartParticle(GeometricObject& owner, const char* particles, uint32_t bind_pin) override
    {
        // The emitter starts at the origin facing +Z, and is then tied to the owner's pin by the
        // binding below.
        const VECTOR3 origin(0.0f, 0.0f, 0.0f);
        const VECTOR3 forward(0.0f, 0.0f, 1.0f);
        Emitter* emitter = Emitter::StartEmitter(&origin, &forward, particles);
        if (!emitter) return;
        // An id the emitter already has is kept; one is generated only where it is missing, before
        // the emitter is bound.
        if (emitter->GetID() == BaseObject::NO_ID) emitter->GenerateID();
        emitter->SetOwner(&owner);
        owner.BindObject(emitter, bind_pin);
    }
    void SetTimeScale(float speed, float change_duration) override
    {
        EffectManager::GetInstance()->TimeSetTimeScale(speed, change_duration);
    }
    void AddMotionBlur(float start, float end, float start_intensity, float end_intensity) override
    {
        EffectManager::GetInstance()->AddMotionBlur(0, start, end, start_intensity, end_intensity);
    }
};

class AnimationLevel final : public WorldSeam {
public:
    void OnResetEnd(World&, bool) override { asAnimationMixer::ResetStaticVariables(); }
    void ReleaseLevelDefinitions(World&) override { FacialExpressionSet::DestroyAll(); }
    void ReleaseLevelResources(World&) override
    {
        // The mixers' load group goes first, then the descriptors, then the level's clips. Both
        // managers may already be gone, so each is checked before use.
        asAnimationMixer::DestroyResourceLoadGroup();
        if (AnimDescManager* descriptors = AnimDescManager::getInstance()) descriptors->destroyAll();
        if (AnimationManager* clips = AnimationManager::getInstance()) clips->destroyLevel(kLevelClipLevel);
    }
    void OnWorldDestroyed(bool) override { asProceduralAnimableObject::ReleaseAnimationTempList(); }
    bool SaveChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        // Every other chunk answers true without touching the stream, so chunks that are not the
        // animation's do not fail the save. For this one the mixer's result is passed on.
        return chunk != WorldStateChunk::TalkAnimDestroy || asAnimationMixer::SaveStateDestroyed(stream);
    }
    bool LoadChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        // Mirrors the save: only the same chunk reads from the stream, so the two conditions must
        // change together.
        return chunk != WorldStateChunk::TalkAnimDestroy || asAnimationMixer::LoadStateDestroyed(stream);
    }
};

AnimableBinds s_animable_binds;
ClipPrefetch s_clip_prefetch;
AnimationLevel s_animation_level;
ClipEffectEvents s_clip_effect_events;

}  // namespace

void InstallAnimationLinks()
{
    // A seam that someone else filled earlier is respected. The world seam is the exception: it is
    // registered without a check and removed by its address.
    if (!AnimableSeam::Installed()) AnimableSeam::Install(&s_animable_binds);
    if (!AnimationPrefetchSeam::Installed()) AnimationPrefetchSeam::Install(&s_clip_prefetch);
    WorldSeam::Install(&s_animation_level);
    if (!AnimEventSeam::Installed()) AnimEventSeam::Install(&s_clip_effect_events);
}

void RemoveAnimationLinks()
{
    // Comparing with our own object keeps a foreign seam installed, whether it was there first or
    // replaced ours later.
    if (AnimableSeam::Installed() == &s_animable_binds) AnimableSeam::Install(nullptr);
    if (AnimationPrefetchSeam::Installed() == &s_clip_prefetch) AnimationPrefetchSeam::Install(nullptr);
    WorldSeam::Uninstall(&s_animation_level);
    if (AnimEventSeam::Installed() == &s_clip_effect_events) AnimEventSeam::Install(nullptr);
}

void LoadLevelAnimation(const char* name, bool sync)
{
    AnimationManager* clips = AnimationManager::getInstance();
    if (!clips || !name) return;
    // The editor loads at once whatever the caller asked. In the game, sync false queues the clip
    // in the default load group; both ways file it under the level's clips, which go when the
    // level's resources are released.
    const SPtrReference<asAnimation> clip =
        sync || g_is_editor_version ? clips->load(name, kLevelClipLevel, false)
                                    : clips->loadAsync(name, kLevelClipLevel, AnimationManager::RESOURCE_DEFAULT_LOAD_GROUP, false);
    LOG("animations: loader requested \"%s\"%s", name, clip.isNull() ? ": not found" : "");
}

}  // namespace tvk
