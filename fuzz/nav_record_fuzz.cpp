// Fuzz target: arbitrary bytes as a placed navigation object's level record (the first byte picks
// the class: local obstacle, zone, switchable obstacle or player zone), which is then initialised
// and used as the AI uses it.
#include <memory>

#include "actors/baTemplateManager.h"
#include "ai/navigation/NavRecordSeeds.h"
#include "ai/navigation/PathGraph.h"
#include "support/PathGraphFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    {
        tvk::test::ObjectStatics statics;
        std::unique_ptr<BaseObject> object(tvk::test::NewNavRecordObject(data[0]));
        if (tvk::test::LoadPlacedRecordFile(*object, data + 1, size - 1) != 0) return 0;
        object->Initialize();
        const VECTOR3 probe(4.0f, 0.0f, 6.0f);
        const VECTOR3 along(1.0f, 0.0f, 0.0f);
        float t = 0.0f;
        switch (object->GetType()) {
        case OT_AI_LOCAL_OBSTACLE: {
            AILocalObstacle::ConnectionList lines;
            static_cast<AILocalObstacle&>(*object).FillConnectionDesc(lines);
            break;
        }
        case OT_AI_SWITCHABLE_OBSTACLE: {
            AIPathGraph graph;
            tvk::test::MakeLatticeGraph(graph, 4, 4, 2.0f, 1.0f, VECTOR3(1.0f, 0.0f, 3.0f));
            auto& gate = static_cast<AISwitchableObstacle&>(*object);
            gate.Init(&graph);
            gate.IsActive() ? gate.Deactivate() : gate.Activate();
            break;
        }
        default: {
            // Zones, and any other navigation object (a path-collision volume) only as a record.
            auto* found = dynamic_cast<AIZone*>(object.get());
            if (!found) break;
            auto& zone = *found;
            zone.PointInZone(probe);
            zone.TestOuterIntersection2D(&probe, &along, &t);
            zone.SetHigherAlert(50.0f);
            break;
        }
        }
    }
    baTemplateManager::releaseAll();
    return 0;
}
