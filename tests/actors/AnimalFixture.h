// AnimalFixture: animals in a test world with the host double (AnimalDoubles.h), a bullet link
// naming a bullet's shooter and category, a statistics host, and a player actor to shoot with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/ActorHitsFixture.h"
#include "actors/ActorTestWorld.h"
#include "actors/Animal.h"
#include "actors/AnimalDoubles.h"
#include "actors/AnimalHost.h"
#include "support/AnimFixture.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "script/GameParams.h"

namespace tvk::test {

// Keeps the players' statistics the kills add.
class StatsHost : public ActorGameHost {
public:
    StatsHost() { Install(this); }
    ~StatsHost() override { Install(nullptr); }
    bool HasPlayerData() override { return true; }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void*) override
    {
        stats.push_back({player, stat, value});
        return true;
    }
    bool IsShootingGallery() override { return gallery; }
    int Count(int32_t stat) const
    {
        int n = 0;
        for (const Stat& s : stats) n += s.stat == stat;
        return n;
    }
    struct Stat {
        int32_t player;
        int32_t stat;
        int32_t value;
    };
    std::vector<Stat> stats;
    bool gallery = false;
};

class AnimalFixture : public ::testing::Test {
protected:
    // Players' shots on animals keep their damage in these tests.
    AnimalFixture()
    {
        for (int i = 0; i < GameParams::DIFFICULTY_COUNT; ++i) {
            m_bot_multipliers[i] = GameParams::DAMAGE_BASE_MULTIPLIER__BOT[i];
            GameParams::DAMAGE_BASE_MULTIPLIER__BOT[i] = 1.0f;
        }
    }
    ~AnimalFixture() override
    {
        for (int i = 0; i < GameParams::DIFFICULTY_COUNT; ++i) GameParams::DAMAGE_BASE_MULTIPLIER__BOT[i] = m_bot_multipliers[i];
        Animal::ResetAnimalStatics();
    }

    // A visible animal of the team in the world (which owns it), not initialised.
    ProbedAnimal* AddAnimal(uint32_t id, uint32_t team = TEAM_NEUTRAL_ENEMY, const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        auto* animal = new ProbedAnimal();
        animal->SetID(id);
        animal->setInputType(INPUT_AI);
        animal->SetTeamID(team);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        animal->SetBaseMatrix(place);
        animal->SetCurrentMatrix(place);
        fixture.world.AddObjectToWorld(animal, true);
        animal->SetHidden(false);
        return animal;
    }
    // The world's local player (team PlayerForce), an actor at the position.
    TestActor* AddPlayerAt(uint32_t id, const VECTOR3& at)
    {
        TestActor* player = fixture.AddPlayer(id);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        player->SetCurrentMatrix(place);
        return player;
    }
    // A bullet fired by the shooter, with its id.
    TypedSource* Bullet(BaseObject* shooter, int32_t id, const char* category = "Rifle")
    {
        bullets.push_back(std::make_unique<TypedSource>(OT_BULLET));
        TypedSource* bullet = bullets.back().get();
        link.bullet = bullet;
        link.owner = shooter;
        link.category = category;
        host.bullet_ids[bullet] = id;
        return bullet;
    }
    // A hit of the damage from the source, along the direction.
    static void FillHit(DamageInfo& hit, BaseObject* source, float damage, const VECTOR3& direction = VECTOR3(0.0f, 0.0f, 1.0f))
    {
        hit.SetSource(source);
        hit.SetDamage(damage);
        hit.SetDirection(direction);
        hit.SetImpulse(1.0f);
    }

    // A mixer over the test figure ("root", "spine", "head", "arm_l", "arm_r") for the animal.
    void GiveBody(Animal& animal)
    {
        auto* mixer = new asActorAnimationMixer();
        mixer->SetOwner(&animal);
        animal.SetAnimationMixer(mixer);
        mixer->SetMeshContainer(figures.Figure());
    }

    // The figures outlive the world's animals that use them.
    AnimFixture figures;
    ActorTestWorld fixture;
    AnimalHostDouble host;
    BulletLink link;
    std::vector<std::unique_ptr<TypedSource>> bullets;

private:
    float m_bot_multipliers[GameParams::DIFFICULTY_COUNT] = {};
};

}  // namespace tvk::test
