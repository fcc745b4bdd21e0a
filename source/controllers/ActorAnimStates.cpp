/*
 * Turns animation state values into names, and those names into category indices of one animation
 * descriptor, so that later look-ups are plain array reads. The name tables are shared by all
 * instances; those for stages and action positions are writable and must be filled before an
 * instance is built, because BuildIndices reads them through GetStateName. Create hands out
 * counted instances from a static list. The constructor subscribes to the descriptor's updates and
 * resolves the names, and an update resolves them again. Bot speeds belong to the instance, while
 * player speeds are constants chosen by session type.
 */
#include "controllers/ActorAnimStates.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"

namespace {

const char* const s_movement_type_strings[MT_COUNT] = {"stand",      "walk",       "run",        "movement_0", "movement_1",
                                                       "movement_2", "movement_3", "movement_4", "movement_5", "movement_6",
                                                       "movement_7", "movement_8", "movement_9"};
// Clockwise from forward in steps of 45 degrees, in the order of eMoveDirectionType; the texts are
// also the category names looked up in the descriptor.
const char* const s_move_direction_type_strings[MDT_COUNT] = {"forward",       "straferight45", "straferight90",
                                                              "straferight135", "backward",      "strafeleft135",
                                                              "strafeleft90",  "strafeleft45"};
const char* const s_aim_type_strings[AT_COUNT] = {"noaim", "aim", "blindaim"};
const char* const s_injury_type_strings[csActorAnimStates::kInjuries] = {
    "noinjury", "abdomen",   "leftchest",    "rightchest",    "leftcalf",      "rightcalf",
    "leftthigh", "rightthigh", "leftforearm", "rightforearm", "leftupperarm", "rightupperarm"};
const char* const s_weapon_type_strings[WT_COUNT] = {"pistol", "assaultrifle", "rpg", "handgrip_rifle", "smg", "knife"};

// Filled from the action-point definitions (ai/navigation/AIActionPointStages.h); unused entries
// stay empty.
char s_stage_type_strings[ST_COUNT][csActorAnimStates::kNameSize];
char s_action_pos_type_strings[csActorAnimStates::kActionPositions][csActorAnimStates::kNameSize];

// Four speed sets of [movement type][direction]: stand 0, walk 1.3, run 6.
constexpr float kBotWalk = 1.3f;
constexpr float kBotRun = 6.0f;

float DefaultBotSpeed(int32_t type) { return type == MT_WALK ? kBotWalk : type == MT_RUN ? kBotRun : 0.0f; }

// The 255 rules of the speed look-ups: type 255 is walk, direction 255 forward.
bool NormaliseSpeedArguments(int32_t& type, int32_t& direction)
{
    // The references are to the caller's own parameters, so it goes on to index with the replaced
    // values: (255, 255) becomes (1, 0), walk forward.
    if (type == csActorAnimStates::kUnspecified) type = MT_WALK;
    if (direction == csActorAnimStates::kUnspecified) direction = MDT_FORWARD;
    // The speed tables have rows for stand, walk and run only, so the movement types 3 to 12 are
    // refused here.
    return type >= 0 && type <= MT_RUN && direction >= 0 && direction < MDT_COUNT;
}

// A name that does not fit its buffer leaves the entry empty.
void SetNames(char (*table)[csActorAnimStates::kNameSize], int32_t capacity, const char* const* names, int32_t count)
{
    // Runs over the whole table, not just the given names, so a shorter list also clears what an
    // earlier, longer one left behind.
    for (int32_t i = 0; i < capacity; ++i) {
        const char* name = (names && i < count && names[i]) ? names[i] : "";
        if (std::strlen(name) >= size_t(csActorAnimStates::kNameSize)) name = "";
        std::snprintf(table[i], sizeof table[i], "%s", name);
    }
}

}  // namespace

const float csActorAnimStates::s_movement_speeds_player[3] = {0.0f, 5.6f, 5.6f};
const float csActorAnimStates::s_movement_speeds_player_mp[3] = {0.0f, 1.7f, 5.2f};
SimpleListDynamic<csActorAnimStates*, 4, 0> csActorAnimStates::s_actor_anim_states_list;
uint64_t csActorAnimStates::s_indices_builds = 0;

