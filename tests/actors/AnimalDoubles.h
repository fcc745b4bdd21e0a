// AnimalDoubles: an animal that records the script events it is sent, and a host double that
// records what animals tell the title (scores, dropped items) and answers for bullets and weapons.
// Shared by the tests, the save-state seeds and the fuzz targets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "actors/Animal.h"
#include "actors/AnimalHost.h"

namespace tvk::test {

// An animal that records the script events it is sent.
class ProbedAnimal : public Animal {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event ? event : "");
        return Animal::OnEvent(event, sender);
    }
    std::vector<std::string> events;
};

// Records scores and dropped items; answers bullets' ids and the shooter's weapon.
class AnimalHostDouble : public AnimalHost {
public:
    AnimalHostDouble() { Install(this); }
    ~AnimalHostDouble() override { Install(nullptr); }
    void* CreateItemTemplate(const char* name) override
    {
        return known_items.count(name) ? &known_items[name] : nullptr;
    }
    bool SpawnItem(Animal&, void* item, const VECTOR3& position, const QUAT&) override
    {
        spawned.push_back({item, position});
        return true;
    }
    void ScoreEvent(int32_t kind, float value) override { scores.push_back({kind, value}); }
    int32_t GetBulletId(BaseObject* bullet) override { return bullet_ids.count(bullet) ? bullet_ids[bullet] : -1; }
    const char* GetActiveWeaponName(BaseObject*) override { return weapon.empty() ? nullptr : weapon.c_str(); }
    bool IsActiveWeaponScoped(BaseObject*) override { return scoped; }
    bool IsScopeAiming(BaseObject*) override { return scoped; }

    struct Spawn {
        void* item;
        VECTOR3 position;
    };
    struct Score {
        int32_t kind;
        float value;
    };
    std::map<std::string, int> known_items;
    std::vector<Spawn> spawned;
    std::vector<Score> scores;
    std::map<BaseObject*, int32_t> bullet_ids;
    std::string weapon;
    bool scoped = false;
};

}  // namespace tvk::test
