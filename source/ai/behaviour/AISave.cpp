// The manager's save block, and the object references and paths that the AI's records share.
//
// The block: the stream's object record; the guard (int32 bot count, int32 graph point count);
// flags running and skip-one-frame; the high-level block; int32 ray-cast cursor; the
// player-tracking block; the entities block; every bot's block in list order. The guard makes a
// block of another level (other bots, another graph) fail instead of being misread.
#include <memory>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/ObjectReference.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "world/World.h"

using namespace tvk::ai_stream;

namespace {

// A path node's record: its point index and its position.
constexpr uint32_t kPathNodeBytes = 4 + 3 * 4;

int32_t GraphPointCount(const AI* ai)
{
    const AIPathGraph* graph = ai ? ai->GetPathGraph() : nullptr;
    return graph ? graph->GetPointCount() : 0;
}

}  // namespace

bool AI::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    if (!WriteInt32(stream, GetBotCount()) || !WriteInt32(stream, GraphPointCount(this))) return false;
    stream.WriteFlag(m_running);
    stream.WriteFlag(m_skip_one_frame);
    if (!m_high_level.SaveState(stream)) return false;
    if (!WriteInt32(stream, m_raycast_cursor)) return false;
    if (!m_player_tracking.SaveState(stream)) return false;
    if (!m_entities.SaveState(stream)) return false;
    for (AIBot* bot : m_bots)
        if (!bot->SaveState(stream)) return false;
    return true;
}

bool AI::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    int32_t bots = 0, points = 0;
    if (!ReadInt32(stream, bots) || !ReadInt32(stream, points)) return false;
    if (bots != GetBotCount() || points != GraphPointCount(this)) return false;
    bool running = false, skip = false;
    if (!stream.ReadFlag(running) || !stream.ReadFlag(skip)) return false;
    if (!m_high_level.LoadState(stream)) return false;
    int32_t cursor = 0;
    if (!ReadInt32(stream, cursor) || cursor < -1 || cursor >= GetBotCount()) return false;
    // The tracking takes its block only when it is whole, so a short block changes nothing here.
    if (!m_player_tracking.LoadState(stream)) return false;
    // So do the entities, which come before the manager's own fields take the block's.
    if (!m_entities.LoadState(stream)) return false;
    m_running = running;
    m_skip_one_frame = skip;
    m_raycast_cursor = cursor;
    for (AIBot* bot : m_bots)
        if (!bot->LoadState(stream)) return false;
    return true;
}

bool AI::SaveStateObject(scStream& stream, BaseObject* object) { return tvk::SaveObjectReference(stream, object); }

bool AI::LoadStateObject(scStream& stream, BaseObject** object) { return tvk::LoadObjectReference(stream, object); }

bool AI::SaveStatePath(scStream& stream, AIPathResult* path)
{
    stream.WriteFlag(path != nullptr);
    if (!path) return true;
    stream.WriteFlag(path->direct != 0);
    if (!WriteInt32(stream, path->result) || !WriteInt32(stream, path->nodes.GetCount())) return false;
    for (const AIPathNode& node : path->nodes) {
        if (!WriteInt32(stream, node.index) || !stream.WriteFloat(node.position.x) ||
            !stream.WriteFloat(node.position.y) || !stream.WriteFloat(node.position.z))
            return false;
    }
    return true;
}

bool AI::LoadStatePath(scStream& stream, AIPathResult** path)
{
    if (!path) return false;
    *path = nullptr;
    bool present = false;
    if (!stream.ReadFlag(present)) return false;
    if (!present) return true;
    bool direct = false;
    int32_t result = 0, count = 0;
    if (!stream.ReadFlag(direct) || !ReadInt32(stream, result) || !ReadInt32(stream, count)) return false;
    // A count the rest of the block cannot hold is refused before anything is allocated for it.
    if (count < 0 || uint32_t(count) > BytesLeft(stream) / kPathNodeBytes) return false;
    const int32_t points = GraphPointCount(GetInstance());
    auto loaded = std::make_unique<AIPathResult>();
    loaded->direct = direct ? 1 : 0;
    loaded->result = result;
    for (int32_t i = 0; i < count; ++i) {
        AIPathNode node;
        if (!ReadInt32(stream, node.index) || !stream.ReadFloat(node.position.x) ||
            !stream.ReadFloat(node.position.y) || !stream.ReadFloat(node.position.z))
            return false;
        // A node is off the graph (-1) or one of its points.
        if (node.index < -1 || node.index >= points) return false;
        node.obj_connection = false;
        loaded->nodes.Add(node);
    }
    *path = loaded.release();
    return true;
}
