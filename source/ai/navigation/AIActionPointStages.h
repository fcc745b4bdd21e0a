// AIActionPointStages.h: the animation stages and action positions that the AI points and the
// characters' controllers share, read once at start-up from "animations\animations_actionpoint.def",
// and the attack-position table computed once from the characters' transitions into the attack
// positions.
//
// A stage names an animation pack (how a character stands, sits or leans at a point); stages below
// 10 are the controllers' general stages, the stages from 10 on the action-point packs. An action
// position names a variant inside a stage; positions 16 to 31 are attack positions, the steps out
// of cover from which a character shoots. The stage and position type names themselves live in one
// place, the controllers' state vocabulary (csActorAnimStates), which `LoadDef` fills; the pack
// names, the stages' definition files, the display names, the attack positions' stages and
// line-of-fire reuse live here.
//
// Definition file: sections "stages" ("file" sets the stage definition file of the "name"s after
// it; "name" = stage name, pack name), "action_pos_names" and "attack_pos_names" ("name" = type
// name, display name; an attack position may add the stage it puts the character in and the
// attack position whose line-of-fire test it reuses). Commands compare without regard to case;
// entries with an empty first or second parameter are skipped; at most 26 stages and 16 positions
// of each kind are read. Every name is kept in a 64-byte buffer: a name of more than 63 characters
// is skipped with a log line (an over-long "file" leaves the stages after it without a file).
//
// All class-wide: `Destroy` empties everything, after which `LoadDef` may read again. Main thread
// (start-up, level initialisation, character loading).
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class asActorAnimationMixer;
class BaseActor;
class Mesh;

// Where a transition from a stage into an attack position leaves a character, in the frame of
// where it started.
struct AIAttackPosInfo {
    int32_t stage;
    int32_t attack_pos;          // 16..31
    VECTOR3 placement_offset;    // of the pin bone
    VECTOR3 line_of_fire_offset;  // the pin bone's ground displacement at the head's height
    QUAT rotation;               // of the pin bone, end relative to start
};

class AIActionPointStages {
public:
    static constexpr const char* kDefinitionFile = "animations\\animations_actionpoint.def";
    static constexpr int32_t kMaxStages = 26;
    static constexpr int32_t kPositions = 32;
    static constexpr int32_t kPositionsPerKind = 16;
    static constexpr int32_t kFirstAttackPos = 16;
    // Stages from this one on are action-point packs; only they get attack-position records.
    static constexpr int32_t kFirstPackStage = 10;
    static constexpr int32_t kNameSize = 64;
    static constexpr const char* kPinBone = "pine_pos";
    static constexpr const char* kPinHeadBone = "pin_head";

    // Reads the definition file; false when stages were read already (nothing changes then) or
    // the file cannot be read.
    static bool LoadDef(const char* file);
    // The same over definitions already in memory (`name` only names them in log lines).
    static bool LoadDefFromText(const char* name, const char* text, uint32_t size);
    // Frees the names and the attack-position table; the counts become 0.
    static void Destroy();

    // At a level's initialisation: the stages the level's AI points use (null / 0 for none), and
    // the pin bone's name hash.
    static void InitStages(const int32_t* point_stages, int32_t count);
    // Loads the definition files of the stages (those marked in `stages`, every one for null) into
    // the mixer's descriptor, once per descriptor.
    static void LoadMixerAnims(asActorAnimationMixer* mixer, const bool* stages);
    // The same for an actor's mixer and the stages of the current level.
    static void LoadActorAnimations(BaseActor* actor);
    // Fills the attack-position table once, from the transitions of the mixer's descriptor into
    // the attack positions, playing them on the mesh (when given) or on the mixer's own chain.
    static void CalcAttackPos(asActorAnimationMixer* mixer, Mesh* mesh);
    // The first record of the stage and attack position; null when there is none.
    static AIAttackPosInfo* GetAttackPosInfo(int32_t stage, int32_t attack_pos);

    // The editor's choices: the pack names and the stage count, the action-position display names
    // and their count.
    static void FillCallbackAnims(const char**& names, int32_t& count);
    static void FillCallbackActionsPos(const char**& names, int32_t& count);

    static int32_t GetStageCount() { return s_actions_cnt; }
    static const char* GetPackName(int32_t stage);
    // The stage's definition file; null when it has none.
    static const char* GetStageDefinitionFile(int32_t stage);
    static int32_t GetActionPosCount() { return s_action_pos_names_cnt; }
    static int32_t GetAttackPosCount() { return s_attack_pos_names_cnt; }
    static const char* GetActionPosDisplayName(int32_t i);
    static const char* GetAttackPosDisplayName(int32_t i);
    // For an attack position 16..31: its stage, and the attack position whose line-of-fire test
    // it reuses; -1 for none (or a position outside 16..31).
    static int32_t GetAttackPosStage(int32_t attack_pos);
    static int32_t GetAttackPosReuseRaycast(int32_t attack_pos);
    static bool IsStageInUse(int32_t stage);
    static uint32_t GetPinBoneHash() { return s_pine_pos_sign; }
    static int32_t GetAttackPosInfoCount() { return s_attack_pos_info_list.GetCount(); }
    static const AIAttackPosInfo& GetAttackPosInfoAt(int32_t i) { return s_attack_pos_info_list[i]; }

private:
    friend struct AIActionPointStagesReader;

    static char s_actions_names[kMaxStages][kNameSize];
    static char s_actions_defs[kMaxStages][kNameSize];
    static const char* s_actions_names_list[kMaxStages];
    static int32_t s_actions_cnt;
    static char s_action_pos_names[kPositions][kNameSize];
    static const char* s_action_pos_names_list[kPositions];
    static int32_t s_action_pos_names_cnt;
    static char s_attack_pos_names[kPositions][kNameSize];
    static int32_t s_attack_pos_names_cnt;
    static int32_t s_attack_pos_stages[kPositions];
    static int32_t s_attack_pos_reuse_raycast[kPositions];
    static bool s_actions_to_load[kMaxStages];
    static uint32_t s_pine_pos_sign;
    static SimpleListDynamic<AIAttackPosInfo, 4, 0> s_attack_pos_info_list;
};
