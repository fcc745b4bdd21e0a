// PickUpFixture: a world with a local player (an actor at the origin with 100 of 100 health, an
// inventory and a player controller whose held actions come from the test) and recording doubles
// of everything a pick-up reports to: the title's rules and HUD (`ItemPickupHost`), the actors'
// game host (statistics, difficulty) and the item spawners' link.
//
// Items are laid "in the world" as a spawned pickup is (the in-world item flag, an object of the
// world) at a position; `Frame` runs one frame of the world's object pass over the given items at
// the next world time.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "controllers/ControllerActorPlayer.h"
#include "files/XMLClass.h"
#include "support/ItemFixtures.h"
#include "weapons/ItemPickupHost.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"

namespace tvk::test {

// A player controller whose interaction keys the test holds.
class KeyedPlayer : public csControllerActorPlayer {
public:
    float GetActionState(const char* action, eKeyType) override { return held.count(action) ? 1.0f : 0.0f; }
    void Hold(bool down)
    {
        if (down) held.insert("Interact");
        else held.clear();
    }
    std::set<std::string> held;
};

// An item that records the events raised on it.
template <class Item>
class EventItem : public Item {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event ? event : "");
        senders.push_back(sender);
        return Item::OnEvent(event, sender);
    }
    std::vector<std::string> events;
    std::vector<scClass*> senders;
};
using RecordingItem = EventItem<wsItem>;

class RecordingPickupHost : public ItemPickupHost {
public:
    struct Score {
        int32_t player;
        int32_t score;
        uint32_t pick_type;
    };
    bool HasRules() override { return true; }
    uint32_t GetItemPickType(wsItem*) override { return pick_type; }
    void AddTargetScore(int32_t player, int32_t score, uint32_t type, const VECTOR3&) override
    {
        scores.push_back({player, score, type});
    }
    void SetAttribute(const char* name, const char* value) override { attributes.push_back(std::string(name) + "=" + value); }
    bool HasAchievements() override { return true; }
    void CompleteAchievement(int32_t id) override { achievements.push_back(id); }
    bool HasUseInfo(Actor*) override { return use_info; }
    void UseInfoSetTextID2(Actor*, uint32_t text, uint32_t argument) override { use_texts.push_back({text, argument}); }
    void GameLogSetTextID2(ControllableObject*, uint32_t text, uint32_t argument) override
    {
        log_texts.push_back({text, argument});
    }

    uint32_t pick_type = wsItem::kPickTypeHold;
    bool use_info = false;
    std::vector<Score> scores;
    std::vector<std::string> attributes;
    std::vector<int32_t> achievements;
    std::vector<std::pair<uint32_t, uint32_t>> use_texts;
    std::vector<std::pair<uint32_t, uint32_t>> log_texts;
};

class PickUpGameHost : public ActorGameHost {
public:
    struct Stat {
        int32_t player;
        int32_t stat;
    };
    bool AddStat(const char* name, int32_t value) override
    {
        named_stats.push_back(std::string(name) + "=" + std::to_string(value));
        return true;
    }
    bool HasPlayerData() override { return true; }
    bool HasTitle() override { return true; }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t, const void*) override
    {
        level_stats.push_back({player, stat});
        return true;
    }
    int32_t GetGameDifficulty() override { return difficulty; }
    int CountLevelStat(int32_t stat) const
    {
        int n = 0;
        for (const Stat& s : level_stats) n += s.stat == stat;
        return n;
    }

    int32_t difficulty = 0;
    std::vector<std::string> named_stats;
    std::vector<Stat> level_stats;
};

class RecordingSpawnerLink : public ItemSpawnerLink {
public:
    void PickUpItemCb(BaseObject* spawner, bool release) override { callbacks.push_back({spawner, release}); }
    uint32_t GetItemPickType(BaseObject*) override { return pick_type; }
    int32_t GetExperience(BaseObject*) override { return experience; }

    uint32_t pick_type = wsItem::kPickTypeHold;
    int32_t experience = 0;
    std::vector<std::pair<BaseObject*, bool>> callbacks;
};

class PickUpFixture {
public:
    // A step that adds up exactly, so that hold times compare without rounding.
    static constexpr float kStep = 0.125f;

    PickUpFixture()
    {
        wsItem::ResetStatics();
        ItemPickupHost::Install(&host);
        ActorGameHost::Install(&game);
        ItemSpawnerLink::Install(&spawners);
        player = AddActor(1, ControllableObject::kFirstLocalPlayer);
        actors.world.AddPlayer(player);
        player->SetController(&keys);
    }
    ~PickUpFixture()
    {
        player->SetController(nullptr);
        for (auto& entry : actor_inventories) entry.first->AttachInventory(nullptr);
        actor_inventories.clear();
        ItemSpawnerLink::Install(nullptr);
        ActorGameHost::Install(nullptr);
        ItemPickupHost::Install(nullptr);
        wsItem::ResetStatics();
    }
    PickUpFixture(const PickUpFixture&) = delete;
    PickUpFixture& operator=(const PickUpFixture&) = delete;

    // An actor of the world with 100 of 100 health and an inventory.
    Actor* AddActor(uint32_t id, int32_t kind, const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        auto* actor = new Actor();
        actor->SetID(id);
        actor->setInputType(kind);
        actor->SetPosition(at);
        actors.world.AddObjectToWorld(actor, true);
        auto* properties = new ActorProperties(actor);
        properties->SetBaseHealth(100.0f);
        properties->SetHealth(100.0f);
        actor->SetActorProperties(properties);
        auto inventory = std::make_unique<wsInventory>();
        inventory->SetOwner(actor);
        actor->AttachInventory(inventory.get());
        actor_inventories.emplace_back(actor, std::move(inventory));
        return actor;
    }

    // The item lying in the world at the position (the world owns it until someone takes it).
    template <class Item>
    Item* Lay(Item* item, const VECTOR3& at = VECTOR3(0.5f, 0.0f, 0.0f))
    {
        item->Initialize();
        item->SetPosition(at);
        item->SetIsItem(true);
        actors.world.AddObjectToWorld(item, true);
        return item;
    }

    // Applies the keys of an item file's root with the attributes.
    static void Parse(wsItem* item, const std::string& root, const std::string& attributes)
    {
        XMLClass document;
        if (document.Read(ItemXml(root, attributes).c_str(), 0) == 0) item->ParseXMLElement(&document);
    }

    // One frame of the object pass: every item advances, then every item's after-advance.
    void Frame(std::initializer_list<wsItem*> items)
    {
        time += kStep;
        actors.world.SetTimeValue(time);
        for (wsItem* item : items)
            if (item->IsItem()) item->AdvanceTime(kStep);
        for (wsItem* item : items) item->AfterAdvanceTime();
    }

    bool Holds(Actor* actor, wsItem* item) const
    {
        const wsInventory* inventory = actor->GetInventory();
        return inventory && item->GetItemInventory() == inventory && item->GetOwnerActor() == actor;
    }

    ActorTestWorld actors;
    RecordingPickupHost host;
    PickUpGameHost game;
    RecordingSpawnerLink spawners;
    KeyedPlayer keys;
    std::vector<std::pair<Actor*, std::unique_ptr<wsInventory>>> actor_inventories;
    Actor* player = nullptr;
    float time = 0.0f;
};

}  // namespace tvk::test
