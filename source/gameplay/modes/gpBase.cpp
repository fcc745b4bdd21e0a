/*
 * Keeps an ordered list of gameplay modes and relays calls to them. The list is filled at
 * construction and freed by the destructor; in between, the methods here walk it front to back
 * without changing it. Lookups stop at the first match, while the other loops reach each mode.
 */
#include "gameplay/modes/gpBase.h"

#include "gui/Gui.h"
#include "script/ScriptBinding.h"

void gpBase::DeclareScriptClass() { ScriptBinding<gpBase>::Register("gpBase"); }

// The modes come with their classes (third-person combat, rail, rail for several players).
gpManager::gpManager() = default;

gpManager::gpManager(std::initializer_list<gpBase*> modes)
{
    // Dropping nulls here lets the loops below use each pointer unchecked. A mode must be listed
    // once only, since the destructor deletes each entry.
    for (gpBase* mode : modes)
        if (mode) m_modes.Add(mode);
}

gpManager::~gpManager()
{
    for (gpBase* mode : m_modes) delete mode;
    m_modes.Free();
}

gpBase* gpManager::Get(gpType type) const
{
    for (gpBase* mode : m_modes)
        if (mode->GetType() == type) return mode;
    return nullptr;
}

bool gpManager::IsActive(gpType type) const
{
    for (gpBase* mode : m_modes)
        if (mode->GetType() == type && mode->IsActive()) return true;
    return false;
}

void gpManager::Initialize(Actor* actor)
{
    for (gpBase* mode : m_modes) mode->Initialize(actor);
}

void gpManager::ProcessInput()
{
    if (g_gui && g_gui->IsLockedControlsTime()) return;
    for (gpBase* mode : m_modes) mode->ProcessInput();
}

void gpManager::AdvanceTime(float dt)
{
    ProcessInput();
    for (gpBase* mode : m_modes) mode->AdvanceTime(dt);
}

void gpManager::OnSetMaskInput(bool masked)
{
    for (gpBase* mode : m_modes) mode->OnSetMaskInput(masked);
}

void gpManager::Reset()
{
    for (gpBase* mode : m_modes) mode->Reset();
}

bool gpManager::SaveState(scStream& stream)
{
    // No count or type is written between the blocks, so loading needs the same modes in the same
    // order.
    for (gpBase* mode : m_modes) mode->SaveState(stream);
    return true;
}

bool gpManager::LoadState(scStream& stream)
{
    for (gpBase* mode : m_modes) mode->LoadState(stream);
    return true;
}
