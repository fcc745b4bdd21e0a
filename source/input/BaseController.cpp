/*
 * Answers action reads in a chain: a schema number indexes the list of key-binding sets, the set
 * gives the binding for the action name, and the input interface gives the state of the bound key
 * for the player's slot. LoadBindings, called directly, from XML or by a script, only appends, so
 * load order decides which schema a set serves. Sets must therefore be loaded before a schema is
 * chosen, since the setters reject numbers outside the list.
 */
#include "input/BaseController.h"

#include <cstring>

#include "files/XMLElement.h"
#include "input/GuiHost.h"
#include "input/NetworkInput.h"
#include "input/UserCommand.h"
#include "foundation/SessionManager.h"
#include "objects/ControllableObject.h"
#include "platform/InputInterface.h"

// Keeps a plain pointer that the controller does not own. Sets loaded earlier stay in the list,
// and only the lasting mask is cleared, not the frame mask.
void csBaseController::Initialize(ControllableObject* object)
{
    m_object = object;
    m_mask_input = false;
}

void csBaseController::LoadBindings(const char* file, const char* section)
{
    m_bindings.push_back(csKeyBindings::Get(file, section));
}

void csBaseController::ParseXMLElement(XMLElement* element)
{
    if (!element) return;
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        if (!child->GetName() || std::strcmp(child->GetName(), "bindings") != 0) continue;
        const XMLAttribute* def = child->GetAttribute("def");
        const XMLAttribute* section = child->GetAttribute("section");
        // A child lacking either value is skipped without leaving a gap, so the next valid child
        // takes its schema number.
        if (def && section && def->GetValue() && section->GetValue()) LoadBindings(def->GetValue(), section->GetValue());
    }
}

csKeyBindings* csBaseController::GetBindings(int32_t schema) const
{
    return schema >= 0 && schema < GetSchemasCount() ? m_bindings[size_t(schema)] : nullptr;
}

int32_t csBaseController::GetPlayerSlot() const
{
    // Input type 4 gives slot 1. A type below 3 gives a negative number, which callers must
    // expect.
    if (m_object) return int32_t(m_object->GetInputType()) - kFirstPlayerInputType;
    return m_player_slot;
}

int32_t csBaseController::GetActionSchemaNumber() const
{
    return SessionManager::IsMultiplayer() ? m_active_schema_mp : m_active_schema;
}

float csBaseController::GetActionState(const char* action, eKeyType type)
{
    int32_t schema = GetActionSchemaNumber();
    // With six sets loaded, active schema 1 reads set 4 in a gallery.
    if (!SessionManager::IsMultiplayer() && GetSchemasCount() >= kGallerySets && tvk::GuiHost::Get().IsShootingGallery())
        schema += kGallerySchemaShift;
    if (m_mask_input) return 0.0f;
    const csKeyBindings* set = GetBindings(schema);
    if (!set) return 0.0f;
    // A remote player's actor on the server acts on its client's command, whatever the key type.
    if (const UserCommand* command = tvk::NetworkInput::GetNetworkInputForObject(m_object))
        return UserCommand::GetActionState(action, *command);
    const KeyBinding* binding = set->GetBinding(set->GetActionIndex(action));
    if (!binding) return 0.0f;
    // An explicit type overrides the stored one: a binding of type KeyButton asked for as KeyPress
    // is tested with IsKeyPressed.
    const eKeyType kind = type == KeyTypeFromBinding ? binding->type : type;
    const InputInterface* input = tvk::GuiHost::Get().GetInputInterface();
    if (!input) return 0.0f;
    const int32_t slot = GetPlayerSlot();
    switch (kind) {
    case KeyPress: return input->IsKeyPressed(slot, binding->key) ? 1.0f : 0.0f;
    case KeyButton: return input->IsKeyDown(slot, binding->key) ? 1.0f : 0.0f;
    case KeyToggle: return input->IsKeyToggled(slot, binding->key) ? 1.0f : 0.0f;
    // An axis value of 0.75 reads as 750, so thresholds and scales in derived controllers are in
    // thousandths.
    case AxisRel: return input->GetAxisValue(slot, binding->key) * kAxisScale;
    case InvAxisRel: return -input->GetAxisValue(slot, binding->key) * kAxisScale;
    default: return 0.0f;
    }
}

eKeyType csBaseController::GetActionKeyType(const char* action) const
{
    const csKeyBindings* set = GetBindings(GetActionSchemaNumber());
    if (m_mask_input || !set) return KeyTypeFromBinding;
    const KeyBinding* binding = set->GetBinding(set->GetActionIndex(action));
    return binding ? binding->type : KeyTypeFromBinding;
}

int32_t csBaseController::GetKeyIndex(const char* action) const
{
    return tvk::KeyOfAction(GetBindings(GetActionSchemaNumber()), action);
}

void csBaseController::SetActiveSchema(int32_t schema)
{
    if (schema < 0 || schema >= GetSchemasCount()) return;
    m_active_schema = schema;
    // The hook runs even when the number has not changed, so an override must tolerate being
    // repeated.
    OverwriteBindingsWithProfile();
}

void csBaseController::SetActiveSchemaMP(int32_t schema)
{
    if (schema < 0 || schema >= GetSchemasCount()) return;
    m_active_schema_mp = schema;
    OverwriteBindingsWithProfile();
}

void csBaseController::UpdateActiveSchema()
{
    int32_t slot = GetPlayerSlot();
    // An object that is not a player's, such as input type 2 with slot -1, falls back to the first
    // player's schemas.
    if (slot < 0 || slot >= kPlayerSlots) slot = 0;
    tvk::GuiHost& host = tvk::GuiHost::Get();
    SetActiveSchema(host.GetControlSchema(slot));
    SetActiveSchemaMP(host.GetControlSchemaMP(slot));
}

void csBaseController::SetSouthPaw(bool on)
{
    if (InputInterface* input = tvk::GuiHost::Get().GetInputInterface()) input->SetSouthPaw(on);
}
