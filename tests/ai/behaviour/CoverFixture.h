// CoverFixture: a bot world on a lattice of 12 x 8 points 2 m apart from (-2, 0, -2) (x to 20, z
// to 12), with covers that protect against enemies in front of them along +x, action points of a
// usage, box zones, and the AI entities filing them.
#pragma once

#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/navigation/Zone.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {

// A cover that protects against an enemy at least a metre in front of it along +x (while it
// protects at all).
class FrontCover : public AICoverStatic {
public:
    eAIPointValidity CheckValidity(const VECTOR3& enemy) override
    {
        return protects && enemy.x >= GetPosition().x + 1.0f ? AIPV_VALID : eAIPointValidity(AICV_OUTSIDE_ARC);
    }
    bool protects = true;
};

template <class T>
void PlaceAt(T* object, const VECTOR3& at)
{
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    object->SetCurrentMatrix(place);
}

struct CoverWorld : BotWorld {
    CoverWorld() { MakeLatticeGraph(rig.graph, 12, 8, 2.0f, 1.0f, VECTOR3(-2.0f, 0.0f, -2.0f)); }

    FrontCover* AddCover(const VECTOR3& at)
    {
        auto* cover = new FrontCover();
        cover->SetID(next_id++);
        world.AddObjectToWorld(cover, true);
        PlaceAt(cover, at);
        return cover;
    }
    AIActionPoint* AddActionPoint(const VECTOR3& at, int32_t usage)
    {
        auto* point = new AIActionPoint();
        point->SetID(next_id++);
        point->setUsage(usage);
        world.AddObjectToWorld(point, true);
        PlaceAt(point, at);
        return point;
    }
    AIZone* AddZone(const VECTOR3& at, float half)
    {
        auto* zone = new AIZone();
        zone->SetID(next_id++);
        zone->setHalfExtentsX(half);
        zone->setHalfExtentsY(half);
        zone->setHalfExtentsZ(half);
        PlaceAt(zone, at);
        world.AddObjectToWorld(zone, true);
        zone->Initialize();
        return zone;
    }
    // An enemy soldier's bot at the position.
    AIBot& AddSoldier(const VECTOR3& at)
    {
        AIBot& bot = AddBot(next_id++, at);
        bot.GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
        bot.Initialize();
        return bot;
    }
    BotCharacter* AddEnemyPlayer(const VECTOR3& at)
    {
        BotCharacter* player = AddPlayer(next_id++, at);
        player->SetTeamID(TEAM_PLAYER_FORCE);
        return player;
    }
    AIEntitiesFunctions& Entities() { return rig.ai.GetEntities(); }
    void File() { Entities().Initialize(); }

    uint32_t next_id = 100;
};

}  // namespace tvk::test
