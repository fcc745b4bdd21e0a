// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of a zone, a player zone
// and a switchable obstacle bound to a small path graph; each is then used as the game would.
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"
#include "support/LevelFixture.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ObjectStatics statics;

    AIZone zone;
    zone.Initialize();
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return zone.LoadState(stream); })) {
        zone.SetHigherAlert(zone.GetAlert() + 1.0f);
        zone.IsAlert();
    }
    AIPlayerZone player_zone;
    tvk::test::LoadPart(part, [&](scStream& stream) { return player_zone.LoadState(stream); });

    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 4, 4, 1.0f, 0.5f);
    AISwitchableObstacle obstacle;
    obstacle.SetPosition(VECTOR3(1.5f, 0.0f, 1.5f));
    obstacle.Init(&graph);
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return obstacle.LoadState(stream); })) {
        obstacle.IsActive() ? obstacle.Deactivate() : obstacle.Activate();
    }
    return 0;
}
