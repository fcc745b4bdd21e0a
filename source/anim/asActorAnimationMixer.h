// asActorAnimationMixer.h: the animation mixer of actors and animals (`asActorAnimationMixer`).
//
// On top of the clip playing of asAnimationMixer it builds a creature's full chain (from the
// outside in: physical, delta, node animation in multiplayer games and the editor, random hit for
// animals, look-at, leg IK, tilt, procedural aiming, pose owner), configured from the template's
// "mixer" element. It aims the upper body and turns the head at points: each runs idle -> starting
// (weight rising) -> held -> stopping (weight falling, the followed points staying) -> idle (the
// points freed). The followed point keeps to at most 25 degrees (aim) or 45 degrees (look) of the
// controller's forward direction, shrinking to straight ahead for points behind; a player's aim
// and look are neither smoothed nor limited. The controller's frame, the player flag and the
// frame-time flag come through tvk::AnimActorSeam. Main thread.
#pragma once

#include <memory>

#include "anim/asAnimationMixer.h"
#include "foundation/TArray.h"

class TransformObject;
struct LegIkInitStruct;
struct LookAtInitStruct;
class asAnimalTiltAnimableObject;
class asBaseAnimableObject;
class asLegIKAnimableObject;
class asLookAtAnimableObject;
class asNodeAnimationAnimableObject;
class asProceduralAnimableObject;

class asActorAnimationMixer : public asAnimationMixer {
public:
    // One followed point (aim or look): requested target, the point following it, the point
    // after the turning limits, and the weight with its speed.
    struct Track {
        float weight = 0.0f;
        float speed = 0.0f;
        std::unique_ptr<VECTOR3> target;
        std::unique_ptr<VECTOR3> point;
        std::unique_ptr<VECTOR3> limited;
    };

    asActorAnimationMixer();
    ~asActorAnimationMixer() override;

    void ParseXMLElement(XMLElement* element) override;
    void CreateAnimableObject() override;
    void AdvanceTime(float dt) override;
    void AfterAdvanceTime() override { UpdateAimBase(); }
    using asAnimationMixer::PlayAnimationExF;
    // Plays from time 0 with pin position on, and sets the controller's pin-pos collision.
    virtual bool PlayAnimationExF(float speed, float blendTime, float curveStrength, bool stopOld, int32_t mode,
                                  int32_t index, const asAnimationDescription* description);
    // Stops the node clips playing before the new one starts.
    bool PlayNodeAnimation(uint32_t node, int32_t index, bool looping);

    void AddAimingBone(const char* name);
    void AddLookAtBone(const char* name);
    void AddHeadBone(const char* name);
    void AddHeadLookBone(const char* name);
    uint32_t GetHeadBoneCRC() const { return m_head_bone; }
    uint32_t GetHeadLookBoneCRC() const { return m_head_look_bone; }
    bool GetTiltInTurns() const { return m_tilt_in_turns; }

    // ---- Aiming and looking
    bool AimTo(const VECTOR3& point);
    bool StopAim();
    bool CheckAimLimits(const VECTOR3& point);
    bool CheckLookAtLimits(const VECTOR3& point);
    bool IsAimed();
    bool GetAimVectors(VECTOR3& start, VECTOR3& point);
    bool GetAimDesiredTarget(VECTOR3& out);
    bool HasAimTarget() const { return m_aim.target != nullptr; }
    bool LookAt(const VECTOR3& point);
    bool StopLookAt();
    bool IsLookingAt() const { return m_look.target != nullptr; }
    bool GetActualLookAtTarget(VECTOR3& out);
    float GetAimWeight() const { return m_aim.weight; }
    float GetLookWeight() const { return m_look.weight; }

    // ---- The head look-at layer
    void LookAtEx(const VECTOR3& point);
    void LookAtEx(TransformObject* object);
    void StopLookAtEx();
    void StopLookAtExInstant();
    bool IsLookingAtEx();

    // ---- Leg IK and hit reactions
    void IkTurnOff();
    void IkTurnOn();
    void IkTurnOffBodyrot();
    void IkTurnOnBodyrot();
    bool IkIsTurnedOn();
    bool IkIsTurnedBodyrotOn();
    void RandomHitRotation(float amplitude, float timeIn, float timeOut);

