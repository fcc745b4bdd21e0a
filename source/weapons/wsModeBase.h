// wsModeBase.h: the weapon mode, a small state machine a weapon runs on its mode stack.
//
// A weapon owns a list of modes and a stack of them (wsWeaponModeStack.h); the top of the stack is
// the active mode. Each frame every mode is offered the request word (`ProcessRequests`); a mode
// that decides to run pushes itself (`Activate`), the weapon tells the old top to `Leave`, and once
// that mode has reached WS_MS_INACTIVE in its own `AdvanceTime` the new one is entered. `Enter` and
// `Leave` only set the state: the concrete mode's `AdvanceTime` does the work and pops the mode
// when it is done.
//
// The base class enters and leaves nothing (its `Enter` and `Leave` answer false and keep the
// state), so a mode class without overrides never becomes active: it only carries offsets and a
// field of view. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"
#include "foundation/scClass.h"

class XMLElement;
class wsWeapon;

class wsModeBase : public scClass {
public:
    enum ModeState : int32_t {
        WS_MS_INACTIVE = 0,  // not running; the weapon's stack change may go on
        WS_MS_ACTIVE = 1,
        WS_MS_ENTERING = 2,  // `Enter` was called; `AdvanceTime` performs the entry
        WS_MS_LEAVING = 3,   // `Leave` was called; `AdvanceTime` performs the exit
    };

    enum wsModeLeaveReason : int32_t {
        WS_LR_INTERRUPT = 0,      // a close-combat attack or grenade throw cuts a reload short
        WS_LR_SHOOT = 1,          // the player fires during a reload that may be cut short
        WS_LR_CHANGE_WEAPON = 2,  // a weapon change during a reload
    };

    // The field of view a mode starts with: 60 degrees.
    static constexpr float kDefaultFov = 1.0471976f;

    explicit wsModeBase(uint32_t modeType = 0) : m_mode_type(modeType) {}
    ~wsModeBase() override = default;
    wsModeBase(const wsModeBase&) = delete;
    wsModeBase& operator=(const wsModeBase&) = delete;

    virtual bool Enter() { return false; }
    virtual bool Leave() { return false; }
    virtual void AdvanceTime(float /*seconds*/) {}
    virtual bool ProcessRequests(uint32_t /*requests*/) { return false; }
    virtual void OnWeaponActivate() {}
    // Called on every mode when the weapon is put away or reset.
    virtual void OnWeaponDeactivate() {}
    // Called on the active mode before it is popped or cut short from outside.
    virtual void PrepareForcedLeave(wsModeLeaveReason /*reason*/) {}
    // While the active mode answers false the weapon does not fire.
    virtual bool CanForceLeave() { return true; }
    virtual void Initialize(wsWeapon* weapon) { m_weapon = weapon; }
    virtual void RenderHUD() {}
    // The lock mode's step to the next target in the direction of the request bit
    // (WS_RQ_LOCK_LEFT, _RIGHT, _UP or _DOWN); other modes have no targets.
    virtual void FindTarget(uint32_t /*direction*/) {}
    // Whether the mode draws its HUD while another mode is active (the scope kept on screen).
    virtual bool IsRenderInactive() { return false; }
    virtual bool IsHiddenCursor() { return m_hidden_cursor; }
    virtual bool IsHiddenWeapon() { return false; }
    virtual bool IsAiming() { return false; }
    virtual bool IsScopeAiming() { return false; }
    // Reads the keys every mode shares; concrete modes call it first.
    virtual void ParseXMLElement(XMLElement* element);
    // The concrete class's name, by which a weapon definition's element selects it; null here.
    virtual const char* GetModeName() { return nullptr; }
    virtual const char* GetTweakAnimName() { return nullptr; }
    virtual bool IsTweakAnimOneFrame() { return false; }
    virtual bool SetParameter(const char* /*name*/, const char* /*value*/) { return false; }

    // Pushes this mode on its weapon's stack; `Deactivate` pops the weapon's top.
    void Activate();
    void Deactivate();
    // Blends the weapon model to this mode's offsets, respectively to those of the mode that
    // comes next (the weapon's own when none), over the given seconds.
    void EnterOffset(float seconds);
    void LeaveOffset(float seconds);

    void SetPosOffset(float x, float y, float z) { m_pos_offset = VECTOR3(x, y, z); }
    void SetRotOffset(float x, float y, float z) { m_rot_offset = VECTOR3(x, y, z); }
    VECTOR3& GetPosOffset() { return m_pos_offset; }
    VECTOR3& GetRotOffset() { return m_rot_offset; }
    // Below 2 the value is radians as it stands; 2 or more is degrees.
    void SetFov(float fov);
    float GetFov() const { return m_fov; }
    uint32_t GetModeType() const { return m_mode_type; }
    wsWeapon* GetWeapon() const { return m_weapon; }
    void SetState(ModeState state) { m_state = state; }
    ModeState GetState() const { return m_state; }
    bool IsActive() const { return m_state != WS_MS_INACTIVE; }
    bool IsChanging() const { return m_state == WS_MS_ENTERING || m_state == WS_MS_LEAVING; }
    bool IsLeaving() const { return m_state == WS_MS_LEAVING; }
    void SetHiddenCursor(bool hidden) { m_hidden_cursor = hidden; }

    // The script class "wsModeBase": the mode type constants WS_WM_NORMAL to WS_WM_DEFENSE.
    static void DeclareScriptClass();

protected:
    wsWeapon* m_weapon = nullptr;
    uint32_t m_mode_type = 0;
    ModeState m_state = WS_MS_INACTIVE;
    VECTOR3 m_pos_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_rot_offset{0.0f, 0.0f, 0.0f};
    float m_fov = kDefaultFov;
    bool m_hidden_cursor = false;
};
