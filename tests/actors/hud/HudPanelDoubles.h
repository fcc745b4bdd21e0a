// HudPanelDoubles: what the HUD's message and vision panels read from above, as doubles: a player
// controller (locked target, readout flag, input velocity, screen aim, the HUD's sounds), a weapons
// link whose weapon is aimed, and a title that lists objectives and hunter-sense points.
#pragma once

#include <vector>

#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorWeaponLink.h"
#include "actors/hud/HudFixture.h"

namespace tvk::test {

class HudController : public ActorController {
public:
    csBaseController* GetBaseController() override { return nullptr; }
    void PlayHudSound(uint32_t index) override { sounds.push_back(index); }
    bool IsLockedActorInfoVisible() override { return info_visible; }
    BaseObject* GetLockedActor() override { return locked; }
    BaseObject* GetWeapon() override { return weapon; }
    bool GetPosition(VECTOR3& out) override
    {
        out = position;
        return true;
    }
    VECTOR3 GetHudInputVelocity() override { return velocity; }
    bool GetHudScreenAim(VECTOR2& axis_out, VECTOR2& aim_out) override
    {
        axis_out = axis;
        aim_out = aim;
        return true;
    }

    std::vector<uint32_t> sounds;
    bool info_visible = false;
    BaseObject* locked = nullptr;
    BaseObject* weapon = nullptr;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 velocity{0.0f, 0.0f, 0.0f};
    VECTOR2 axis{0.0f, 0.0f};
    VECTOR2 aim{0.0f, 0.0f};
};

// The HUD fixture's title with objectives and hunter-sense points of its own.
class PanelTitle : public HudTitle {
public:
    int32_t GetHudObjectives(HudObjective* out, int32_t max) override
    {
        for (int32_t k = 0; k < max && k < int32_t(objectives.size()); ++k) out[k] = objectives[size_t(k)];
        return int32_t(objectives.size());
    }
    void ClearObjectiveFlags() override { ++flag_clears; }
    void SendChat(const char* text, bool team) override { chat.push_back(std::string(team ? "team:" : "all:") + text); }
    bool VisitHunterSenseObjects(bool fake, HunterSenseVisitor& visitor) override
    {
        for (const VECTOR3& point : fake ? fake_points : real_points)
            if (!visitor.Visit(point, uintptr_t(&point))) break;
        return true;
    }

    std::vector<HudObjective> objectives;
    int flag_clears = 0;
    std::vector<std::string> chat;
    std::vector<VECTOR3> real_points, fake_points;
};

// Every weapon is aimed.
class AimedWeapons : public HudWeapons {
public:
    bool IsAiming(BaseObject* weapon) override { return weapon != nullptr; }
};

}  // namespace tvk::test
