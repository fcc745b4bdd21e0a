// AIActionPointStages: the definition file's reading, the tables' queries and the stages' use.
// The attack-position table is computed in AIActionPointAttackPos.cpp.
#include "ai/navigation/AIActionPointStages.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "base/Log.h"
#include "controllers/ActorAnimStates.h"
#include "files/DefFileObject.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"

// Publish hands the names to csActorAnimStates by index, so both sides must agree on name size,
// stage count and position count; changing one side alone stops the build here.
static_assert(AIActionPointStages::kNameSize == csActorAnimStates::kNameSize);
static_assert(AIActionPointStages::kMaxStages == ST_COUNT);
static_assert(AIActionPointStages::kPositions == csActorAnimStates::kActionPositions);

char AIActionPointStages::s_actions_names[kMaxStages][kNameSize];
char AIActionPointStages::s_actions_defs[kMaxStages][kNameSize];
const char* AIActionPointStages::s_actions_names_list[kMaxStages];
int32_t AIActionPointStages::s_actions_cnt = 0;
char AIActionPointStages::s_action_pos_names[kPositions][kNameSize];
const char* AIActionPointStages::s_action_pos_names_list[kPositions];
int32_t AIActionPointStages::s_action_pos_names_cnt = 0;
char AIActionPointStages::s_attack_pos_names[kPositions][kNameSize];
int32_t AIActionPointStages::s_attack_pos_names_cnt = 0;
// Minus one stands for none, since zero would name stage 0. The getters return it before the first
// read, and ResetPositions puts the same value back into this table and the next.
int32_t AIActionPointStages::s_attack_pos_stages[kPositions] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t AIActionPointStages::s_attack_pos_reuse_raycast[kPositions] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
bool AIActionPointStages::s_actions_to_load[kMaxStages];
uint32_t AIActionPointStages::s_pine_pos_sign = 0;
SimpleListDynamic<AIAttackPosInfo, 4, 0> AIActionPointStages::s_attack_pos_info_list;

namespace {

using Name = char[AIActionPointStages::kNameSize];

bool IsCommand(const DefFileObject& file, const char* name)
{
    const char* command = file.GetCommandName();
    return command && strcasecmp(command, name) == 0;
}

// Parameter `index` of the current command: "" when it is missing, null (with a log line) when
// it does not fit a name buffer.
const char* Param(const DefFileObject& file, int index)
{
    const char* text = file.GetCommandParamText(index);
    if (!text) return "";
    // The terminator needs a byte too: 63 characters fit the 64-byte buffer, 64 do not.
    if (std::strlen(text) < size_t(AIActionPointStages::kNameSize)) return text;
    LOG("action points: \"%s\": parameter %d of \"%s\" has more than %d characters, skipped", file.GetFileName(),
        index + 1, file.GetCommandName(), AIActionPointStages::kNameSize - 1);
    return nullptr;
}

// Param answers "" for a missing parameter and null for one that is too long; both count as no
// name here, so callers skip them alike.
bool IsName(const char* text) { return text && *text; }

// `text` is known to fit.
void CopyName(Name& to, const char* text) { std::snprintf(to, sizeof to, "%s", text ? text : ""); }

void ClearNames(Name* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) names[i][0] = '\0';
}

}  // namespace

// The reading of the definition file, step by step (a friend: it fills the private tables).
struct AIActionPointStagesReader {
    using S = AIActionPointStages;

    // These are indexed like the static tables but live only as long as the reader, a temporary in
    // LoadDef and LoadDefFromText. They start zeroed, so slots that were not read reach Publish as
    // empty strings.
    Name stage_names[S::kMaxStages] = {};
    Name type_names[S::kPositions] = {};
    Name reuse_names[S::kPositions] = {};

