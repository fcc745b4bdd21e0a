// ArmedFixture: the controller fixture's descriptor with the weapon actions' clips added
// ("anims/ctl/armed.def"), human actors (`Actor`) driven by it, and doubles of what sits above the
// controllers: a weapon and the inventory that hands it out, the players' statistics, and bots.
//
// The added clips: a delta "shoot" gesture for standing, walking and running upright or crouched
// (half a second); "reload" with "no_special_reload" and with the weapon category "rifle_m";
// "grenade" and "combat_short" (a second long); all standing upright.
#pragma once

#include <string>
#include <vector>

#include "actors/ActorAiHost.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "anim/AnimActorSeam.h"
#include "core/ControllerLinks.h"
#include "controllers/ControllerBotLink.h"
#include "controllers/ControllerFixture.h"
#include "controllers/ControllerWeapon.h"

namespace tvk::test {

// A weapon that records what the controller asks of it.
class WeaponDouble : public ControllerWeapon {
public:
    int32_t Shoot(float accuracy, bool barrel1, bool ignoreEmpty, CollidableObject* target, int32_t part, VECTOR3*,
                  VECTOR3*) override
    {
        calls.push_back("Shoot " + std::to_string(accuracy) + " " + std::to_string(barrel1) + " " +
                        std::to_string(ignoreEmpty) + " " + std::to_string(target != nullptr) + " " + std::to_string(part));
        return shot_result;
    }
    bool Reload(bool flag) override
    {
        calls.push_back(flag ? "Reload 1" : "Reload 0");
        return true;
    }
    void FillMagazine() override { calls.push_back("Fill"); }
    int32_t GetRemainingBullets(int32_t) override { return bullets; }
    uint32_t GetItemType() override { return item_type; }
    const char* GetTextName() override { return text_name.empty() ? nullptr : text_name.c_str(); }
    bool GetSpecialAttachment(int32_t attachment) override { return attachment == special_attachment; }
    BaseObject* GetObject() override { return nullptr; }

    std::vector<std::string> calls;
    int32_t shot_result = 1;
    int32_t bullets = 0;
    uint32_t item_type = 49;
    std::string text_name = "pistol_x";
    int32_t special_attachment = 0;
};

// Hands every actor the one weapon while it is installed.
class InventoryDouble : public ControllerInventoryLink {
public:
    InventoryDouble() { Install(this); }
    ~InventoryDouble() override { Install(nullptr); }
    InventoryDouble(const InventoryDouble&) = delete;
    InventoryDouble& operator=(const InventoryDouble&) = delete;
    ControllerWeapon* GetWeapon(Actor&) override { return &weapon; }
    MeshFile* GetCloseCombatMesh(Actor&) override { return close_combat_mesh; }

    WeaponDouble weapon;
    MeshFile* close_combat_mesh = nullptr;
};

// Players' statistics: one line a call ("player stat value item name").
class StatsHost : public ActorGameHost {
public:
    StatsHost() { Install(this); }
    ~StatsHost() override { Install(nullptr); }
    StatsHost(const StatsHost&) = delete;
    StatsHost& operator=(const StatsHost&) = delete;
    bool HasPlayerData() override { return true; }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void* weapon) override
    {
        std::string line = std::to_string(player) + " " + std::to_string(stat) + " " + std::to_string(value);
        if (const auto* record = static_cast<const WeaponStatInfo*>(weapon))
            line += " " + std::to_string(record->item_type) + " " + (record->name ? record->name : "-") + " " +
                    std::to_string(record->aiming) + std::to_string(record->special_attachment) +
                    std::to_string(record->ballistic);
        stats.push_back(line);
        return true;
    }
    std::vector<std::string> stats;
};

