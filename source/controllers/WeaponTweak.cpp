/*
 * Turns held keys into small changes of one vector and of the model field of view on the weapon in
 * hand. AdvanceTime looks the weapon up anew each step, ChooseEdit picks the vector, KeyMove gives
 * the change to add and write back, then Zoom runs and the debug texts show the result. The mode
 * and item selections belong to the controller, so they carry over when the weapon changes.
 * Activate must come first: until then a step returns at once.
 */
#include "controllers/WeaponTweak.h"

#include <algorithm>

#include "actors/Actor.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/DebugTools.h"
#include "controllers/WeaponTweakSurface.h"
#include "foundation/DebugLines.h"
#include "foundation/DebugTexts.h"
#include "gui/Gui.h"
#include "objects/BaseObject.h"
#include "world/World.h"

namespace {

constexpr float kMoveRate = 0.1f;  // view units a second
constexpr float kZoomRate = 10.0f;  // degrees a second
constexpr float kRadiansToDegrees = 57.29578f;
// The class name of the aiming mode, edited whenever the weapon aims.
constexpr const char* kAimModeName = "wsModeAim";

}  // namespace

void csControllerWeaponTweak::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    LoadBindings(tvk::kDebugBindings, "weapontweak");
}

void csControllerWeaponTweak::Activate()
{
    World* world = BaseObject::GetWorld();
    // A second call stops here, so the player is not masked again and the edited mode is not
    // cleared in mid-edit.
    if (!world || m_active) return;
    tvk::MaskLocalPlayer(true);
    DBGEnableType(kWeaponDebugType, true);
    s_weapon_tweak = true;
    s_tweak_mode_ix = -1;
    m_active = true;
}

void csControllerWeaponTweak::Deactivate()
{
    World* world = BaseObject::GetWorld();
    if (!world || !m_active) return;
    tvk::MaskLocalPlayer(false);
    s_weapon_tweak = false;
    s_tweak_mode_ix = -1;
    m_active = false;
}

WeaponTweakSurface* csControllerWeaponTweak::CurrentWeapon()
{
    World* world = BaseObject::GetWorld();
    // The cast also gives null for a local player that is not an Actor, which then counts as
    // having no weapon.
    auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    ControllerWeapon* weapon = player ? tvk::ControllerInventoryLink::Get().GetWeapon(*player) : nullptr;
    return weapon ? weapon->GetTweakSurface() : nullptr;
}

VECTOR3 csControllerWeaponTweak::KeyMove(float dt)
{
    // Opposite keys held together cancel: the negative direction sets, the positive one adds.
    const float step = dt * kMoveRate;
    VECTOR3 move(0.0f, 0.0f, 0.0f);
    // The negative direction must come first on each axis, because its plain assignment would wipe
    // out a positive step added before it. With dt = 0.02 a held key moves 0.002.
    if (Pressed("WeaponForward")) move.z = -step;
    if (Pressed("WeaponBackward")) move.z += step;
    if (Pressed("WeaponRight")) move.x = -step;
    if (Pressed("WeaponLeft")) move.x += step;
    if (Pressed("WeaponUp")) move.y = -step;
    if (Pressed("WeaponDown")) move.y += step;
    return move;
}

