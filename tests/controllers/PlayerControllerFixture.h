// PlayerControllerFixture: a local player (control kind 3) in the controller tests' world, driven
// by a player controller whose actions come from the test: `held` actions read as held, `pressed`
// ones also went down in the frame's poll (they are released after each advance), `axes` give the
// look axes their values.
//
// The player's descriptor has the standing (2) and crouched (3) stages with a rifle grip, walking
// and running in all eight directions, "sprint" (running forward) and "jump" clips. The actor has
// properties with 8 units of stamina. Stance events the controller sends to the inventory are
// recorded in `events`.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actors/ActorProperties.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerFixture.h"
#include "controllers/ControllerWeapon.h"

namespace tvk::test {

// Action names that count their changes in their player's counter: the stand-in answers the
// frame's queries by id from a table it makes again only after one of its sets changed.
class ActionNames {
public:
    explicit ActionNames(uint64_t& changes) : m_changes(changes) {}
    ActionNames& operator=(std::initializer_list<std::string> names)
    {
        m_names = names;
        ++m_changes;
        return *this;
    }
    void insert(std::string name)
    {
        m_names.insert(std::move(name));
        ++m_changes;
    }
    void clear()
    {
        if (m_names.empty()) return;
        m_names.clear();
        ++m_changes;
    }
    size_t count(std::string_view name) const { return m_names.count(name); }

private:
    std::set<std::string, std::less<>> m_names;
    uint64_t& m_changes;
};

// Axis actions and the values they read (counts x 1000), held until changed.
class ActionAxes {
public:
    explicit ActionAxes(uint64_t& changes) : m_changes(changes) {}
    float& operator[](const std::string& name)
    {
        ++m_changes;
        return m_values[name];
    }
    void clear()
    {
        if (m_values.empty()) return;
        m_values.clear();
        ++m_changes;
    }
    const float* find(std::string_view name) const
    {
        const auto value = m_values.find(name);
        return value == m_values.end() ? nullptr : &value->second;
    }

private:
    std::map<std::string, float, std::less<>> m_values;
    uint64_t& m_changes;
};

class ScriptedPlayer : public csControllerActorPlayer {
public:
    float GetActionState(const char* action, eKeyType type) override
    {
        const std::string_view name(action);
        if (const float* axis = axes.find(name)) return *axis;
        if (type == KeyButton) return pressed.count(name) ? 1.0f : 0.0f;
        return held.count(name) || pressed.count(name) ? 1.0f : 0.0f;
    }
    // The frame's actions by id, as a game's input answers them by key: from a table, made again
    // after the test changed what is held, pressed or turned.
    float GetPlayerActionState(PlayerAction action, eKeyType type) override
    {
        if (m_input_changes != m_tables_made_at) MakeTables();
        return (type == KeyButton ? m_button : m_other)[size_t(action)];
    }
    // The animal lock as a gameplay mode starts it (in a search mode), and a shot fired during it.
    void StartAnimalLock(int32_t mode)
    {
        m_animal_lock_active = true;
        m_animal_lock_mode = mode;
    }
    int32_t GetAnimalLockMode() const { return m_animal_lock_mode; }
    void ShootDuringAnimalLock() { m_shot_during_animal_lock = true; }
    float GetSmoothTurnTarget() const { return m_interpolate_yaw_target; }

private:
    // Out of line, so that the query itself stays a compare and a load.
    [[gnu::noinline]] void MakeTables()
    {
        for (int32_t i = 0; i < tvk::kPlayerActionCount; ++i) {
            const char* name = tvk::kPlayerActionNames[i];
            m_button[size_t(i)] = GetActionState(name, KeyButton);
            m_other[size_t(i)] = GetActionState(name, KeyPress);
        }
        m_tables_made_at = m_input_changes;
    }
    // Changes of the three sets below, and the count the tables were made at (all ones: never).
    uint64_t m_input_changes = 0;
    uint64_t m_tables_made_at = ~uint64_t(0);

public:
    ActionNames held{m_input_changes};
    ActionNames pressed{m_input_changes};
    ActionAxes axes{m_input_changes};

private:
    std::array<float, tvk::kPlayerActionCount> m_button{};
    std::array<float, tvk::kPlayerActionCount> m_other{};
};

class StanceEventRecorder : public ControllerInventoryLink {
public:
    void SendEvent(Actor&, const char* event) override { events.push_back(event); }
    std::vector<std::string> events;
};

class PlayerControllerFixture : public ControllerFixture {
public:
    PlayerControllerFixture()
    {
        static const char* const kDirections =
            "forward|backward|strafeleft90|straferight90|strafeleft45|straferight45|strafeleft135|straferight135";
        anim.WriteText("anims/ctl/player.def",
                       std::string("#animation\n{\n"
                                   "file = anims/ctl/idle.ani\ncategories = master, stand, standing|crouch, noaim, "
                                   "noinjury, assaultrifle\n"
                                   "file = anims/ctl/walk.ani\ncategories = master, walk|run, ") +
                           kDirections +
                           ", standing|crouch, noaim, noinjury, assaultrifle\n"
                           "file = anims/ctl/jump.ani\ncategories = jump\n"
                           "file = anims/ctl/sprint.ani\ncategories = sprint, walk|run, forward, standing, noaim, "
                           "noinjury, assaultrifle\n"
                           "}\n");
        descriptor = anim.managers.descriptors->create("anims/ctl/player.def");
        descriptor->LoadAllAnimations();
        ready = anim.settle() && ready && descriptor->GetAnimationCount() > 0;
        ActorController::SetFactory(&MakePlayer);
        ControllerInventoryLink::Install(&recorder);
    }
    ~PlayerControllerFixture() { ControllerInventoryLink::Install(nullptr); }

