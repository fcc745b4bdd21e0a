// AIAnimationPoint.h: a placed AI point at which a bot plays one special animation from a file
// (`AIAnimationPoint`, object type 23, script class "AIAnimationPoint").
//
// Once the bot is in position and no transition plays, the point plays its animation once through
// the character's controller and reports itself finished when the animation ends; a point without
// a usable animation (no file, "none.ani" in any case, or a file the controller does not know)
// finishes at once. The point can also be the way in to another point: that point then plays this
// one's animation as its enter animation, with this one's speed, physics flag and the movement and
// rotation windows (seconds; negative means unset).
//
// With "Dynamic load" the animation is a temporary special animation that exists only between
// `LoadAnimation` and `DestroyAnimation` (the script's "LoadResources" and "UnloadResources");
// whether it is wanted is part of the save. For an animal at the point, leg IK and IK body rotation
// can be switched off while it is there.
//
// Files: AIAnimationPoint.cpp (use, loading, the save record), AIAnimationPointScript.cpp (the
// properties and the script class). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIPointBase.h"
#include "foundation/baseString.h"

class AIAnimationPoint : public AIPointBase {
public:
    static constexpr float kUnset = -1.0f;

    AIAnimationPoint();
    ~AIAnimationPoint() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIAnimationPoint"; }
    void AdvanceTime(float dt) override;
    // The base record, then whether the animation is wanted; a wanted one is loaded again.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // ---- The point's operations
    void InitializeFromAI(AIBot* bot) override;
    void ResetBot() override;
    bool FillStateStruct(sChangeStateStruct* state) override;
    int32_t GetAnimationID() override;
    const char* GetAnimationName() override { return HasValidFile() ? m_animation.c_str() : nullptr; }
    bool IsFinished() override { return m_action_state == kActionFinished; }
    bool GetAnimationPhysics() override { return m_use_physics; }
    bool GetLoop() override { return m_loop; }
    virtual void LoadAnimation();
    virtual void DestroyAnimation();
    virtual bool IsAnimationLoaded();

    // "none.ani" (any case) and an empty name are no animation.
    bool HasValidFile() const;
    float GetAnimOffset() const { return 0.0f; }
    bool IsAnimationRequested() const { return m_animation_requested; }
    bool IsTemporaryLoaded() const { return m_temporary_loaded; }

    // ---- Properties
    // Stores the normalised path.
    void setAnimation(const baseString& file);
    baseString getAnimation() const { return m_animation; }
    bool getUsePhysics() const { return m_use_physics; }
    void setUsePhysics(const bool& on) { m_use_physics = on; }
    bool getLoop() const { return m_loop; }
    void setLoop(const bool& on) { m_loop = on; }
    int32_t getMovementType() const { return m_movement_type; }
    eMovementType GetMovementType() const { return eMovementType(m_movement_type); }
    void setMovementType(const int32_t& type) { m_movement_type = type; }
    int32_t getAimType() const { return m_aim_type; }
    void setAimType(const int32_t& type) { m_aim_type = type; }
    float getAnimMoveStart() const { return m_move_window[0]; }
    void setAnimMoveStart(const float& t) { m_move_window[0] = t; }
    float getAnimMoveEnd() const { return m_move_window[1]; }
    void setAnimMoveEnd(const float& t) { m_move_window[1] = t; }
    float getAnimRotStart() const { return m_rotation_window[0]; }
    void setAnimRotStart(const float& t) { m_rotation_window[0] = t; }
    float getAnimRotEnd() const { return m_rotation_window[1]; }
    void setAnimRotEnd(const float& t) { m_rotation_window[1] = t; }
    float getAnimSpeed() const { return m_animation_speed; }
    void setAnimSpeed(const float& speed) { m_animation_speed = speed; }
    bool getDynamicLoad() const { return m_dynamic_load; }
    void setDynamicLoad(const bool& on) { m_dynamic_load = on; }
    bool getIkDisable() const { return m_ik_off; }
    void setIkDisable(const bool& on) { m_ik_off = on; }
    bool getIkBodyRotDisable() const { return m_ik_body_rotation_off; }
    void setIkBodyRotDisable(const bool& on) { m_ik_body_rotation_off = on; }

    // Declares the script class "AIAnimationPoint" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclareAnimationProperties();
    // With dynamic load and no id yet: the id of the loaded animation by name.
    void LookUpDynamicId();
    // The user's mixer when the user is an animal; null otherwise.
    class asActorAnimationMixer* AnimalMixer() const;

    int32_t m_movement_type = 1;
    int32_t m_aim_type = 1;
    bool m_use_physics = true;
    bool m_loop = false;
    baseString m_animation;
    int32_t m_animation_id = -1;
    float m_move_window[2] = {kUnset, kUnset};
    float m_rotation_window[2] = {kUnset, kUnset};
    bool m_dynamic_load = false;
    bool m_temporary_loaded = false;
    bool m_ik_off = false;
    bool m_ik_body_rotation_off = false;
    float m_animation_speed = 1.0f;
};
