// asAnimationMixer.h: an animated object's animations (`asAnimationMixer`, script class
// "asAnimationMixer"): its chain of animable objects over its mesh container, its animation
// descriptor, the clips it plays and how they blend, and the table of special animations shared by
// all mixers.
//
// Animation indices: 0 to 65535 name an entry of the descriptor, 65536 + s slot s of the special
// table, -1 none. Play modes: `AM_MASTER` (a looping clip to return to), `AM_SLAVE` (a one-shot
// that hands back to the master so that the master's blend ends when it ends), `AM_ULTIMATE` (a
// one-shot that stays on its last frame); other modes are refused.
//
// Blending: the newest clip (the chain's animation 0) blends in over the blend time along a curve
// whose strength shapes it (0 linear, positive slow at both ends, negative fast); the older clips
// keep their proportions of the rest and leave the chain once their weight falls below 0.001 (all
// of them once the newest has reached 1). Each frame (`AdvanceTime`): a due return to the master,
// the weights, then the chain's frame.
//
// Resources: the mixer watches its mesh container and descriptor and counts those not loaded yet
// (at most the two, so the count stays within 0 to 3); its own load state follows, so owners learn
// when the mesh and clips are ready. The chain is rebuilt when the container loads or unloads.
//
// A pin-position chain's pose owner is a pin-pos blender. `MakePhysical` puts the physical layer
// on top (its bodies kinematic, the owner's physics added to the world unless an actor's skin is
// being applied or the add-after-first-transform flag defers it); an all-dynamic chain reports
// its top bone's position as its root.
//
// Main thread; the special table and category scratch are shared by all mixers without locks.
#pragma once

#include <cstdarg>

#include "anim/asAnimationDescriptor.h"
#include "anim/MeshContainer.h"
#include "files/ResourceOwner.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"
#include "foundation/math/Matrix4.h"
#include "script/ScriptHandle.h"

class GeometricObject;
class MeshFile;
class XMLElement;
class asAbstractAnimableObject;
class asAnimationInstance;
class asBlenderAnimableObject;
class asDeltaAnimableObject;
class scStream;
class luaParams;

class asAnimationMixer : public ResourceOwner, public tvk::ScriptTracked {
public:
    static constexpr int32_t AM_MASTER = 0;
    static constexpr int32_t AM_SLAVE = 1;
    static constexpr int32_t AM_ULTIMATE = 2;
    static constexpr int32_t kSpecialBase = 0x10000;
    static constexpr int32_t kMaxCategoryIndices = 256;
    // A part of a category string is cut to this many characters.
    static constexpr size_t kMaxCategoryName = 199;
    // The special animations' load group's stream ("AnimationStream").
    static constexpr uint32_t kSpecialGroupStream = 0xD6F30048;
    static constexpr uint32_t kSpecialLevel = 1;
    // The fade of delta clips at both ends.
    static constexpr float kDeltaFade = 0.1f;
    static constexpr float kDefaultBlendTime = 0.1f;

    asAnimationMixer();
    // Shares the source's mesh container and descriptor (a bullet copies its template's mixer).
    asAnimationMixer(asAnimationMixer* source, GeometricObject* owner);
    ~asAnimationMixer() override;
    asAnimationMixer(const asAnimationMixer&) = delete;
    asAnimationMixer& operator=(const asAnimationMixer&) = delete;

    // ---- Binding
    GeometricObject* GetOwner() const { return m_owner; }
    void SetOwner(GeometricObject* owner) { m_owner = owner; }
    MeshContainer* GetMeshContainer() const { return m_container; }
    void SetMeshContainer(MeshContainer* container);
    void SetMesh(MeshFile* mesh);
    void SetMeshList(MeshContainer::MeshList& meshes);
    void SetMeshPath(const char* path);
    const SPtrReference<asAnimationDescriptor>& GetAnimationDescriptor() const { return m_descriptor; }
    void SetAnimationDescriptor(const SPtrReference<asAnimationDescriptor>& descriptor);
    void SetAnimationDescriptorPath(const char* path);
    virtual void ParseXMLElement(XMLElement* element);
    int32_t GetWaitResourcesCount() const { return int32_t((m_flags >> kWaitShift) & kWaitMask); }