    void ReadStages(DefFileObject& file)
    {
        ClearNames(S::s_actions_names, S::kMaxStages);
        ClearNames(S::s_actions_defs, S::kMaxStages);
        Name definitions = "";
        if (!file.OpenSection("stages")) return;
        // The count is tested before the next command is fetched, so reading stops at 26 stages
        // and no entry is written past the tables.
        while (S::s_actions_cnt < S::kMaxStages && file.OpenNextCommand()) {
            if (IsCommand(file, "file")) {
                // An over-long file name is not taken for the previous one: the stages after it
                // have no file.
                CopyName(definitions, Param(file, 0));
                continue;
            }
            if (!IsCommand(file, "name")) continue;
            const char* stage = Param(file, 0);
            const char* pack = Param(file, 1);
            if (!IsName(stage) || !IsName(pack)) continue;
            // Accepted entries are numbered in file order, and that number is the stage's index in
            // every table. A skipped entry takes no number, so later ones move down: if the third
            // name is skipped, the fourth becomes stage 2, and kFirstPackStage is reached one
            // entry later.
            const int32_t i = S::s_actions_cnt++;
            CopyName(stage_names[i], stage);
            CopyName(S::s_actions_names[i], pack);
            CopyName(S::s_actions_defs[i], definitions);
        }
    }

    // Positions from `first` on, at most 16; an attack position may name its stage and the
    // position whose line of fire it reuses.
    void ReadPositions(DefFileObject& file, const char* section, int32_t first, Name* display, int32_t& count)
    {
        if (!file.OpenSection(section)) return;
        const bool attack = first == S::kFirstAttackPos;
        while (count < S::kPositionsPerKind && file.OpenNextCommand()) {
            if (!IsCommand(file, "name")) continue;
            const char* type = Param(file, 0);
            const char* shown = Param(file, 1);
            if (!IsName(type) || !IsName(shown)) continue;
            // Types are stored by position number, display names by their order within the kind.
            // For the third attack name count is 2, so its type goes to slot 18 of type_names and
            // its display name to slot 2 of s_attack_pos_names.
            const int32_t position = first + count;
            CopyName(type_names[position], type);
            CopyName(display[count++], shown);
            if (!attack) continue;
            // FindStage searches the names that ReadStages stored, so the stages have to be read
            // first; an unknown name gives -1, the same as none. The reuse parameter is only kept
            // as text, because it may name a position further down the file.
            if (const char* stage = Param(file, 2); IsName(stage)) S::s_attack_pos_stages[position] = FindStage(stage);
            if (const char* reuse = Param(file, 3); IsName(reuse)) CopyName(reuse_names[position], reuse);
        }
    }

    int32_t FindStage(const char* name) const
    {
        // Of two stages with the same name the lower index is found.
        for (int32_t i = 0; i < S::s_actions_cnt; ++i)
            if (strcasecmp(stage_names[i], name) == 0) return i;
        return -1;
    }

    void LinkReusedLinesOfFire()
    {
        // Runs once all attack names are in, so a position can refer forward: if 17 gives the type
        // name of 20, its entry becomes 20. Among equal type names the lowest position wins, and a
        // name without a match leaves the -1 from ResetPositions.
        for (int32_t p = S::kFirstAttackPos; p < S::kPositions; ++p) {
            if (!reuse_names[p][0]) continue;
            for (int32_t q = S::kFirstAttackPos; q < S::kPositions; ++q) {
                if (type_names[q][0] && strcasecmp(type_names[q], reuse_names[p]) == 0) {
                    S::s_attack_pos_reuse_raycast[p] = q;
                    break;
                }
            }
        }
    }

    // Static because Destroy uses it too, without a reader at hand.
    static void ResetPositions()
    {
        ClearNames(S::s_action_pos_names, S::kPositions);
        ClearNames(S::s_attack_pos_names, S::kPositions);
        S::s_action_pos_names_cnt = 0;
        S::s_attack_pos_names_cnt = 0;
        for (int32_t p = 0; p < S::kPositions; ++p) {
            S::s_attack_pos_stages[p] = -1;
            S::s_attack_pos_reuse_raycast[p] = -1;
        }
    }