// Every actor with a bot index has a bot, enabled or not as the test says.
class BotsDouble : public ActorAiHost, public ControllerBotLink {
public:
    BotsDouble()
    {
        ActorAiHost::Install(this);
        ControllerBotLink::Install(this);
    }
    ~BotsDouble() override
    {
        ActorAiHost::Install(nullptr);
        ControllerBotLink::Install(nullptr);
    }
    BotsDouble(const BotsDouble&) = delete;
    BotsDouble& operator=(const BotsDouble&) = delete;
    // The bot is never looked into: its address only tells that there is one.
    AIBot* GetBot(int32_t) override { return reinterpret_cast<AIBot*>(&enabled); }
    bool IsBotEnabled(AIBot&) override { return enabled; }

    bool enabled = true;
};

inline std::string ArmedDescriptorText()
{
    std::string text = SoldierDescriptorText();
    const std::string added =
        "file = anims/ctl/shoot.ani\ncategories = shoot, upright|crouch, stand|walk|run\ndelta_anim = true\n"
        "file = anims/ctl/reload.ani\ncategories = reload, no_special_reload, stand, upright, noaim|aim, noinjury\n"
        "file = anims/ctl/reload_rifle.ani\ncategories = reload, rifle_m, stand, upright, noaim|aim, noinjury\n"
        "file = anims/ctl/grenade.ani\ncategories = grenade, stand, upright, noaim|aim, noinjury\n"
        "file = anims/ctl/combat_short.ani\ncategories = combat_short, stand, upright, noaim|aim, noinjury\n";
    text.insert(text.find("}\n"), added);
    return text;
}

class ArmedFixture : public ControllerFixture {
public:
    ArmedFixture()
    {
        for (const char* clip : {"reload", "reload_rifle", "grenade"})
            anim.WriteClip(std::string("anims/ctl/") + clip + ".ani", fixture_detail::TinyClip(2));
        // A second long: the blow's mesh shows in a window of it.
        anim.WriteClip("anims/ctl/combat_short.ani", fixture_detail::TinyClip(31));
        anim.WriteClip("anims/ctl/shoot.ani", fixture_detail::TinyClip(16));
        anim.WriteText("anims/ctl/armed.def", ArmedDescriptorText());
        descriptor = anim.managers.descriptors->create("anims/ctl/armed.def");
        descriptor->LoadAllAnimations();
        anim.settle();
        // The game core's links answer the mixers' aim and look frame from the controller; the
        // fixture's factory stays.
        m_seam_before = AnimActorSeam::Installed();
        InstallControllerLinks();
        ActorController::SetFactory(&fixture_detail::MakeWalkingController);
    }
    ~ArmedFixture() { AnimActorSeam::Install(m_seam_before); }
    ArmedFixture(const ArmedFixture&) = delete;
    ArmedFixture& operator=(const ArmedFixture&) = delete;

    // A human actor of the kind (a local player kind makes it the world's player), equipped as the
    // controller fixture equips its actors; its mixer takes the aim and look limits about it.
    Actor* AddHuman(uint32_t id, int32_t kind = INPUT_AI)
    {
        Actor* actor = AddActor(id, kind);
        actor->GetAnimationMixer()->SetOwner(actor);
        if (kind >= ControllableObject::kFirstLocalPlayer && kind <= ControllableObject::kLastLocalPlayer)
            scene.world.AddPlayer(actor);
        return actor;
    }
    // One frame of the actor's mixer and controller (the actor's transform follows the controller).
    static void Frame(BaseActor& actor, float dt = 1.0f / 30.0f)
    {
        actor.GetAnimationMixer()->AdvanceTime(dt);
        actor.GetControllerActor()->AdvanceTime(dt);
        actor.GetControllerActor()->AfterAdvanceTime();
        actor.GetAnimationMixer()->AfterAdvanceTime();
    }
    static WalkingController& Of(BaseActor& actor) { return *static_cast<WalkingController*>(actor.GetControllerActor()); }

private:
    AnimActorSeam* m_seam_before = nullptr;
};

}  // namespace tvk::test