    // ---- The chain
    asAbstractAnimableObject* GetAnimableObject() const { return m_chain; }
    virtual void CreateAnimableObject();
    void DestroyAnimableObject();
    void InitAnimableObjects();
    void SetRootMatrix(const MATRIX4& m);
    void GetRootMatrix(MATRIX4& m) const;
    void SetPinPos(bool on);
    bool GetPinPos() const { return (m_flags & kPinPosFlag) != 0; }
    void SetHybridAnimable(bool on);
    bool GetHybridAnimable() const { return (m_flags & kHybridFlag) != 0; }
    void SetPhyAddAfterFirstTransformFlag(bool on) { m_add_physics_after_transform = on; }
    bool IsDynamic();
    bool MakePhysical();
    bool SwitchToDynamic();
    bool SwitchToKeyframed();
    bool MakeDeltaAnimable();
    bool MakeNodeAnimable();
    bool MakeBlenderAnimable(int32_t children);
    void SetBlenderTargetWeight(int32_t child, float weight);
    float GetBlenderTargetWeight(int32_t child);
    bool ResetNodeAnimations();
    bool ResetDeltaAnimations();
    bool SafeRemoveDeltaAnimations();
    bool SetBlenderAimAnimation(int32_t) { return false; }
    bool ResetBlenderAimAnimations() { return false; }
    bool OptimizeBlenderAiming() { return false; }

    // ---- Playing
    virtual bool PlayAnimationExF(float speed, float blendTime, float curveStrength, bool stopOld, int32_t mode,
                                  int32_t index, const asAnimationDescription* description, float startTime,
                                  bool pinPos);
    bool PlayAnimationF(int32_t mode, int32_t index, float speedScale);
    bool PlayAnimationF(int32_t mode, int32_t index) { return PlayAnimationF(mode, index, 1.0f); }
    // A random clip of `count` categories given as C strings after the count.
    bool PlayAnimationV(int32_t mode, int32_t count, ...);
    bool PlayAnimationExV(float speed, float blendTime, float curveStrength, bool stopOld, int32_t mode,
                          int32_t count, ...);
    // A random clip of the categories separated by ";"; the clip's length, 0 on failure.
    float PlayAnimation(int32_t mode, const char* categories);
    float PlaySpecialAnimation(int32_t mode, int32_t special);
    float PlaySpecialAnimationEx(int32_t mode, int32_t special, float speed, float blendTime, float startTime,
                                 bool pinPos);
    void PlayMasterAnimation(float blendTime);
    bool PlayBlenderAnimation(int32_t child, int32_t index);
    bool PlayDeltaAnimation(int32_t index);
    bool PlayNodeAnimation(uint32_t node, int32_t index, bool looping);
    void EnableSounds(bool on);
    void StopLastSound();

    // ---- Per frame
    virtual void AdvanceTime(float dt);
    virtual void AfterAdvanceTime() {}

    // ---- Queries
    asAnimationInstance* GetPlayingAnimation();
    int32_t GetPlayingAnimationIndex() const { return m_playing_index; }
    int32_t GetPlayingAnimationType() const { return m_playing_mode; }
    bool IsPlayingAnimation(int32_t count, ...);
    int32_t GetAnimationIndex(int32_t count, ...);
    bool IsPlayingNodeAnimation(int32_t count, ...);
    bool IsPlayingSpecial();
    bool CanPlayHitAndDeath();
    bool IsFinishingSlave() const;
    void SetMasterRetTime(float time) { m_master_return_time = time; }
    float GetMasterRetTime() const { return m_master_return_time; }
    void SetMasterBlendTime(float time) { m_master_blend_time = time; }
    float GetMasterBlendTime() const { return m_master_blend_time; }
    float GetBlendCurveStrength() const { return m_blend_curve_strength; }
    int32_t GetMasterIndex() const { return m_master_index; }
    uint32_t GetLastSoundId() const { return m_last_sound; }

    bool SaveMasterInfo(scStream& stream);
    bool LoadMasterInfo(scStream& stream);

    // The blend curve of strength s at c in [0, 1].
    static float BlendCurve(float c, float strength);

