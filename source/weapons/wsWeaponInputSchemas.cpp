// Control-schema changes for every weapon at once, and the aim reset that follows them.
#include "actors/Actor.h"
#include "controllers/ControllerWeapon.h"
#include "gui/Gui.h"
#include "input/GuiController.h"
#include "input/GuiHost.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponInputController.h"
#include "world/World.h"

namespace {

// The GUI reads the first player's single-player schema.
void UpdateGuiSchema()
{
    if (csGuiController* gui = g_gui ? g_gui->GetController() : nullptr)
        gui->SetActiveSchema(tvk::GuiHost::Get().GetControlSchema(0));
}

}  // namespace

// Schema numbers are passed on unchecked. The aim reset comes last, once the controllers and the
// GUI have their new schema.
void wsWeaponInputController::SetActiveSchemaForAllWeapons(int32_t schema)
{
    // The list is a copy, so its lock is not held while the controllers work.
    for (wsWeaponInputController* controller : LiveControllers()) controller->SetActiveSchema(schema);
    UpdateGuiSchema();
    ResetPlayerAim();
}

void wsWeaponInputController::SetActiveSchemaMPForAllWeapons(int32_t schema)
{
    // The GUI is left out here because it reads the single-player schema, which this call does not
    // change.
    for (wsWeaponInputController* controller : LiveControllers()) controller->SetActiveSchemaMP(schema);
    ResetPlayerAim();
}

void wsWeaponInputController::UpdateActiveSchemaForAllWeapons()
{
    for (wsWeaponInputController* controller : LiveControllers()) controller->UpdateActiveSchema();
    UpdateGuiSchema();
    ResetPlayerAim();
}

void wsWeaponInputController::ResetPlayerAim()
{
    // With no world, or a local player who is not an Actor, there is no aim to leave and nothing
    // happens.
    auto* player = g_world ? dynamic_cast<Actor*>(g_world->GetLocalPlayer()) : nullptr;
    if (!player) return;
    ControllerWeapon* held = tvk::ControllerInventoryLink::Get().GetWeapon(*player);
    auto* weapon = held ? dynamic_cast<wsWeapon*>(held->GetObject()) : nullptr;
    // `IsAiming` asks the weapon's active mode, so a weapon without one is left alone too.
    if (!weapon || weapon->IsMountedWeapon() || !weapon->IsAiming()) return;
    weapon->ResetWeapon(false, false, false);
}