    // The type names go to the controllers' vocabulary, the one place they are kept.
    void Publish() const
    {
        // Every slot is passed, also the empty ones, so the receiver's indices equal the ones
        // here. The types are split at slot 16: action positions come from the start of the array,
        // attack positions from types + kFirstAttackPos.
        const char* stages[S::kMaxStages];
        const char* types[S::kPositions];
        for (int32_t i = 0; i < S::kMaxStages; ++i) stages[i] = stage_names[i];
        for (int32_t i = 0; i < S::kPositions; ++i) types[i] = type_names[i];
        csActorAnimStates::SetStageNames(stages, S::kMaxStages);
        csActorAnimStates::SetActionPosNames(types, S::kPositionsPerKind, types + S::kFirstAttackPos,
                                             S::kPositionsPerKind);
        // Unlike the reader's buffers, the static tables outlive the load, so the lists that the
        // FillCallback methods give out stay valid after it.
        for (int32_t i = 0; i < S::kMaxStages; ++i) S::s_actions_names_list[i] = S::s_actions_names[i];
        for (int32_t i = 0; i < S::kPositions; ++i) S::s_action_pos_names_list[i] = S::s_action_pos_names[i];
    }

    bool Read(DefFileObject& file)
    {
        // A stage count other than zero is the mark that definitions are loaded; Destroy has to
        // set it back before another read is accepted.
        if (S::s_actions_cnt != 0 || !file.IsValid()) return false;
        ReadStages(file);
        // Has to run before the positions are read: ReadPositions continues from the current
        // counts, and a later reset would wipe the stage links it has just written.
        ResetPositions();
        ReadPositions(file, "action_pos_names", 0, S::s_action_pos_names, S::s_action_pos_names_cnt);
        ReadPositions(file, "attack_pos_names", S::kFirstAttackPos, S::s_attack_pos_names, S::s_attack_pos_names_cnt);
        LinkReusedLinesOfFire();
        Publish();
        return true;
    }
};

bool AIActionPointStages::LoadDef(const char* file)
{
    // Tested before the file is opened, so that a repeated call costs no file access; Read tests
    // the count again for both ways of loading.
    if (!file || s_actions_cnt != 0) return false;
    DefFileObject definitions(file, false);
    return AIActionPointStagesReader().Read(definitions);
}

bool AIActionPointStages::LoadDefFromText(const char* name, const char* text, uint32_t size)
{
    if (!text || s_actions_cnt != 0) return false;
    DefFileObject definitions(name ? name : "", text, size);
    return AIActionPointStagesReader().Read(definitions);
}

void AIActionPointStages::Destroy()
{
    ClearNames(s_actions_names, kMaxStages);
    ClearNames(s_actions_defs, kMaxStages);
    // This is what lets LoadDef read again.
    s_actions_cnt = 0;
    AIActionPointStagesReader::ResetPositions();
    for (bool& used : s_actions_to_load) used = false;
    // Pointers obtained from GetAttackPosInfo must not be used past this point. With the list
    // empty, CalcAttackPos will also compute again.
    s_attack_pos_info_list.Free();
    csActorAnimStates::ClearDefinedNames();
}

void AIActionPointStages::InitStages(const int32_t* point_stages, int32_t count)
{
    // Marks of the previous level are cleared first, so a null list leaves no stage in use.
    // Indices outside 0 to 25 are passed over: the list 12, -1, 12, 30 marks stage 12 alone.
    for (bool& used : s_actions_to_load) used = false;
    for (int32_t i = 0; point_stages && i < count; ++i)
        if (point_stages[i] >= 0 && point_stages[i] < kMaxStages) s_actions_to_load[point_stages[i]] = true;
    s_pine_pos_sign = CalcStringCRC32(kPinBone);
}