const char* csActorAnimStates::GetStateName(int32_t dimension, int32_t value)
{
    if (dimension < 0 || dimension >= kStateDimensions || value < 0 || value >= s_actor_anim_state_counts[dimension])
        return "";
    switch (dimension) {
    case AAS_MOVEMENT_TYPE: return s_movement_type_strings[value];
    case AAS_MOVE_DIRECTION: return s_move_direction_type_strings[value];
    case AAS_STAGE: return s_stage_type_strings[value];
    case AAS_AIM_TYPE: return s_aim_type_strings[value];
    case AAS_INJURY: return s_injury_type_strings[value];
    case AAS_WEAPON_TYPE: return s_weapon_type_strings[value];
    default: return s_action_pos_type_strings[value];
    }
}

void csActorAnimStates::SetStageNames(const char* const* names, int32_t count)
{
    SetNames(s_stage_type_strings, ST_COUNT, names, count);
}

void csActorAnimStates::SetActionPosNames(const char* const* actions, int32_t actionCount, const char* const* attacks,
                                          int32_t attackCount)
{
    SetNames(s_action_pos_type_strings, kActionNames, actions, actionCount);
    // Attack names share the table with the action names: attack 2 becomes action position 16 + 2
    // = 18. Each half has its own capacity, so surplus actions cannot spill into the attacks.
    SetNames(s_action_pos_type_strings + kActionNames, kActionPositions - kActionNames, attacks, attackCount);
}

void csActorAnimStates::ClearDefinedNames()
{
    SetStageNames(nullptr, 0);
    SetActionPosNames(nullptr, 0, nullptr, 0);
}

csActorAnimStates* csActorAnimStates::Create(const SPtrReference<asAnimationDescriptor>& descriptor,
                                             uint32_t templateKey)
{
    for (csActorAnimStates* states : s_actor_anim_states_list) {
        // Descriptors are compared by address. The template key keeps apart the bot speeds of
        // templates that use the same descriptor.
        if (states->m_descriptor.get() == descriptor.get() && states->m_template_key == templateKey) {
            states->AddReference();
            return states;
        }
    }
    auto* states = new csActorAnimStates(descriptor, templateKey);
    states->m_references = 1;
    s_actor_anim_states_list.Add(states);
    return states;
}

void csActorAnimStates::RemoveReference()
{
    if (--m_references > 0) return;
    // Unlisted before it is deleted, or a later Create could return the dead instance.
    s_actor_anim_states_list.Remove(this);
    delete this;
}

void csActorAnimStates::DestroyAll()
{
    // Reference counts are ignored, so a pointer still held elsewhere must not be used or released
    // after this. The destructor leaves the list alone, which lets the loop delete while walking
    // it.
    for (csActorAnimStates* states : s_actor_anim_states_list) delete states;
    s_actor_anim_states_list.Free();
}

// Both pointer tables lead to arrays inside this object, in slot order and transition order. A
// copy would point into its source, so copying has to stay disabled.
csActorAnimStates::csActorAnimStates(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t templateKey)
    : m_update_slot(this, &csActorAnimStates::resourceUpdated),
      m_descriptor(descriptor),
      m_template_key(templateKey),
      m_category_pointers{m_movement, m_direction, m_stage, m_aim, m_injury, m_weapon, m_action_pos},
      m_transition_pointers{m_t_movement, m_t_direction, m_tt_direction, m_t_stage, m_t_aim, m_t_action_pos}
{
    if (m_descriptor) m_descriptor->addUpdateSlot(&m_update_slot);
    BuildIndices();
    // Only sets 0 to 3 start with speeds; sets 4 to 9 read as 0 until SetMovementSpeedBot fills
    // them.
    for (int32_t set = 0; set < kDefaultSpeedSets; ++set)
        for (int32_t type = 0; type <= MT_RUN; ++type)
            for (int32_t direction = 0; direction < MDT_COUNT; ++direction)
                m_bot_speeds[set][type][direction] = DefaultBotSpeed(type);
}

csActorAnimStates::~csActorAnimStates()
{
    // The descriptor can outlive this object and would otherwise call a slot that no longer
    // exists.
    if (m_descriptor) m_descriptor->removeUpdateSlot(&m_update_slot);
}

// Any kind of update rebuilds everything. The arrays are rewritten in place, so pointers from
// GetCategoryIndices stay valid while their contents may change; the serial shows that they did.
void csActorAnimStates::resourceUpdated(ResourceOwner::UpdateType, ResourceOwner*) { BuildIndices(); }

