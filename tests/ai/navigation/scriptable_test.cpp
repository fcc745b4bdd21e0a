// Scriptable AI objects: the primary target and its save, and a zone's attached bots (those of the
// bound AI inside it, hostile to a team) and its calming of them.
#include <gtest/gtest.h>

#include <vector>

#include "actors/Actor.h"
#include "ai/navigation/AIScriptable.h"
#include "ai/navigation/PathFunctionsBots.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "scene/Mesh.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Checks which objects a scriptable AI object accepts as its primary target, how that target is
// saved, and which bots a zone regards as attached. ZoneBots plays the AI a zone is bound to,
// answering the zone's queries from a plain vector and recording the alerts the zone hands out.
// ScriptableWorld supplies a world in which saved target ids can be resolved to objects. Binding
// through InitializeFromAI has to come before a zone can find bots, and it clears the primary
// target, so a target is set after binding if it is to last.
class ZoneBots : public NavigationBots {
public:
    // The defaults describe a living, enabled enemy, so a row in a test names only what sets its
    // bot apart. The alert starts at 100 so that calming a bot to 0 shows.
    struct Bot {
        VECTOR3 position;
        uint32_t team = TEAM_ENEMY_FORCE;
        bool dead_or_hidden = false;
        bool enabled = true;
        float alert = 100.0f;
    };
    int32_t GetBotCount() const override { return int32_t(bots.size()); }
    VECTOR3 GetBotPosition(int32_t bot) const override { return bots[size_t(bot)].position; }
    bool IsBotDeadOrHidden(int32_t bot) const override { return bots[size_t(bot)].dead_or_hidden; }
    bool IsBotEnabled(int32_t bot) const override { return bots[size_t(bot)].enabled; }
    uint32_t GetBotTeam(int32_t bot) const override { return bots[size_t(bot)].team; }
    int32_t GetBotBehaviourType(int32_t) const override { return 0; }
    void SetBotAlert(int32_t bot, float alert) override { bots[size_t(bot)].alert = alert; }

    std::vector<Bot> bots;
};

struct ScriptableWorld {
    template <class T>
    T* Add(uint32_t id, uint32_t type)
    {
        auto* object = new T();
        object->SetID(id);
        object->SetType(type);
        world.AddObjectToWorld(object, true);
        return object;
    }

    // Declared before the world so that it is built first and destroyed last.
    ObjectStatics statics;
    World world{true};
};

TEST(AIScriptable, OnlyGroupsAndCharactersBecomePrimaryTargets)
{
    ScriptableWorld w;
    AIZone* holder = w.Add<AIZone>(1, OT_AI_ZONE);
    Mesh* mesh = w.Add<Mesh>(2, OT_MESH);
    AIZone* zone = w.Add<AIZone>(3, OT_AI_ZONE);
    Actor* actor = w.Add<Actor>(4, OT_ACTOR);
    AIPlayerZone* player_zone = w.Add<AIPlayerZone>(5, OT_AI_PLAYER_ZONE);
    // A plain TransformObject is enough here: the type id it is given makes it a spawner for the
    // target check.
    TransformObject* spawner = w.Add<TransformObject>(6, OT_AI_SPAWNER);

    holder->SetPrimaryTarget(zone);
    EXPECT_EQ(holder->GetPrimaryTarget(), zone);
    holder->SetPrimaryTarget(mesh);
    EXPECT_EQ(holder->GetPrimaryTarget(), zone) << "a mesh leaves the target in place";
    // A refused object leaves the earlier target in place. Only null, further down, clears it.
    holder->SetPrimaryTarget(player_zone);
    EXPECT_EQ(holder->GetPrimaryTarget(), zone) << "a player zone is not a group";
    holder->SetPrimaryTarget(actor);
    EXPECT_EQ(holder->GetPrimaryTarget(), actor);
    holder->SetPrimaryTarget(spawner);
    EXPECT_EQ(holder->GetPrimaryTarget(), spawner);
    holder->SetPrimaryTarget(nullptr);
    EXPECT_EQ(holder->GetPrimaryTarget(), nullptr);

    // The target was just cleared, so it is set again; otherwise the null after binding would
    // prove nothing.
    holder->SetPrimaryTarget(zone);
    ZoneBots bots;
    holder->InitializeFromAI(&bots);
    EXPECT_EQ(holder->GetAIOwner(), &bots);
    EXPECT_EQ(holder->GetPrimaryTarget(), nullptr) << "binding clears the target";
}

