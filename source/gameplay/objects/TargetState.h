// TargetState.h: one named state of a shooting target's handlers (`TargetState`): where a handler
// starts and ends, how it turns, how long the state lasts and what follows it, whether the marks
// score in it, whether hits cost points, and how the motion is computed (linear, a spring that
// hits knock over, or a throw).
//
// The target that read the state from its handler file owns it. Scripts reach states through the
// script class "TargetState"; a state carries its liveness handle into every script value, so a
// script that keeps a state past its target's reload finds it gone instead of a dangling record.
//
// Main thread.
#pragma once

#include "foundation/baseString.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"
#include "sound/Sound.h"

class Target;
class XMLElement;
class luaParams;

class TargetState : public scClass, public tvk::ScriptTracked {
public:
    enum AnimType : int32_t {
        TARGET_HANDLER_ANIM_TYPE_LINEAR = 1,
        TARGET_HANDLER_ANIM_TYPE_DYNAMIC = 2,
        TARGET_HANDLER_ANIM_TYPE_THROW = 3,
    };
    // Below this a duration never ends the state.
    static constexpr float kMinDuration = 0.01f;
    // The sounds of a state load for the level (kind 2) in the target category.
    static constexpr uint32_t kSoundLifetime = 2;
    static constexpr uint32_t kSoundCategory = 8;

    TargetState();
    ~TargetState() override;
    TargetState(const TargetState&) = delete;
    TargetState& operator=(const TargetState&) = delete;

    virtual const char* getScriptClassName() const { return "TargetState"; }

    // Reads the value elements of a "state" element (every one optional); next and on-hit states
    // are resolved by the target once every state of its file exists.
    void ReadValues(const XMLElement& element);

    // Declares the script class "TargetState" (the engine's registration table runs it).
    static void DeclareScriptClass();

    baseString Name;
    VECTOR3 StartPos{0.0f, 0.0f, 0.0f};
    VECTOR3 EndPos{0.0f, 0.0f, 0.0f};
    VECTOR3 StartRot{0.0f, 0.0f, 0.0f};
    VECTOR3 EndRot{0.0f, 0.0f, 0.0f};
    VECTOR3 SpringTilt{0.0f, 0.0f, 0.0f};
    VECTOR3 Velocity{0.0f, 0.0f, 0.0f};
    VECTOR3 Gravity{0.0f, -9.81f, 0.0f};
    bool StartPosGiven = false;
    bool EndPosGiven = false;
    bool StartRotGiven = false;
    bool EndRotGiven = false;
    float Duration = 0.0f;
    bool TimerVisible = false;
    bool Penalty = false;
    float SpringStrength = 200.0f;
    bool Visible = true;
    bool TargetActive = false;
    TargetState* NextState = nullptr;
    TargetState* OnHitState = nullptr;
    int32_t AnimType = TARGET_HANDLER_ANIM_TYPE_LINEAR;
    SoundList Sounds{false};
    // The target that read the state: a handler only ever enters states of its own target.
    const Target* Owner = nullptr;
};
