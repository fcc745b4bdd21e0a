// The idle's question to the world: whether an actor hostile to the weapon's owner stands in the box
// around him (5 m along each horizontal axis, from 0.5 m below to 2 m above his position), asked
// of the world's clipper. Friendly and neutral actors, and the owner himself, do not count.
#include <gtest/gtest.h>

#include "actors/Actor.h"
#include "actors/ActorTestWorld.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

class QueryingWeapon : public wsWeapon {
public:
    using wsWeapon::IsHostileActorNear;
};

constexpr VECTOR3 kOwnerAt(10.0f, 1.0f, -20.0f);
// The others' boxes are this small around their position.
constexpr float kHalfSize = 0.05f;

// An actor of the team at the position, filed in the world's clipper with a small box.
Actor* Stand(World& world, uint32_t id, uint32_t team, const VECTOR3& at)
{
    auto* actor = new Actor();
    actor->SetID(id);
    actor->SetTeamID(team);
    actor->SetPosition(at);
    world.AddObjectToWorld(actor, true);
    actor->SetBoundingVolume(BOUNDING_VOLUME(at - VECTOR3(kHalfSize), at + VECTOR3(kHalfSize)));
    actor->AssignObjectToCells(true);
    return actor;
}

TEST(WeaponIdleQuery, OnlyAHostileActorInTheBoxAroundTheOwnerCounts)
{
    struct Case {
        const char* what;
        VECTOR3 offset;
        uint32_t team;
        bool hostile;
    };
    const Case cases[] = {
        {"an enemy beside him", VECTOR3(1.0f, 0.0f, 1.0f), TEAM_ENEMY_FORCE, true},
        {"an enemy just inside along x", VECTOR3(4.9f, 0.0f, 0.0f), TEAM_ENEMY_FORCE, true},
        {"an enemy just inside along -z", VECTOR3(0.0f, 0.0f, -4.9f), TEAM_ENEMY_FORCE, true},
        {"an enemy past 5 m along x", VECTOR3(5.2f, 0.0f, 0.0f), TEAM_ENEMY_FORCE, false},
        {"an enemy past 5 m along -z", VECTOR3(0.0f, 0.0f, -5.2f), TEAM_ENEMY_FORCE, false},
        {"an enemy 1.9 m above", VECTOR3(0.0f, 1.9f, 0.0f), TEAM_ENEMY_FORCE, true},
        {"an enemy 2.2 m above", VECTOR3(0.0f, 2.2f, 0.0f), TEAM_ENEMY_FORCE, false},
        {"an enemy 0.4 m below", VECTOR3(0.0f, -0.4f, 0.0f), TEAM_ENEMY_FORCE, true},
        {"an enemy 0.7 m below", VECTOR3(0.0f, -0.7f, 0.0f), TEAM_ENEMY_FORCE, false},
        {"the second enemy side", VECTOR3(1.0f, 0.0f, 1.0f), TEAM_ENEMY_FORCE_2, true},
        {"a friend", VECTOR3(1.0f, 0.0f, 1.0f), TEAM_PLAYER_FORCE, false},
        {"a neutral", VECTOR3(1.0f, 0.0f, 1.0f), TEAM_NEUTRAL, false},
        {"a neutral enemy", VECTOR3(1.0f, 0.0f, 1.0f), TEAM_NEUTRAL_ENEMY, false},
    };
    for (const Case& c : cases) {
        ActorTestWorld actors;
        Actor* owner = Stand(actors.world, 1, TEAM_PLAYER_FORCE, kOwnerAt);
        QueryingWeapon weapon;
        weapon.SetOwner(owner);
        EXPECT_FALSE(weapon.IsHostileActorNear()) << c.what << ": the owner alone";
        Stand(actors.world, 2, c.team, kOwnerAt + c.offset);
        EXPECT_EQ(weapon.IsHostileActorNear(), c.hostile) << c.what;
        weapon.SetOwner(nullptr);
    }
}

TEST(WeaponIdleQuery, AHostileActorNearKeepsTheIdleShortAfterTheLongOnesCountdown)
{
    ActorTestWorld actors;
    Actor* owner = Stand(actors.world, 1, TEAM_PLAYER_FORCE, kOwnerAt);
    QueryingWeapon weapon;
    weapon.SetOwner(owner);
    // The countdown of short idles before a long one runs out first.
    for (int idles = 0; weapon.GetIdleLongCountdown() > 0 && idles < 10; ++idles) {
        EXPECT_STREQ(weapon.ChooseIdleName(false), "idle_short");
        weapon.IdleWeapon(20.0f, false);  // the timer runs out
        weapon.IdleWeapon(0.0f, false);   // the idle plays
    }
    Actor* enemy = Stand(actors.world, 2, TEAM_ENEMY_FORCE, kOwnerAt + VECTOR3(2.0f, 0.0f, 0.0f));
    EXPECT_STREQ(weapon.ChooseIdleName(false), "idle_short") << "an enemy is near";
    enemy->SetTeamID(TEAM_PLAYER_FORCE);
    EXPECT_STREQ(weapon.ChooseIdleName(false), "idle") << "he became a friend";
    weapon.SetOwner(nullptr);
}

}  // namespace
}  // namespace tvk::test