// Later choices override earlier ones: the mode modifier wins over the item modifier, and the
// rotation modifier replaces whatever position vector was picked. With no modifier, or a mode edit
// on an unmounted weapon that has no valid mode, the default Position stays.
csControllerWeaponTweak::Edit csControllerWeaponTweak::ChooseEdit(WeaponTweakSurface& weapon)
{
    using Vector = WeaponTweakSurface::Vector;
    Edit edit;
    edit.aiming = weapon.IsTweakAiming();
    edit.mode_edit = !edit.aiming && Pressed("ModeModify");
    edit.rotation_edit = Pressed("RotationModify");
    const bool item_edit = Pressed("ItemModify");

    const int32_t modes = weapon.GetTweakModeCount();
    if (edit.aiming) {
        const int32_t aim = weapon.FindTweakMode(kAimModeName);
        // Without an aim mode the old selection stays unwrapped, so has_mode below still has to
        // test its range.
        if (aim >= 0) m_mode = aim;
        edit.mode_edit = true;
    } else if (m_mode >= modes) {
        // Happens when the new weapon has fewer modes than the last. With no modes at all, 0 < 0
        // fails below and has_mode is false.
        m_mode = 0;
    }
    edit.has_mode = m_mode >= 0 && m_mode < modes;

    if (edit.mode_edit) {
        if (weapon.IsTweakMounted()) {
            edit.which = Vector::MountedOffset;
        } else if (edit.has_mode) {
            edit.which = Vector::ModePosition;
            edit.index = m_mode;
        }
    } else if (item_edit) {
        edit.which = weapon.IsTweakMounted() ? Vector::MountedCameraOffset : Vector::ItemOffset;
        edit.index = m_item_offset;
    }
    if (edit.rotation_edit) {
        edit.which = edit.mode_edit && edit.has_mode ? Vector::ModeRotation : Vector::Rotation;
        edit.index = m_mode;
    }
    return edit;
}

void csControllerWeaponTweak::AdvanceTime(float dt)
{
    if (!m_active) return;
    WeaponTweakSurface* weapon = CurrentWeapon();
    if (!weapon || (g_gui && g_gui->IsLockedControlsTime())) return;

    // Cleared first, so that releasing the mode modifier ends the mode edit that the weapons see.
    s_tweak_mode_ix = -1;
    const Edit edit = ChooseEdit(*weapon);
    const bool edits_mode = edit.mode_edit && edit.has_mode;
    if (edits_mode) {
        weapon->PlayTweakAnimation(m_mode);
        s_tweak_mode_ix = m_mode;
    }

    VECTOR3 move = KeyMove(dt);
    // Forward/back turn about x, left/right about y, up/down about z.
    if (edit.rotation_edit) move = VECTOR3(move.z, -move.x, move.y);
    VECTOR3 vector(0.0f, 0.0f, 0.0f);
    // An item offset the weapon lacks is not edited.
    const bool has_vector = weapon->GetTweakVector(edit.which, edit.index, vector);
    if (has_vector) {
        vector += move;
        weapon->SetTweakVector(edit.which, edit.index, vector);
    }

    const float fov = Zoom(*weapon, dt);

    // Fetched before ModeNext can advance m_mode, so the text names the mode whose values were
    // just edited.
    const char* mode_name = edits_mode ? weapon->GetTweakModeName(m_mode) : nullptr;
    // The increment runs only when the action is on, as && stops early. With three offsets the
    // selection goes 0, 1, 2, 0; with none it returns to 0.
    if (Pressed("ItemNext") && ++m_item_offset >= weapon->GetTweakItemOffsetCount()) m_item_offset = 0;
    if (Pressed("ModeNext") && ++m_mode >= weapon->GetTweakModeCount()) m_mode = 0;

    DebugTexts::Add("%s", " ");
    const char* name = edit.aiming ? "Aim" : edit.mode_edit ? (mode_name ? mode_name : "") : "Weapon";
    if (has_vector)
        DebugTexts::Add("%s %s Offset: X = %.3f  Y = %.3f  Z = %.3f", name, edit.rotation_edit ? "ROT" : "",
                        double(vector.x), double(vector.y), double(vector.z));
    DebugTexts::Add("Weapon FOV: %.3f", double(fov));
    if (const char* item = weapon->GetTweakItemName(m_item_offset)) DebugTexts::Add("                  Item name: %s", item);
}

float csControllerWeaponTweak::Zoom(WeaponTweakSurface& weapon, float dt)
{
    // The surface reads in radians but writes in degrees, so the conversion happens once, here.
    // The clamped value is written even when no zoom key is held.
    float degrees = weapon.GetTweakModelFov() * kRadiansToDegrees;
    if (Pressed("WeaponZoomIn")) degrees -= dt * kZoomRate;
    if (Pressed("WeaponZoomOut")) degrees += dt * kZoomRate;
    degrees = std::clamp(degrees, kMinFovDegrees, kMaxFovDegrees);
    weapon.SetTweakModelFovDegrees(degrees);
    return degrees;
}
