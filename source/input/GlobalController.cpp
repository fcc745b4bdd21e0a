/*
 * Reads and reports actions across the whole key-binding cache rather than one controller's sets.
 * Both the polled read and the frame's events walk the cache through the same filter, which leaves
 * out schema-bound sets whose file is not the active one. Polling stops at the first match, while
 * the event pass visits every remaining binding and calls the owner script for those that report.
 * Events need an owner registered through EnableActionEvents, and its liveness is checked again
 * before each call.
 */
#include "input/GlobalController.h"

#include <cstdio>
#include <cstring>

#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "platform/InputInterface.h"
#include "script/ScriptBinding.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"

namespace {

lua_State* ScriptState()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    return scripts ? scripts->getLuaState() : nullptr;
}

// The binding file of the active schema of slot 0: "key_binding.txt", "key_binding2.txt" ...
void ActiveFileName(char (&name)[32])
{
    const int32_t schema = tvk::GuiHost::Get().GetControlSchema(0);
    // Schema 1 gives "key_binding2.txt" and schema 2 "key_binding3.txt". Zero and negative numbers
    // share the name without a digit.
    if (schema < 1) std::snprintf(name, sizeof name, "key_binding.txt");
    else std::snprintf(name, sizeof name, "key_binding%d.txt", int(schema) + 1);
}

bool IsSchemaSection(const char* section)
{
    return std::strcmp(section, "weapon") == 0 || std::strcmp(section, "actor") == 0 || std::strcmp(section, "gui") == 0;
}

// Calls `f` on every binding of the sets the active schema considers, in cache order.
template <class F>
void ForEachConsideredBinding(F&& f)
{
    // Both loops end at the first null entry. A false result from `f` ends the whole walk, not
    // just the current set.
    for (int32_t i = 0; const csKeyBindings* set = csKeyBindings::Get(i); ++i) {
        if (!csController::IsConsidered(*set)) continue;
        for (int32_t b = 0; const KeyBinding* binding = set->GetBinding(b); ++b)
            if (!f(*binding)) return;
    }
}

}  // namespace

void csController::CreateInstance()
{
    // The old instance goes first, so its global is cleared before the new one is published under
    // the same name.
    DestroyInstance();
    s_instance = new csController();
    ScriptBinding<csController>::PublishGlobalProtected(ScriptState(), s_instance);
}

void csController::DestroyInstance()
{
    if (!s_instance) return;
    // The global is cleared before the delete, so scripts cannot reach a freed object through it.
    ScriptBinding<csController>::ClearGlobalProtected(ScriptState(), s_instance);
    delete s_instance;
    s_instance = nullptr;
}

bool csController::IsConsidered(const csKeyBindings& set)
{
    if (!IsSchemaSection(set.GetSectionName())) return true;
    char active[32];
    ActiveFileName(active);
    // A substring test lets the stored name carry a folder: "config/key_binding2.txt" matches
    // "key_binding2.txt". It does not match "key_binding.txt", because the digit stands before the
    // dot.
    return std::strstr(set.GetFileName(), active) != nullptr;
}

float csController::GetGlobalActionState(const char* action)
{
    if (!action) return 0.0f;
    const InputInterface* input = tvk::GuiHost::Get().GetInputInterface();
    float state = 0.0f;
    // Returning true moves on to the next binding. The first binding with the action's name,
    // compared without regard to case, settles the result even if its state is 0.
    ForEachConsideredBinding([&](const KeyBinding& binding) {
        if (strcasecmp(binding.action.c_str(), action) != 0) return true;
        if (!input) return false;
        switch (binding.type) {
        case KeyPress: state = input->IsKeyPressed(0, binding.key) ? 1.0f : 0.0f; break;
        case KeyButton: state = input->IsKeyDown(0, binding.key) ? 1.0f : 0.0f; break;
        case KeyToggle: state = input->IsKeyToggled(0, binding.key) ? 1.0f : 0.0f; break;
        // Unlike csBaseController::GetActionState, the value is not multiplied by kAxisScale: 0.75
        // here is 750 there.
        case AxisRel: state = input->GetAxisValue(0, binding.key); break;
        case InvAxisRel: state = -input->GetAxisValue(0, binding.key); break;
        default: break;
        }
        return false;
    });
    return state;
}

void csController::Reset()
{
    m_action_events = false;
    m_axis_events = false;
    m_owner = nullptr;
    m_owner_handle = {};
}

void csController::EnableActionEvents(const luaScript* owner)
{
    m_owner = const_cast<luaScript*>(owner);
    // The handle is taken together with the pointer, because GetOwner relies on it to tell whether
    // the pointer may still be used.
    m_owner_handle = owner ? owner->getLivenessHandle() : tvk::ScriptHandle{};
    m_action_events = true;
}

luaScript* csController::GetOwner() const
{
    return m_owner && tvk::ScriptHandleRegistry::IsAlive(m_owner_handle) ? m_owner : nullptr;
}

void csController::AdvanceTime(float)
{
    // This flag also gates the axis events, so turning on axis events alone sends nothing.
    if (!m_action_events) return;
    const InputInterface* input = tvk::GuiHost::Get().GetInputInterface();
    if (!input) return;
    ForEachConsideredBinding([&](const KeyBinding& binding) {
        switch (binding.type) {
        case AxisRel:
        case InvAxisRel:
            // The inverse axis reports the same, not negated, value.
            if (m_axis_events) SendEvent(binding.action.c_str(), input->GetAxisValue(0, binding.key) > kAxisPressed ? "Pressed" : "Released");
            break;
        case AxisAbs:
        case InvAxisAbs:
            if (m_axis_events) SendEvent(binding.action.c_str(), "Released");
            break;
        default:
            // The remaining types, KeyPress and KeyToggle included, are all tested with IsKeyDown,
            // and no event reports their release.
            if (input->IsKeyDown(0, binding.key)) SendEvent(binding.action.c_str(), "OnPressed");
            break;
        }
        return true;
    });
}

void csController::SendEvent(const char* action, const char* event)
{
    // The owner is looked up for each event, since the handler of an earlier event in the same
    // frame may have destroyed the script.
    luaScript* script = GetOwner();
    if (!script) return;
    int not_found = 0;
    luaParams& params = script->callLuaFunc("Controller:OnAction", not_found);
    // Without a handler nothing is pushed or called, but finalizeCall below still closes what
    // callLuaFunc opened.
    if (not_found == 0) {
        params.PushCallString(action);
        params.PushCallString(event);
        script->doCall(0);
    }
    // The script may have been destroyed by its own handler: its pointer is dead after this.
    script->finalizeCall();
}
