// AIManagerFixture: an AI manager on a small lattice graph, its save blocks, and the seeds of the
// manager's fuzz target (fuzz/corpus/ai_state/, each an encoded SavedPart).
//
// A manager given its bots by hand never starts running by itself (`Initialize` makes its bots), so
// the frame is reached the way a restored checkpoint reaches it: through a save block that says
// "running". `RunningBlock` writes that block field by field as the manager lays it out.
#pragma once

#include <memory>
#include <vector>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/scStream.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

// The graph of the manager's blocks: 3 x 2 points.
inline constexpr int kAIGraphCols = 3;
inline constexpr int kAIGraphRows = 2;

struct AIManagerRig {
    AIManagerRig() { MakeLatticeGraph(graph, kAIGraphCols, kAIGraphRows, 2.0f, 1.0f); }

    AIPathGraph graph;
    AI ai{&graph};
};

inline SavedPart SaveAIBlock(AI& ai, bool* ok = nullptr)
{
    return SavePart([&](scStream& stream) { return ai.SaveState(stream); }, ok);
}

// The block of the manager running, the skip frame as given, the cursor at `cursor`, with its
// bots as they are.
inline SavedPart RunningBlock(AI& ai, bool skip, int32_t cursor = -1)
{
    return SavePart([&](scStream& stream) {
        if (!ai.scClass::SaveState(stream) || !stream.WriteDWord(uint32_t(ai.GetBotCount())) ||
            !stream.WriteDWord(uint32_t(ai.GetPathGraph()->GetPointCount())))
            return false;
        stream.WriteFlag(true);
        stream.WriteFlag(skip);
        if (!ai.GetHighLevel().SaveState(stream) || !stream.WriteDWord(uint32_t(cursor)) ||
            !ai.GetPlayerTracking().SaveState(stream) || !ai.GetEntities().SaveState(stream))
            return false;
        for (AIBot* bot : *ai.GetBots())
            if (!bot->SaveState(stream)) return false;
        return true;
    });
}

inline bool LoadAIBlock(AI& ai, const SavedPart& part)
{
    return LoadPart(part, [&](scStream& stream) { return ai.LoadState(stream); });
}

inline std::vector<NamedInput> AIStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        AIManagerRig rig;
        seeds.push_back({"idle.bin", EncodeSavedPart(SaveAIBlock(rig.ai))});
    }
    {
        AIManagerRig rig;
        seeds.push_back({"running.bin", EncodeSavedPart(RunningBlock(rig.ai, true))});
    }
    return seeds;
}

}  // namespace tvk::test
