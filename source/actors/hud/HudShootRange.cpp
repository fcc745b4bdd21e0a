// ActorHud: the effective-shoot-range readout under the aim. While the player aims at a locked
// target it reads the distance and the points a shot from there is worth; a female target gets a
// marker over her instead (she is not to be shot), and a target without a readout shows the aim
// hint.
#include <strings.h>

#include <cmath>
#include <cstdio>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/ActorSkin.h"
#include "actors/ActorWeaponLink.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudElements.h"
#include "actors/hud/HudText.h"
#include "foundation/math/Transform.h"
#include "gui/GuiArea.h"
#include "gui/GuiText.h"
#include "scene/Camera.h"
#include "world/World.h"


namespace {

constexpr uint32_t kAimHintText = 130095;
// The marker sits this far above the target's lock-aim point, and no lower than this on screen.
constexpr float kMarkerRaise = 0.4f;
constexpr float kMarkerTopY = 0.5f;
// Points by distance: full below the near range, the least beyond the far one, linear between.
constexpr float kNearRange = 15.0f;
constexpr float kFarRange = 40.0f;
constexpr float kNearPoints = 150.0f;
constexpr float kFarPoints = 10.0f;

float PointsAt(float distance)
{
    if (distance > kFarRange) return kFarPoints;
    if (distance < kNearRange) return kNearPoints;
    return (1.0f - (distance - kNearRange) / (kFarRange - kNearRange)) * (kNearPoints - kFarPoints) + kFarPoints;
}

bool IsFemale(BaseActor& actor)
{
    const ActorSkin* skin = actor.GetActorSkin();
    const char* gender = skin ? skin->GetCustomParamString("gender") : nullptr;
    return gender && strcasecmp(gender, "female") == 0;
}

void SetReadoutText(GuiText* text, const char* value)
{
    if (text) text->SetTextASCII(value, true);
}

}  // namespace

const BaseObject* ActorHud::GetLastLockedActor()
{
    return s_last_locked_actor && tvk::ScriptHandleRegistry::IsAlive(s_last_locked_handle) ? s_last_locked_actor
                                                                                            : nullptr;
}

void ActorHud::ESR_AdvanceTime()
{
    MessageElements& m = m_messages;
    if (!BaseObject::GetWorld() || !IsOwnerLocalPlayer()) return;
    ActorController* controller = m_owner->GetControllerActor();

    BaseActor* locked = nullptr;
    if (controller && tvk::ActorWeaponLink::Get().IsAiming(controller->GetWeapon()))
        locked = dynamic_cast<BaseActor*>(controller->GetLockedActor());
    if (locked && locked->IsDead()) locked = nullptr;

    // The last target is held by its liveness handle: one deleted since counts as none.
    const BaseObject* last = GetLastLockedActor();
    const bool changed = !locked || last != locked || !(s_last_locked_handle == locked->GetScriptHandle());

    bool female = false, shown = false;
    if (locked && IsFemale(*locked)) {
        female = true;
        const auto* actor = dynamic_cast<Actor*>(m_owner);
        Camera* camera = actor ? actor->GetCamera() : nullptr;
        if (camera) {
            VECTOR3 projected;
            float w = 0.0f;
            mtTransform4(camera->GetViewProjMatrix(), locked->GetLockAimPos() + VECTOR3(0.0f, kMarkerRaise, 0.0f),
                         projected, w);
            if (w > 0.0f) {
                const float x = projected.x / w;
                const float y = std::fmin(projected.y / w, kMarkerTopY);
                tvk::hud::Place(m.esr, x * 0.5f, -y * 0.5f);
            }
        }
    } else if (locked && controller->IsLockedActorInfoVisible()) {
        VECTOR3 from(0.0f, 0.0f, 0.0f);
        controller->GetPosition(from);
        const float distance = mtDistance(from, locked->GetPosition());
        char text[64];
        std::snprintf(text, sizeof text, "%d yd. (%d pts)", tvk::hud::ClampToInt(std::ceil(distance)),
                      tvk::hud::ClampToInt(PointsAt(distance)));
        SetReadoutText(m.esr_text[1], text);
        SetReadoutText(m.esr_text[0], "");
        SetReadoutText(m.esr_text[3], "");
        SetReadoutText(m.esr_text[2], "");
        tvk::hud::Show(m.use_text, false, false);
        shown = true;
    } else if (locked) {
        AimInfo_SetTextID(kAimHintText, changed);
    }

    s_last_locked_actor = locked;
    s_last_locked_handle = locked ? locked->GetScriptHandle() : tvk::ScriptHandle{};
    tvk::hud::Show(m.esr, female, true);
    tvk::hud::Show(m.esr_info, locked && shown, true);
}
