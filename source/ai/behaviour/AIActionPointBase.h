// AIActionPointBase.h: an AI point at which a bot plays one special animation in place
// (`AIActionPointBase`, script class "AIActionPointBase"); the placed kind is `AIActionPoint`.
//
// Once the bot is in position and no transition plays, the point puts the character into its
// stance and plays its animation (looping, or once from "Animation offset" seconds in); a point
// whose animation is not known to the controller finishes at once, or, looping, keeps the character
// on the point (pulled back at 1 m/s with "Force position") and plays an "idle" fidget every
// 0.1 to 1.0 s. With "Turn to player" the character turns towards the player at most 1 radian per
// second. After `Spawn` with a known animation the first play starts without a blend.
//
// Animations of points that load on demand (`IsDynamicLoad`) are temporary special animations that
// exist only between `LoadAnimation` and `DestroyAnimation`; whether they are wanted is part of the
// save, and a loaded point with a user starts its use again.
//
// Files: AIActionPointBase.cpp (use and loading), AIActionPointScript.cpp (properties and script
// classes). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIPointBase.h"
#include "foundation/baseString.h"

class AIActionPointBase : public AIPointBase {
public:
    // Seconds until the first idle fidget, and the range of the later ones.
    static constexpr float kFirstIdleTime = 0.2f;
    static constexpr float kIdleTimeMin = 0.1f;
    static constexpr float kIdleTimeRange = 0.9f;
    // The stance a started animation puts the character in when the point leaves by method 0.
    static constexpr int32_t kLeaveStage = 2;
    // The blend of an animation that does not start a spawned use.
    static constexpr float kPlayBlend = 0.1f;
    // "Turn to player" turns at most this many radians per second.
    static constexpr float kTurnToPlayerSpeed = 1.0f;

    AIActionPointBase();
    ~AIActionPointBase() override;

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIActionPointBase"; }
    void Reset() override;
    void AdvanceTime(float dt) override;
    // The base record, then whether the animation is wanted.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // ---- The point's operations
    void InitializeFromAI(AIBot* bot) override;
    void Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction) override;
    void Spawn(AIBot* bot) override;
    int32_t GetAnimationID() override { return m_animation_index; }
    const char* GetAnimationName() override { return m_animation.empty() ? nullptr : m_animation.c_str(); }
    bool IsFinished() override { return m_action_state == kActionFinished; }
    bool GetUseDirection() override { return m_use_direction; }
    bool GetAnimationPhysics() override { return m_use_physics; }
    bool GetSpawn() override { return m_spawn; }
    bool GetLoop() override { return m_loop; }
    bool GetUseEnter() override { return m_use_enter; }
    EAITransitionMethod GetUseLeave() override { return EAITransitionMethod(m_leave_method); }
    bool IsPathPoint() override { return m_path_point; }
    virtual bool IsDynamicLoad() { return false; }
    virtual void LoadAnimation();
    virtual void DestroyAnimation();
    virtual bool IsAnimationLoaded();

    // The next idle fidget in 0.1 to 1.0 s.
    void ResetIdleTime();
    float GetIdleTimer() const { return m_idle_timer; }
    bool IsSpawned() const { return m_spawned; }
    bool IsAnimationRequested() const { return m_animation_requested; }
    // The animation names a file: not empty and not "none.ani" (any case).
    bool NamesAnimationFile() const;

    // ---- Properties
    bool getPathPoint() const { return m_path_point; }
    void setPathPoint(const bool& on) { m_path_point = on; }
    bool getUseDirection() const { return m_use_direction; }
    void setUseDirection(const bool& on) { m_use_direction = on; }
    bool getTurnToPlayer() const { return m_turn_to_player; }
    void setTurnToPlayer(const bool& on) { m_turn_to_player = on; }
    bool getUsePhysics() const { return m_use_physics; }
    void setUsePhysics(const bool& on) { m_use_physics = on; }
    bool getSpawn() const { return m_spawn; }
    void setSpawn(const bool& on) { m_spawn = on; }
    bool getLoop() const { return m_loop; }
    void setLoop(const bool& on) { m_loop = on; }
    bool getForcePosition() const { return m_force_position; }
    void setForcePosition(const bool& on) { m_force_position = on; }
    bool getUseEnter() const { return m_use_enter; }
    void setUseEnter(const bool& on) { m_use_enter = on; }
    int32_t getLeaveMethod() const { return m_leave_method; }
    void setLeaveMethod(const int32_t& method) { m_leave_method = method; }
    // Stores the normalised path.
    void setAnimation(const baseString& file);
    baseString getAnimation() const { return m_animation; }
    float getAnimSpeed() const { return m_animation_speed; }
    void setAnimSpeed(const float& speed) { m_animation_speed = speed; }
    float getAnimStartTime() const { return m_animation_offset; }
    void setAnimStartTime(const float& t) { m_animation_offset = t; }

    // Declares the script class "AIActionPointBase" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // The animation's index by name, from the bot's controller, for a point that loads on demand
    // and has none yet.
    void LookUpDynamicIndex(AIBot* bot);
    // Action state 0: into the stance, then the animation; later, the end of a single play.
    void AdvanceAnimation();
    // Without a known animation: finished, and for a looping point held on the point with fidgets.
    void AdvanceWithoutAnimation(float dt);
    void TurnToPlayer(float dt);

    bool m_use_direction = true;
    bool m_turn_to_player = false;
    bool m_spawn = false;
    bool m_loop = false;
    bool m_force_position = true;
    bool m_use_physics = true;
    bool m_use_enter = true;
    int32_t m_leave_method = AITM_NONE;
    bool m_path_point = false;
    baseString m_animation;
    int32_t m_animation_index = -1;
    float m_idle_timer = kFirstIdleTime;
    bool m_spawned = false;
    float m_animation_speed = 1.0f;
    float m_animation_offset = 0.0f;

private:
    void DeclareActionBaseProperties();
};