void csActorAnimStates::BuildIndices()
{
    // One counter serves all instances and rises before use, so the first build is number 1 and 0
    // is never the serial of a build.
    m_indices_serial = ++s_indices_builds;
    const asAnimationDescriptor* descriptor = m_descriptor.get();
    m_extended.Clear();
    if (descriptor) {
        for (int32_t i = 0; i < descriptor->GetCategoriesCount(); ++i) {
            const char* name = descriptor->GetCategories()[i].name;
            if (!name || strncasecmp(name, "tex", 3) == 0) continue;
            m_extended.Add(ExtendedTransition{CalcStringCRC32(name), i});
        }
    }
    const auto category = [descriptor](const char* name) {
        return (descriptor && name && *name) ? descriptor->GetCategoryIndex(name) : -1;
    };
    static constexpr const char* kNamed[NC_COUNT] = {"master",  "transition", "jump",    "sprint",
                                                     "death",   "reload",     "hit",     "recover",
                                                     "hit_run", "hit_stand",  "hit_loop",   "idle"};
    for (int32_t n = 0; n < NC_COUNT; ++n) m_named[n] = category(kNamed[n]);
    for (int32_t d = 0; d < kStateDimensions; ++d) {
        // The pointers are const for readers, but the arrays behind them are this object's own
        // writable members, so the cast is legal.
        auto* indices = const_cast<int32_t*>(m_category_pointers[d]);
        for (int32_t v = 0; v < s_actor_anim_state_counts[d]; ++v) indices[v] = category(GetStateName(d, v));
    }
    // Transition dimension d names the values of this state slot.
    static constexpr int32_t kTransitionSlot[kTransitionDimensions] = {AAS_MOVEMENT_TYPE, AAS_MOVE_DIRECTION,
                                                                       AAS_MOVE_DIRECTION, AAS_STAGE,
                                                                       AAS_AIM_TYPE,       AAS_ACTION_POS};
    for (int32_t d = 0; d < kTransitionDimensions; ++d) {
        auto* indices = const_cast<int32_t*>(m_transition_pointers[d]);
        // Dimension 2 is the second direction array. Direction 7, "strafeleft45", is looked up as
        // "tstrafeleft45" for dimension 1 and as "ttstrafeleft45" for dimension 2.
        const char* prefix = d == 2 ? "tt" : "t";
        for (int32_t v = 0; v < s_transition_counts[d]; ++v) {
            const char* name = GetStateName(kTransitionSlot[d], v);
            if (!*name) {
                // Without this test the bare prefix would be looked up as a category. The 0
                // differs from the -1 given to a name the descriptor lacks.
                indices[v] = 0;
                continue;
            }
            char text[256];
            std::snprintf(text, sizeof(text), "%s%s", prefix, name);
            indices[v] = category(text);
        }
    }
}

int32_t csActorAnimStates::GetExtendedTransitionCategory(uint32_t nameCrc) const
{
    for (const ExtendedTransition& entry : m_extended)
        if (entry.crc == nameCrc) return entry.category;
    return -1;
}

bool csActorAnimStates::GetStateIndices(const char* name, int32_t& dimension, int32_t& value)
{
    if (!name) return false;
    for (int32_t d = 0; d < kStateDimensions; ++d) {
        for (int32_t v = 0; v < s_actor_anim_state_counts[d]; ++v) {
            const char* entry = GetStateName(d, v);
            // Skipping unused entries keeps an empty name from matching one of them. "Run" gives
            // slot 0, value 2; when nothing matches, both outputs keep their old values.
            if (!*entry || strcasecmp(entry, name) != 0) continue;
            dimension = d;
            value = v;
            return true;
        }
    }
    return false;
}

float csActorAnimStates::GetMovementSpeedsPlayer(int32_t type)
{
    if (type < 0 || type > MT_RUN) return 0.0f;
    return SessionManager::IsMultiplayer() ? s_movement_speeds_player_mp[type] : s_movement_speeds_player[type];
}

void csActorAnimStates::SetMovementSpeedBot(int32_t type, int32_t direction, int32_t set, float speed)
{
    // The negated comparison refuses NaN along with negative speeds. The shorthand 255 is not
    // translated here, so it fails the range check and nothing is stored.
    if (!(speed >= 0.0f) || type < 0 || type > MT_RUN || direction < 0 || direction >= MDT_COUNT || set < 0 ||
        set >= kSpeedSets)
        return;
    m_bot_speeds[set][type][direction] = speed;
}

float csActorAnimStates::GetMovementSpeedsBot(int32_t type, int32_t direction, int32_t set) const
{
    if (set < 0 || set >= kSpeedSets || !NormaliseSpeedArguments(type, direction)) return 0.0f;
    return m_bot_speeds[set][type][direction];
}

float csActorAnimStates::GetDefaultMovementSpeedsBot(int32_t type, int32_t direction, int32_t set)
{
    if (set < 0 || set > 2 || !NormaliseSpeedArguments(type, direction)) return 0.0f;
    return DefaultBotSpeed(type);
}
