/*
 * Moves a weapon from one mode to the next over several frames. Requests reach the listed modes, a
 * push or pop is recorded, the active mode leaves while `AdvanceActive` keeps running it, and
 * `ProcessModeChange` then swaps. With A on the stack and B pushed, A has to become inactive
 * before the stack is A, B and B enters; a pop later enters A again. The active mode can differ
 * from the stack's top while another weapon's mode is lent through `SetActiveMode`.
 */
#include "weapons/wsWeaponModeStack.h"

#include <strings.h>

#include <algorithm>

#include "weapons/wsModeCreator.h"

void wsWeaponModeStack::Push(wsModeBase* mode)
{
    if (!mode || IsOnStack(mode)) return;
    m_next = mode;
    if (m_active) m_active->Leave();
}

void wsWeaponModeStack::Pop()
{
    if (m_stack.empty()) return;
    if (m_active) m_active->Leave();
    m_pop_pending = true;
}

void wsWeaponModeStack::ProcessModeChange()
{
    // With no active mode there is no exit to wait for, so a first push is carried out on the next
    // call.
    if (m_active && m_active->GetState() != wsModeBase::WS_MS_INACTIVE) return;
    if (m_pop_pending) {
        // `Forget` may have emptied the stack since the pop was recorded.
        if (!m_stack.empty()) m_stack.pop_back();
        // When a push is waiting as well, the uncovered mode is not entered: A, B with a pop and a
        // push of C becomes A, C, and only C enters.
        if (!m_stack.empty() && !m_next) {
            m_active = m_stack.back();
            m_active->Enter();
        } else {
            m_current_type = 0;
            m_active = nullptr;
        }
        m_pop_pending = false;
    }
    if (m_next) {
        m_active = m_next;
        m_stack.push_back(m_next);
        // Cleared before `Enter`, so a push made from inside `Enter` is kept for the next change.
        m_next = nullptr;
        m_active->Enter();
    }
}

void wsWeaponModeStack::ProcessRequests(uint32_t requests)
{
    if (m_next) return;
    // By index: a mode may add modes while it is offered the requests.
    for (size_t i = 0; i < m_modes.size() && !m_next; ++i) m_modes[i]->ProcessRequests(requests);
}

void wsWeaponModeStack::AdvanceActive(float seconds)
{
    if (m_active) m_active->AdvanceTime(seconds);
}

void wsWeaponModeStack::Clear()
{
    m_stack.clear();
    m_active = nullptr;
    m_next = nullptr;
    m_pop_pending = false;
}

void wsWeaponModeStack::TakeOffAbove(wsModeBase* mode)
{
    // This check also ends the loop below: `mode` is met before the stack can run empty.
    if (!IsOnStack(mode)) return;
    while (m_stack.back() != mode) {
        wsModeBase* top = m_stack.back();
        top->Leave();
        top->SetState(wsModeBase::WS_MS_INACTIVE);
        m_stack.pop_back();
    }
    m_active = mode;
}

bool wsWeaponModeStack::IsOnStack(const wsModeBase* mode) const
{
    return std::find(m_stack.begin(), m_stack.end(), mode) != m_stack.end();
}

wsModeBase* wsWeaponModeStack::GetNextMode() const
{
    if (m_stack.empty()) return nullptr;
    if (m_next) return m_next;
    return m_stack.size() >= 2 ? m_stack[m_stack.size() - 2] : nullptr;
}

wsModeBase* wsWeaponModeStack::GetMode(uint32_t type) const
{
    for (const auto& mode : m_modes)
        if (mode->GetModeType() == type) return mode.get();
    return nullptr;
}

wsModeBase* wsWeaponModeStack::FindByName(const char* name) const
{
    if (!name) return nullptr;
    for (const auto& mode : m_modes) {
        const char* own = mode->GetModeName();
        if (own && strcasecmp(own, name) == 0) return mode.get();
    }
    return nullptr;
}

wsModeBase* wsWeaponModeStack::AddMode(const char* name, wsWeapon* weapon)
{
    return AddMode(wsModeCreator::CreateByName(name), weapon);
}

wsModeBase* wsWeaponModeStack::AddMode(std::unique_ptr<wsModeBase> mode, wsWeapon* weapon)
{
    if (!mode) return nullptr;
    mode->Initialize(weapon);
    wsModeBase* made = mode.get();
    for (auto& listed : m_modes) {
        if (listed->GetModeType() != made->GetModeType()) continue;
        // Must come before the assignment, which destroys the old mode while the stack may still
        // point to it.
        Forget(listed.get());
        listed = std::move(mode);
        return made;
    }
    m_modes.push_back(std::move(mode));
    return made;
}

wsModeBase* wsWeaponModeStack::AddWeaponMode(std::unique_ptr<wsModeBase> mode, wsWeapon* weapon)
{
    if (!mode) return nullptr;
    mode->Initialize(weapon);
    m_modes.push_back(std::move(mode));
    return m_modes.back().get();
}

void wsWeaponModeStack::Forget(const wsModeBase* mode)
{
    m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), mode), m_stack.end());
    if (m_next == mode) m_next = nullptr;
    // The fallback mode becomes active without a call to its `Enter`.
    if (m_active == mode) m_active = m_stack.empty() ? nullptr : m_stack.back();
}