void AIActionPointStages::LoadMixerAnims(asActorAnimationMixer* mixer, const bool* stages)
{
    if (!mixer) return;
    const SPtrReference<asAnimationDescriptor> descriptor = mixer->GetAnimationDescriptor();
    // The flag belongs to the descriptor, so mixers that share one load its files a single time.
    // The stages asked for in the first call therefore decide what is loaded; a later call with
    // other marks adds nothing.
    if (!descriptor.isNull() && !descriptor->GetCoverAnimationsLoaded()) {
        for (int32_t s = 0; s < s_actions_cnt; ++s)
            if ((!stages || stages[s]) && s_actions_defs[s][0])
                descriptor->LoadAnimations(s_actions_defs[s], 0, csActorAnimStates::GetStageName(s));
        descriptor->SetCoverAnimationsLoaded(true);
    }
    // Comes after the loading because CalcAttackPos looks for its transitions in the same
    // descriptor. Without a mesh it replaces the mixer's own animable object for each clip it
    // plays. It returns at once when the table already has records.
    if (g_is_editor_version) CalcAttackPos(mixer, nullptr);
}

void AIActionPointStages::LoadActorAnimations(BaseActor* actor)
{
    if (actor) LoadMixerAnims(actor->GetAnimationMixer(), s_actions_to_load);
}

AIAttackPosInfo* AIActionPointStages::GetAttackPosInfo(int32_t stage, int32_t attack_pos)
{
    // CalcAttackPos asks here before it measures, which keeps one record per pair: once stage 12
    // and position 17 are measured from one action position, the transitions from the other action
    // positions are passed over.
    for (AIAttackPosInfo& info : s_attack_pos_info_list)
        if (info.stage == stage && info.attack_pos == attack_pos) return &info;
    return nullptr;
}

void AIActionPointStages::FillCallbackAnims(const char**& names, int32_t& count)
{
    // The array has kMaxStages entries, of which only the first count hold names that were read.
    names = s_actions_names_list;
    count = s_actions_cnt;
}

void AIActionPointStages::FillCallbackActionsPos(const char**& names, int32_t& count)
{
    names = s_action_pos_names_list;
    count = s_action_pos_names_cnt;
}

const char* AIActionPointStages::GetPackName(int32_t stage)
{
    return stage >= 0 && stage < s_actions_cnt ? s_actions_names[stage] : "";
}

const char* AIActionPointStages::GetStageDefinitionFile(int32_t stage)
{
    // An empty entry means that no usable "file" command came before the stage; it is turned into
    // null, while the name getters answer "" for a bad index.
    return stage >= 0 && stage < s_actions_cnt && s_actions_defs[stage][0] ? s_actions_defs[stage] : nullptr;
}

const char* AIActionPointStages::GetActionPosDisplayName(int32_t i)
{
    return i >= 0 && i < s_action_pos_names_cnt ? s_action_pos_names[i] : "";
}

const char* AIActionPointStages::GetAttackPosDisplayName(int32_t i)
{
    // The index counts attack positions from zero: 1 is the display name of position 17, whereas
    // GetAttackPosStage and GetAttackPosReuseRaycast expect the 17 itself.
    return i >= 0 && i < s_attack_pos_names_cnt ? s_attack_pos_names[i] : "";
}

int32_t AIActionPointStages::GetAttackPosStage(int32_t attack_pos)
{
    // The table is indexed by the full position number, so no 16 is subtracted; slots 0 to 15 are
    // not written by the reader and stay -1.
    return attack_pos >= kFirstAttackPos && attack_pos < kPositions ? s_attack_pos_stages[attack_pos] : -1;
}

int32_t AIActionPointStages::GetAttackPosReuseRaycast(int32_t attack_pos)
{
    return attack_pos >= kFirstAttackPos && attack_pos < kPositions ? s_attack_pos_reuse_raycast[attack_pos] : -1;
}

// Bounded by the table size and not by the stage count, the same range that InitStages accepts
// when it sets the marks.
bool AIActionPointStages::IsStageInUse(int32_t stage) { return stage >= 0 && stage < kMaxStages && s_actions_to_load[stage]; }