    // ---- The special-animation table (shared by every mixer)
    int32_t LoadSpecialAnimation(const char* name);
    static int32_t LoadSpecialAnimationStatic(const char* name);
    static bool LoadTemporarySpecialAnimation(const char* name);
    static int32_t AddSpecialAnimation(const SPtrReference<asAnimation>& clip);
    static int32_t IsSpecialAnimation(const SPtrReference<asAnimation>& clip);
    static SPtrReference<asAnimation> GetSpecialAnimation(int32_t index);
    static SPtrReference<asAnimation> GetSpecialAnimation(const char* name);
    int32_t GetSpecialAnimationIndex(const char* name) { return GetSpecialAnimationIndexStatic(name); }
    static int32_t GetSpecialAnimationIndexStatic(const char* name);
    float GetSpecialAnimationLength(int32_t index);
    static void RemoveSpecialAnimation(const SPtrReference<asAnimation>& clip);
    static bool DestroyTemporarySpecialAnimation(const char* name);
    static bool SaveStateDestroyed(scStream& stream);
    static bool LoadStateDestroyed(scStream& stream);
    static void DestroyResourceLoadGroup();
    static void ResetStaticVariables();
    static int32_t GetSpecialAnimationCount();
    static int32_t GetKickedCount();
    static const SimpleListDynamic<uint32_t, 4, 0>& GetDestroyedTemporaryAnimations();

    // Declares the script class "asAnimationMixer" with its AM_ constants.
    static void DeclareScriptClass();

protected:
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    void ResetMixer();
    void CheckSlave();
    void UpdateWeights();
    void UpdateDeltaWeights();
    // The descriptor's indices of `count` category names read from `names` into the shared scratch;
    // how many were translated.
    int32_t GetCategoryIndices(int32_t count, va_list names);
    static uint32_t GetResourceLoadGroup();
    // A derived mixer builds its own chain: the outermost member becomes the mixer's chain.
    void SetChain(asAbstractAnimableObject* chain) { m_chain = chain; }
    // Takes over the caller's reference on the container and watches it in place of the current
    // one (released), keeping the chain as it is.
    void AdoptMeshContainer(MeshContainer* container);
    // Every body of a collidable owner's physics system gets the motion type (a PhyMotionType).
    void SetOwnerMotionType(int32_t type);

private:
    static constexpr uint32_t kMasterStopOld = 0x01;
    static constexpr uint32_t kSoundsEnabled = 0x02;
    static constexpr uint32_t kPinPosFlag = 0x04;
    static constexpr uint32_t kHybridFlag = 0x08;
    static constexpr uint32_t kWaitShift = 4;
    static constexpr uint32_t kWaitMask = 0x03;

    void IncWaitResourcesCount();
    void DecWaitResourcesCount();
    // Moves the watch, the wait count and the caller's reference to the container.
    void SwapMeshContainer(MeshContainer* container);
    // The load state follows the count of resources not loaded yet.
    void ReportLoadState(bool startFromLoaded);
    bool PickAndPlay(float speed, float blendTime, float curve, bool stopOld, bool fromDescription, int32_t mode,
                     int32_t count);
    asDeltaAnimableObject* GetDeltaMember() const;
    // Whether the chain has a physical member whose bodies are all dynamic.
    bool IsAllDynamicChain() const;
    asBlenderAnimableObject* GetBlenderMember() const;
    // The clip of a special index or of a descriptor entry; null when there is none.
    SPtrReference<asAnimation> ClipOf(int32_t index, const asAnimationDescription** description) const;
    static float WorldTime();

    Slot<asAnimationMixer, ResourceOwner::UpdateType, ResourceOwner*> m_update_slot;
    GeometricObject* m_owner = nullptr;
    MeshContainer* m_container = nullptr;
    SPtrReference<asAnimationDescriptor> m_descriptor;
    asAbstractAnimableObject* m_chain = nullptr;
    // Next to the chain: what an actor's controller reads of the mixer every frame.
    uint32_t m_flags = 0;
    int32_t m_playing_index = -1;
    float m_master_return_time = -1.0f;
    // The chain's root taker, found for the chain and the animable objects' change count
    // (MorphBindings: every member made or deleted and every source set raises it), so that a root
    // set each frame goes straight to it instead of through every layer.
    asAbstractAnimableObject* m_root_taker = nullptr;
    const asAbstractAnimableObject* m_root_taker_chain = nullptr;
    uint64_t m_root_taker_count = 0;
    int32_t m_playing_mode = -1;
    float m_blend_start = -1.0f;
    float m_blend_time = -1.0f;
    float m_blend_curve_strength = 0.0f;
    int32_t m_master_index = -1;
    float m_master_speed = -1.0f;
    float m_master_blend_time = -1.0f;
    float m_master_blend_curve_strength = 0.0f;
    uint32_t m_last_sound = tvk::kNone32;
    bool m_add_physics_after_transform = false;

    static int32_t s_category_indices[kMaxCategoryIndices];
};