    // ---- The pose owner swapped for a blender of poses
    // The current pose owner becomes the blender's first child (its renderable objects stay the
    // ones drawn), followed by `extraPoses` new pose owners, the first of weight 1 and the others
    // 0. False without a chain, a pose owner below the procedural layer, or with a blender already.
    bool MakeBlenderAnimable(int32_t extraPoses);
    // Deletes the extra poses and puts the first child back in the blender's place; false without
    // a blender.
    bool RemoveAllBlenderAnimable();

    // ---- Meshes bound into the container under a key
    // A new container of the current meshes and keys (key 0 for a container without keys), with
    // `replace` less every mesh of the key, and the mesh added under the key; the chain keeps
    // running on it and is posed at once. A chain whose bodies are all keyframed makes the owner's
    // bodies kinematic. False without a container or meshes.
    bool BindObject(MeshFile* mesh, uint32_t key, bool replace);
    // The same with every mesh of the key removed and nothing added; the motion types stay. False
    // also when no mesh would remain.
    bool UnbindObject(uint32_t key);
    // The hide state of the renderable objects of the meshes bound under a key.
    bool HideBindedObject(uint32_t key);
    bool UnhideBindedObject(uint32_t key);
    // True also when no mesh carries the key or the container lacks its lists.
    bool IsBindedObjectHidden(uint32_t key);

    // The chain's "AnimalTilt" member, an animal's lean (its controller sets it every step); null
    // without one.
    asAnimalTiltAnimableObject* TiltMember() const;

protected:
    void AddBones();
    void UpdateAiming(float dt);
    void UpdateLookAt(float dt);
    void UpdateAimBase();
    void UpdateLookAtEx(float dt);
    void UpdateLegIk(float dt);
    void UpdateNodeAnimationsWeights();

private:
    // Weight, following and limits of one track; the result goes to procedural chain `chain`.
    void UpdateTrack(Track& track, float dt, float follow, float cosLimit, float limitAngle, int32_t chain);
    bool Start(Track& track, const VECTOR3& point, float speed);
    bool CheckLimits(const VECTOR3& point, float cosLimit);
    bool IsPlayerOwner();
    // Hides or shows every renderable object of a mesh carrying the key; false without the lists.
    bool SetBindedHidden(uint32_t key, bool hidden);
    // The pose owner the mixer's flags give ("PinPosBlender" or "Keyframed") found in the chain.
    asBaseAnimableObject* FindPoseOwner() const;
    // The container of the current meshes without those of `removed` (when `remove`), plus `added`
    // (when not null) under its key, moved into the chain and the mixer.
    bool RebindMeshes(bool remove, uint32_t removed, MeshFile* added, uint32_t addedKey);
    asProceduralAnimableObject* ProceduralMember() const;

    // The chain's members every frame reaches, found by name once for each make-up of the chain:
    // the chain's own object and the count of changes to animable objects and their links (every
    // animable object made or deleted and every source or child set counts).
    struct ChainMembers {
        const asAbstractAnimableObject* chain = nullptr;
        uint64_t changes = 0;
        asProceduralAnimableObject* procedural = nullptr;
        asLegIKAnimableObject* ik = nullptr;
        asLookAtAnimableObject* look = nullptr;
        asNodeAnimationAnimableObject* node = nullptr;
        asAnimalTiltAnimableObject* tilt = nullptr;
    };
    const ChainMembers& Members() const;
    mutable ChainMembers m_members;

    Track m_aim;
    std::unique_ptr<VECTOR3> m_aim_base;
    SimpleListDynamic<uint32_t, 4, 0> m_aiming_bones;
    Track m_look;
    SimpleListDynamic<uint32_t, 4, 0> m_look_at_bones;
    uint32_t m_head_bone = tvk::kNone32;
    uint32_t m_head_look_bone = tvk::kNone32;
    bool m_tilt_in_turns = true;
    std::unique_ptr<LegIkInitStruct> m_leg_ik_setup;
    std::unique_ptr<LookAtInitStruct> m_look_at_setup;
    std::unique_ptr<TArray<uint32_t>> m_random_hit_setup;
};
