// Fuzz target: action-point definitions (stages, action and attack positions) read as the game
// reads "animations\animations_actionpoint.def", then every table looked up, then freed.
#include <cstdint>
#include <cstring>

#include "ai/navigation/AIActionPointStages.h"
#include "controllers/ActorAnimStates.h"

namespace {
// Keeps the look-ups from being optimised away.
volatile size_t g_sink = 0;
}  // namespace

// Loads the input into the static AIActionPointStages tables, queries them only if the load
// succeeds, and destroys them on both paths so that no input sees the tables of another.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AIActionPointStages::Destroy();
    if (AIActionPointStages::LoadDefFromText("fuzz.def", reinterpret_cast<const char*>(data), uint32_t(size))) {
        size_t total = 0;
        // Runs from -1 through kMaxStages inclusive, so indices just outside 0..kMaxStages-1 are
        // asked too. The stage and pack names must be non-null even there, since strlen takes them
        // unchecked; only the definition file may be null.
        for (int32_t s = -1; s <= AIActionPointStages::kMaxStages; ++s) {
            total += std::strlen(csActorAnimStates::GetStageName(s)) + std::strlen(AIActionPointStages::GetPackName(s));
            if (const char* file = AIActionPointStages::GetStageDefinitionFile(s)) total += std::strlen(file);
        }
        for (int32_t p = -1; p <= AIActionPointStages::kPositions; ++p) {
            total += std::strlen(csActorAnimStates::GetStateName(AAS_ACTION_POS, p));
            total += std::strlen(AIActionPointStages::GetActionPosDisplayName(p));
            total += std::strlen(AIActionPointStages::GetAttackPosDisplayName(p));
            // If both answers are -1, adding 2 makes the sum 0 before the cast to size_t.
            total += size_t(AIActionPointStages::GetAttackPosStage(p) + AIActionPointStages::GetAttackPosReuseRaycast(p) + 2);
        }
        const char** names = nullptr;
        int32_t count = 0;
        AIActionPointStages::FillCallbackAnims(names, count);
        for (int32_t i = 0; i < count; ++i) total += std::strlen(names[i]);
        // Overwrites names and count, so the first list has to be summed before this call.
        AIActionPointStages::FillCallbackActionsPos(names, count);
        for (int32_t i = 0; i < count; ++i) total += std::strlen(names[i]);
        g_sink = total;
    }
    AIActionPointStages::Destroy();
    return 0;
}
