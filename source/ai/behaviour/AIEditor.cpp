// The editor's checks of a level's AI: points and AI-driven characters off the path graph, and
// characters no spawner brings in.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/navigation/PathGraph.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace {

// The action and cover points, and the characters that the AI drives.
bool NeedsPathGraph(BaseObject& object)
{
    switch (object.GetType()) {
    case OT_AI_ACTION_POINT:
    case OT_AI_COVER_STATIC: return true;
    case OT_ACTOR:
    case OT_ANIMAL: {
        const auto* actor = dynamic_cast<const BaseActor*>(&object);
        return actor && actor->IsAI();
    }
    default: return false;
    }
}

}  // namespace

int AI::EditorCheckForErrors()
{
    m_editor_errors.Clear();
    const World* world = World::GetWorld();
    if (!world) return 0;
    AIPathGraph* graph = GetPathGraph();
    for (BaseObject* object : world->GetObjectList()) {
        if (!object || !NeedsPathGraph(*object)) continue;
        const auto* placed = dynamic_cast<const TransformObject*>(object);
        if (!placed) continue;
        int point = -1;
        if (!graph || !graph->FindPoint(placed->GetPosition(), point)) m_editor_errors.Add(placed->GetPosition());
    }
    return m_editor_errors.GetCount();
}

const char* AI::EditorCheckBaseActor(BaseActor* actor)
{
    if (!actor) return kNoSpawnerError;
    for (int32_t i = 0; i < actor->GetLinkedObjectsCount(); ++i) {
        const BaseObject* linked = actor->GetLinkedObject(i);
        if (linked && linked->GetType() == OT_AI_SPAWNER) return nullptr;
    }
    return kNoSpawnerError;
}
