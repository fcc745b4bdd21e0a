// wsModeDefense.h: a player's quick-time defence against an attacking animal, and its fall
// variant (mode type WS_WM_DEFENSE).
//
// `StartDefense` (the player controller's) pushes the mode: "defense_down" plays while the view
// levels; then the hold: the attacker is put at the placement, its animation follows the hands,
// every other bot is frozen and the AI stopped while the paired "defense" clips play; the release
// gives everything back and "defense_up" ends the mode. "OnDefenseFailed" plays the failed pair;
// once it ends the player takes 1000 damage, once, and the hold is released all the same. The
// fall only throws the view down ("fall_down") and back up.
//
// The attacker and the frozen bots are kept by object id and looked up when used: an attacker that
// vanished ends the defence as a destroyed one does, a bot that vanished is skipped. A defence
// ended from outside (the weapon reset or put away, the mode cut off) releases what its hold took
// and unmasks the input. One defence runs at a time: the view blend and the frozen bots are kept
// once for the program. Main thread.
#pragma once

#include <string>
#include <vector>

#include "weapons/WeaponActionHost.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsModeDefense : public wsModeBase {
public:
    // The state in which the view turns level: the stack change waits through it.
    static constexpr ModeState WS_MS_TURNING = ModeState(4);
    static constexpr uint32_t kNoObject = 0xFFFFFFFFu;
    static constexpr float kFailedDamage = 1000.0f;
    // The fall's view recovery.
    static constexpr float kFallPitchTime = 0.4f;

    wsModeDefense() : wsModeBase(WS_WM_DEFENSE) { m_hidden_cursor = true; }

    bool OnEvent(const char* event, scClass* sender) override;
    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    void OnWeaponDeactivate() override;
    const char* GetModeName() override { return "wsModeDefense"; }
    const char* GetTweakAnimName() override { return "defense"; }

    void StartDefense(BaseObject* attacker, const VECTOR3& placement, int32_t specialAnimation, bool fall);

    uint32_t GetAttackerId() const { return m_attacker; }
    bool IsFailed() const { return m_failed; }
    bool IsFall() const { return m_fall; }
    bool IsHolding() const { return m_holding; }
    int32_t GetSpecialAnimation() const { return m_special_animation; }
    const std::string& GetAttackerTemplate() const { return m_attacker_template; }
    wsWeapon* GetDefenseWeapon() const { return m_defense_weapon; }
    // The bots the running hold froze (ids).
    static const std::vector<uint32_t>& GetFrozenBots();
    // Forgets the program-wide working values (tests).
    static void ResetStatics();

protected:
    void AdvanceTimeDefense(float dt);
    void AdvanceTimeFall(float dt);
    void FreezeBots();
    void UnfreezeBots();

private:
    ControllableObject* Owner() const;
    // The attacker when it still lives by its id; null otherwise.
    BaseObject* Attacker() const;
    bool AttackerGone() const;
    // The view steps: turning from the current pitch, and one blend towards level.
    void TurnView();
    void BlendView(float dt);
    void MaskInput(bool masked);
    void BeginHold();
    // Gives back what the hold took (the release of the hold without its clip).
    void ReleaseHold(int32_t special);
    // The hold ends normally: the release and "defense_up".
    void EndHold();
    // The damage of a failed defence, once, then everything given back.
    void FinishFailed();

    uint32_t m_attacker = kNoObject;
    float m_pitch_timer = 0.0f;
    bool m_failed = false;
    VECTOR3 m_placement{0.0f, 0.0f, 0.0f};
    int32_t m_special_animation = -1;
    bool m_fall = false;
    tvk::WeaponActionHost::AttackerHold m_saved;
    std::string m_attacker_template;
    wsWeapon* m_defense_weapon = nullptr;
    // What is in force now: the hold's changes, the masked input.
    bool m_holding = false;
    bool m_input_masked = false;
};
