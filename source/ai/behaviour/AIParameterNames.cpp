/*
 * Turns stage, movement and module names into numbers, and module numbers back into names. Each
 * lookup walks a small constant table from the top and returns at the first match, so table order
 * matters only where entries repeat or, for stages, where position is the value. A null or
 * unmatched input gives a fallback instead of an error.
 */
#include "ai/behaviour/AIParameterNames.h"

#include <strings.h>

#include <iterator>

namespace {

constexpr int32_t kDefaultStage = 2;
constexpr int32_t kDefaultMovement = 2;

// The position is the stage number: "STAGE3" sits at index 2 and gives 2, so inserting or
// reordering entries renumbers stages.
constexpr const char* kStageNames[] = {"STAGE1", "STAGE2", "STAGE3", "STAGE4", "STAGE5",
                                       "STAGE6", "STAGE7", "STAGE8", "STAGE9"};

struct NamedMovement {
    const char* name;
    int32_t value;
};

// Values are explicit because they do not follow the index: "RUN" is entry 1 but gives 2.
constexpr NamedMovement kMovements[] = {
    {"WALK", 1},        {"RUN", 2},         {"MOVEMENT_0", 3},  {"MOVEMENT_1", 4},  {"MOVEMENT_2", 5},
    {"MOVEMENT_3", 6},  {"MOVEMENT_4", 7},  {"MOVEMENT_5", 8},  {"MOVEMENT_6", 9},  {"MOVEMENT_7", 10},
    {"MOVEMENT_8", 11}, {"MOVEMENT_9", 12},
};

struct NamedModule {
    const char* name;
    uint32_t number;
};

// Searched in this order both ways: the first entry of a name or number wins.
constexpr NamedModule kModules[] = {
    {"Script", AIHL_SCRIPT},
    {"HardScript", AIHL_HARD_SCRIPT},
    {"CommonCalm", AIHL_COMMON_CALM},
    {"CommonNervous", AIHL_COMMON_NERVOUS},
    {"CommonAlerted", AIHL_COMMON_ALERTED},
    {"Stand", AIHL_STAND},
    {"AnimalATA", AIHL_ANIMAL_ATA},
    {"AnimalBoss", AIHL_ANIMAL_BOSS},
    {"AnimalAmbush", AIHL_ANIMAL_AMBUSH},
    {"AnimalBossSimple", AIHL_ANIMAL_BOSS_SIMPLE},
    {"AnimalDeerCalm", AIHL_ANIMAL_DEER_CALM},
    {"AnimalDeerNervous", AIHL_ANIMAL_DEER_NERVOUS},
    {"AnimalDeerAlerted", AIHL_ANIMAL_DEER_ALERTED},
    {"AnimalPack", AIHL_ANIMAL_PACK},
    {"AnimalPredatorCalm", AIHL_ANIMAL_PREDATOR_CALM},
    {"AnimalPredatorNervous", AIHL_ANIMAL_PREDATOR_NERVOUS},
    {"AnimalPredatorAlerted", AIHL_ANIMAL_PREDATOR_ALERTED},
    {"AnimalRangedAlerted", AIHL_ANIMAL_RANGED_ALERTED},
    {"AnimalBossHyena", AIHL_ANIMAL_BOSS_HYENA},
};

}  // namespace

int32_t StageFromName(const char* name)
{
    if (!name) return kDefaultStage;
    for (size_t i = 0; i < std::size(kStageNames); ++i)
        if (strcasecmp(kStageNames[i], name) == 0) return int32_t(i);
    return kDefaultStage;
}

int32_t MovementFromName(const char* name)
{
    if (!name) return kDefaultMovement;
    for (const NamedMovement& movement : kMovements)
        if (strcasecmp(movement.name, name) == 0) return movement.value;
    return kDefaultMovement;
}

uint32_t HLModuleFromName(const char* name)
{
    if (!name) return AIHL_NONE;
    for (const NamedModule& module : kModules)
        if (strcasecmp(module.name, name) == 0) return module.number;
    return AIHL_NONE;
}

// Takes a signed number, so a negative one matches no entry. The result is a string literal that
// the caller must not free.
const char* HLModuleName(int32_t module)
{
    for (const NamedModule& entry : kModules)
        if (int32_t(entry.number) == module) return entry.name;
    return "None";
}
