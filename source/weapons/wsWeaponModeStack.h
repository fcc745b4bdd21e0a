// wsWeaponModeStack.h: a weapon's modes and its mode stack.
//
// The weapon owns every mode in its list; the stack borrows them (its top, the last element, is
// the active mode). A push or pop is only recorded: the active mode is told to `Leave`, and the
// change is carried out by `ProcessModeChange` once that mode has reached WS_MS_INACTIVE, so a
// mode always finishes its exit before the next one enters. A pop re-enters the mode below the
// top; a push recorded while another is pending replaces it.
//
// Replacing a mode (`AddMode` with a type already listed) also takes the old mode off the stack
// and out of the pending push, so no borrowed pointer outlives it. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "weapons/wsModeBase.h"

class XMLElement;
class wsWeapon;

class wsWeaponModeStack {
public:
    wsWeaponModeStack() = default;
    wsWeaponModeStack(const wsWeaponModeStack&) = delete;
    wsWeaponModeStack& operator=(const wsWeaponModeStack&) = delete;

    // Nothing for null or for a mode already on the stack; otherwise the mode becomes the pending
    // push (replacing an earlier one) and the active mode is told to `Leave`.
    void Push(wsModeBase* mode);
    // Nothing on an empty stack; otherwise the active mode is told to `Leave` and a pop is pending.
    void Pop();
    // Carries out a pending pop, then a pending push, once the active mode is inactive.
    void ProcessModeChange();
    // Offers the request word to every mode in list order unless a push is pending; stops at the
    // first mode that leaves a push pending.
    void ProcessRequests(uint32_t requests);
    // The active mode's `AdvanceTime`.
    void AdvanceActive(float seconds);
    // Empties the stack and forgets the active mode, the pending push and the pending pop (the
    // modes are not told to leave).
    void Clear();
    // Every mode above `mode` is told to `Leave`, made inactive and taken off at once (no exit
    // over frames); `mode` becomes the active one. Nothing when `mode` is not on the stack.
    void TakeOffAbove(wsModeBase* mode);

    bool IsOnStack(const wsModeBase* mode) const;
    wsModeBase* GetActiveMode() const { return m_active; }
    // The pending push's mode; null when none.
    wsModeBase* GetPendingPush() const { return m_next; }
    bool IsPopPending() const { return m_pop_pending; }
    uint32_t GetPushWeaponModeType() const { return m_next ? m_next->GetModeType() : 0; }
    // Null on an empty stack; the pending push when there is one; else the mode below the top.
    wsModeBase* GetNextMode() const;
    const std::vector<wsModeBase*>& GetStack() const { return m_stack; }

    uint32_t GetCurrentModeType() const { return m_current_type; }
    void SetCurrentModeType(uint32_t type) { m_current_type = type; }

    // The first listed mode of that type; null when none.
    wsModeBase* GetMode(uint32_t type) const;
    // The first listed mode whose name equals `name` without regard to case; null when none.
    wsModeBase* FindByName(const char* name) const;
    const std::vector<std::unique_ptr<wsModeBase>>& GetModes() const { return m_modes; }
    // A mode made by the creators (wsModeCreator.h) and initialised with the weapon: it replaces
    // a listed mode of the same type in its place, else it is appended. Null when no creator
    // knows the name.
    wsModeBase* AddMode(const char* name, wsWeapon* weapon);
    // The same for a mode already made: initialised, it takes the place of a listed mode of its
    // type, else it is appended. Null for null.
    wsModeBase* AddMode(std::unique_ptr<wsModeBase> mode, wsWeapon* weapon);
    // Initialises the mode with the weapon and appends it, replacing nothing.
    wsModeBase* AddWeaponMode(std::unique_ptr<wsModeBase> mode, wsWeapon* weapon);
    // Lends this weapon's frame to a mode of another weapon (a strike with the close-combat item,
    // a defence held with another weapon's hands); null takes it back. The stack is untouched.
    void SetActiveMode(wsModeBase* mode) { m_active = mode; }

private:
    void Forget(const wsModeBase* mode);

    std::vector<wsModeBase*> m_stack;
    std::vector<std::unique_ptr<wsModeBase>> m_modes;
    uint32_t m_current_type = 0;
    wsModeBase* m_active = nullptr;
    wsModeBase* m_next = nullptr;
    bool m_pop_pending = false;
};