TEST(AIScriptable, TheTargetSurvivesASaveAndAWrongKindLoadsAsNone)
{
    ScriptableWorld w;
    AIZone* zone = w.Add<AIZone>(1, OT_AI_ZONE);
    Actor* actor = w.Add<Actor>(2, OT_ACTOR);
    w.Add<Mesh>(3, OT_MESH);
    zone->SetPrimaryTarget(actor);
    zone->SetAlert(20.0f);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return zone->SaveState(s); }, &saved);
    ASSERT_TRUE(saved);

    // The new zone joins the same world, where id 2 still names the actor, so the saved id can be
    // turned back into a pointer.
    AIZone& loaded = *w.Add<AIZone>(9, OT_AI_ZONE);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetPrimaryTarget(), actor);
    EXPECT_EQ(loaded.GetAlert(), 20.0f);
    const SavedPart again = SavePart([&](scStream& s) { return loaded.SaveState(s); });
    // Saving the loaded zone again must give identical bytes and flags, which also catches a value
    // the getters above do not show.
    EXPECT_EQ(again.data, part.data);
    EXPECT_EQ(again.flags, part.flags);

    // Every shorter length, from no bytes to one byte missing, must fail the load. A fresh zone
    // each time keeps one failure from affecting the next.
    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + ptrdiff_t(size));
        AIZone victim;
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& s) { return victim.LoadState(s); })) << size;
    }

    // The same record naming the mesh: the id resolves, but not to a primary target.
    const SavedPart mesh_part = SavePart([&](scStream& s) {
        // The qualified call writes only the base record. The zone's own part follows by hand in
        // the order LoadState reads it: a flag, the target's id, then the alert.
        if (!zone->TransformObject::SaveState(s)) return false;
        s.WriteFlag(true);
        return s.WriteDWord(3) && s.WriteFloat(5.0f);
    });
    AIZone other;
    // A target is set beforehand so that the null after loading shows it was replaced. The load
    // itself succeeds, and the alert stored after the id is still read.
    other.SetPrimaryTarget(actor);
    ASSERT_TRUE(LoadPart(mesh_part, [&](scStream& s) { return other.LoadState(s); }));
    EXPECT_EQ(other.GetPrimaryTarget(), nullptr);
    EXPECT_EQ(other.GetAlert(), 5.0f);
}

TEST(AIScriptable, AZoneAttachesTheLivingHostileBotsInsideIt)
{
    ScriptableWorld w;
    AIZone* zone = w.Add<AIZone>(1, OT_AI_ZONE);
    zone->setShape(AIZS_SPHERE);
    zone->setRadius(5.0f);
    zone->Initialize();
    ZoneBots bots;
    // Each bot after the first fails or strains one condition: place, life, being enabled, team,
    // and the zone's edge.
    bots.bots = {
        {VECTOR3(1.0f, 0.0f, 0.0f)},                                  // 0: in
        {VECTOR3(9.0f, 0.0f, 0.0f)},                                  // 1: outside
        {VECTOR3(0.0f, 0.0f, 2.0f), TEAM_ENEMY_FORCE, true},          // 2: dead
        {VECTOR3(0.0f, 0.0f, 2.0f), TEAM_ENEMY_FORCE, false, false},  // 3: disabled
        {VECTOR3(0.0f, 0.0f, 3.0f), TEAM_PLAYER_FORCE},               // 4: a friend of the player
        {VECTOR3(5.0f, 0.0f, 0.0f)},                                  // 5: on the surface
    };
    // The cursor is both input and result: -1 starts the search, each call moves it to the next
    // matching bot, and it returns to -1 at the end. Here it goes -1, 0, 5, -1.
    int32_t cursor = -1;
    EXPECT_EQ(zone->GetNextAttachedBot(&cursor, TEAM_PLAYER_FORCE), -1) << "an unbound zone has no bots";
    zone->InitializeFromAI(&bots);
    std::vector<int32_t> found;
    cursor = -1;
    while (zone->GetNextAttachedBot(&cursor, TEAM_PLAYER_FORCE) != -1) found.push_back(cursor);
    // Bot 5 stands exactly 5 m from the centre, equal to the radius, and counts as inside.
    EXPECT_EQ(found, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(cursor, -1);

    // Resetting the alert calms the attached bots hostile to the local player's team only.
    auto* player = w.Add<Actor>(50, OT_ACTOR);
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    // The team must be set before ResetAlert runs, since hostility is judged against the local
    // player's team.
    player->SetTeamID(TEAM_PLAYER_FORCE);
    w.world.AddPlayer(player);
    zone->SetAlert(90.0f);
    zone->ResetAlert();
    EXPECT_EQ(zone->GetAlert(), 0.0f);
    // Only bots 0 and 5 drop to 0, the same two the search found. The others keep their 100, bot 4
    // because it shares the player's team.
    const float expected[] = {0.0f, 100.0f, 100.0f, 100.0f, 100.0f, 0.0f};
    for (size_t i = 0; i < bots.bots.size(); ++i) EXPECT_EQ(bots.bots[i].alert, expected[i]) << i;
}

}  // namespace
}  // namespace tvk::test