    // The local player at the position, facing +z, standing on the floor with full stamina.
    ScriptedPlayer& AddPlayer(const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f), uint32_t id = 1)
    {
        Actor* actor = AddActor<Actor>(id, ControllableObject::kFirstLocalPlayer, at);
        auto* properties = new ActorProperties(actor);
        properties->SetBaseSprintStamina(8.0f);
        properties->SetSprintStamina(8.0f);
        actor->SetActorProperties(properties);
        player_actor = actor;
        return Player();
    }
    ScriptedPlayer& Player() { return *static_cast<ScriptedPlayer*>(player_actor->GetControllerActor()); }
    // The local player started as the level starts him: the actor's own start (its camera, the
    // world's current one) and a fresh controller, three frames in.
    ScriptedPlayer& AddStartedPlayer()
    {
        AddPlayer();
        player_actor->Initialize();
        ScriptedPlayer& player = Player();
        player.Initialize(*player_actor);
        Step(3);
        return player;
    }
    // Advances the player's frames; the pressed actions are released after the first.
    void Step(int frames = 1, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < frames; ++i) {
            Advance(*player_actor, 1, dt);
            Player().pressed.clear();
        }
    }
    // A static box over x and z in [min, max] from height `bottom` to `top`.
    void AddBox(const VECTOR3& min, const VECTOR3& max)
    {
        const int mesh = 100 + int(boxes.size());
        const VECTOR3 size = max - min;
        if (!physics.Load(PhysicsScope::Mesh(mesh), {BoxBody("box", 0.0f, size)})) return;
        auto box = std::make_unique<PhySystem>();
        box->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(mesh)));
        const VECTOR3 base((min.x + max.x) * 0.5f, min.y, (min.z + max.z) * 0.5f);
        box->SetTransform(0, base, QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
        box->AddToWorld();
        boxes.push_back(std::move(box));
    }

    Actor* player_actor = nullptr;
    StanceEventRecorder recorder;
    std::vector<std::unique_ptr<PhySystem>> boxes;

private:
    static ActorController* MakePlayer(BaseActor&, int32_t) { return new ScriptedPlayer(); }
};

}  // namespace tvk::test
