// AIParameterNames.h: the names that AI parameter files and scripts use for the bots' stages,
// movements and high-level (mood) modules, and the three-valued flag of the parameter sets.
//
// Stage and movement names fall back to the usual value (stage 3, running) for a text they do not
// know, so a misspelt name still gives a bot a sensible walk. Module names compare without regard
// to case; an unknown name is module 0, which no mood runs. Pure functions, any thread.
#pragma once

#include <cstdint>

// A flag a file can leave to the behaviour's own judgement.
enum AI3Bool : uint8_t {
    AI3BOOL_FALSE = 0,
    AI3BOOL_TRUE = 1,
    AI3BOOL_UNKNOWN = 255,
};

// The high-level (mood) modules by number.
enum AIHLModule : uint8_t {
    AIHL_NONE = 0,
    AIHL_COMMON_CALM = 1,
    AIHL_COMMON_NERVOUS = 2,
    AIHL_COMMON_ALERTED = 3,
    AIHL_STAND = 4,
    AIHL_ANIMAL_DEER_CALM = 5,
    AIHL_ANIMAL_DEER_NERVOUS = 6,
    AIHL_ANIMAL_DEER_ALERTED = 7,
    AIHL_ANIMAL_PACK = 8,
    AIHL_ANIMAL_PREDATOR_CALM = 9,
    AIHL_ANIMAL_PREDATOR_NERVOUS = 10,
    AIHL_ANIMAL_PREDATOR_ALERTED = 11,
    AIHL_ANIMAL_RANGED_ALERTED = 12,
    AIHL_ANIMAL_ATA = 13,
    AIHL_ANIMAL_BOSS = 14,
    AIHL_ANIMAL_AMBUSH = 15,
    AIHL_ANIMAL_BOSS_HYENA = 16,
    AIHL_ANIMAL_BOSS_SIMPLE = 17,
    AIHL_SCRIPT = 127,
    AIHL_HARD_SCRIPT = 128,
};

// "STAGE1".."STAGE9" give 0..8 (any case); any other text, or none, 2.
int32_t StageFromName(const char* name);
// "WALK" 1, "RUN" 2, "MOVEMENT_0".."MOVEMENT_9" 3..12 (any case); any other text, or none, 2.
int32_t MovementFromName(const char* name);
// The module's number (any case); 0 for a name that is no module, or none.
uint32_t HLModuleFromName(const char* name);
// The module's name as the table spells it; "None" for a number that is no module.
const char* HLModuleName(int32_t module);
