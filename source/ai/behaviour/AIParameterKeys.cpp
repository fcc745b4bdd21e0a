/*
 * Ties the text names of AI settings to the fields of their records, so that XML attributes and
 * scripts can set them through the same tables. A table entry holds a name, a value type and a
 * function that finds the field in a record passed as void*. File data runs from ReadAISection,
 * which makes the section's record inside the mood, through ReadAIKeys, which looks up the
 * attributes, to SetFromFile, which converts by type. A script change looks up its entry with
 * FindAIScriptKey and passes it to SetAIKeyFromScript, which checks the text and answers with a
 * result code.
 */
#include "ai/behaviour/AIParameterKeys.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "ai/behaviour/AIParameterValues.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"

namespace tvk {
namespace {

// ---- Building the tables: each key is bound to its field, and its type is checked against the
// field's at compile time.

template <class T>
struct MemberOf;
// Splits a pointer to member into the class that declares the member and the member's type. For a
// member named through a derived class, the language gives the pointer the base class's type, so
// Record comes out as the base.
template <class Record_, class Field_>
struct MemberOf<Field_ Record_::*> {
    using Record = Record_;
    using Field = Field_;
};

// `Record` is the section's record type, which may hold the member through a base.
template <class Record, auto Member>
void* FieldOf(void* record)
{
    // The cast trusts the caller: the void pointer must be the address of a Record object itself,
    // not of one of its bases. Nothing checks this at run time.
    return &(static_cast<Record*>(record)->*Member);
}

// The primary template covers the types without a specialisation below, so IntDec, IntAny, Stage
// and Movement all need an int32_t field. Mixing up two of those four therefore still compiles.
template <AIKeyType Type>
struct FieldTypeOf {
    using type = int32_t;  // integers, stages and movements
};
template <>
struct FieldTypeOf<AIKeyType::Range> {
    using type = float;
};
template <>
struct FieldTypeOf<AIKeyType::Float> {
    using type = float;
};
template <>
struct FieldTypeOf<AIKeyType::Bool> {
    using type = bool;
};
template <>
struct FieldTypeOf<AIKeyType::Bool3> {
    using type = AI3Bool;
};
template <>
struct FieldTypeOf<AIKeyType::Text> {
    using type = std::string;
};

// `script_name` defaults to the attribute's name.
template <auto Member, AIKeyType Type = AIKeyType::Range, class Record = typename MemberOf<decltype(Member)>::Record>
constexpr AIKeyDef Key(const char* name, const char* script_name = nullptr)
{
    using Field = typename MemberOf<decltype(Member)>::Field;
    // Stops a table entry whose field would be written as the wrong type through a void pointer.
    // An int32_t field listed without a type argument defaults to Range, which needs a float, so
    // it does not compile.
    static_assert(std::is_same_v<Field, typename FieldTypeOf<Type>::type>, "key type does not fit its field");
    // A record named explicitly must be the member's own class or derive from it, which is what
    // makes the member access in FieldOf valid.
    static_assert(std::is_base_of_v<typename MemberOf<decltype(Member)>::Record, Record>);
    // The instantiated FieldOf erases the record and field types, so keys of different records
    // share one AIKeyDef type and fit in plain arrays.
    return AIKeyDef{name, script_name ? script_name : name, Type, &FieldOf<Record, Member>};
}

// A null script name is the mark FindAIScriptKey skips, so such a key is read from attributes but
// cannot be found by a script.
template <auto Member, AIKeyType Type = AIKeyType::Range, class Record = typename MemberOf<decltype(Member)>::Record>
constexpr AIKeyDef FileOnlyKey(const char* name)
{
    AIKeyDef key = Key<Member, Type, Record>(name);
    key.script_name = nullptr;
    return key;
}

// Puts a newly made record in the mood's slot and returns it untyped for the key functions. The
// mood owns the record. A record already in the slot is destroyed, so pointers to it from an
// earlier make or find must not be kept.
template <auto Slot>
void* MakeSection(AIMoodParams& mood)
{
    auto& slot = mood.*Slot;
    // The slot variable is a reference, so the reference has to be stripped from its type before
    // element_type can be named.
    slot = std::make_unique<typename std::remove_reference_t<decltype(slot)>::element_type>();
    return slot.get();
}

// Returns null while the section has not been made for this mood, so callers have to test the
// result before setting a key on it.
template <auto Slot>
void* FindSection(AIMoodParams& mood)
{
    return (mood.*Slot).get();
}

// Short names keep the tables to one line per key. An entry with no type argument is a Range.
constexpr AIKeyType kFloat = AIKeyType::Float;
constexpr AIKeyType kIntDec = AIKeyType::IntDec;
constexpr AIKeyType kIntAny = AIKeyType::IntAny;
constexpr AIKeyType kBool = AIKeyType::Bool;
constexpr AIKeyType kBool3 = AIKeyType::Bool3;
constexpr AIKeyType kText = AIKeyType::Text;
constexpr AIKeyType kStage = AIKeyType::Stage;
constexpr AIKeyType kMovement = AIKeyType::Movement;

// ---- The tables, keys in the order of their records' fields.

using Calm = AIAnimalCalmParams;
// Three sections share this table, and FieldOf casts their records to AIAnimalCalmParams. Their
// slots must therefore hold that type. The compiler cannot check it, because the record travels as
// a void pointer.
constexpr AIKeyDef kCalmKeys[] = {
    Key<&Calm::random_path_min_time>("random_path_min_time"),
    Key<&Calm::random_path_max_time>("random_path_max_time"),
    Key<&Calm::idle_min_time>("idle_min_time"),
    Key<&Calm::idle_max_time>("idle_max_time"),
};

using PredatorAlerted = AIAnimalPredatorAlertedParams;
// The first key goes by two names: files use close_fight_switch_distance and scripts use
// close_combat_switch_distance. Neither side accepts the other's name. hit_run_away has no type
// argument and so is a float range, unlike run_and_attack.
constexpr AIKeyDef kPredatorAlertedKeys[] = {
    Key<&PredatorAlerted::close_fight_switch_distance>("close_fight_switch_distance", "close_combat_switch_distance"),
    Key<&PredatorAlerted::hit_run_away>("hit_run_away"),
    Key<&PredatorAlerted::hit_run_away_min_distance>("hit_run_away_min_distance"),
    Key<&PredatorAlerted::hit_run_away_max_distance>("hit_run_away_max_distance"),
    Key<&PredatorAlerted::hit_run_away_anim_stage, kIntAny>("hit_run_away_anim_stage"),
    Key<&PredatorAlerted::allow_multiple_attackers, kIntDec>("allow_multiple_attackers"),
    Key<&PredatorAlerted::max_flee_count, kIntDec>("max_flee_count"),
    Key<&PredatorAlerted::run_and_attack, kBool>("run_and_attack"),
};

using Ranged = AIAnimalRangedAlertedParams;
// Two of these keys also have a separate script name, with close_combat in place of close_fight.
constexpr AIKeyDef kRangedAlertedKeys[] = {
    Key<&Ranged::close_fight_switch_distance>("close_fight_switch_distance", "close_combat_switch_distance"),
    Key<&Ranged::active_range>("active_range"),
    Key<&Ranged::shooting_range>("shooting_range"),
    Key<&Ranged::close_fight_range>("close_fight_range", "close_combat_range"),
};

using Pack = AIAnimalPackParams;
// hit_run_away_anim_stage is IntDec here but IntAny in the predator table, so the same attribute
// text is read from a file with a different ReadAIInt flag. From a script both are read alike.
constexpr AIKeyDef kPackKeys[] = {
    Key<&Pack::time_between_attacks_min>("time_between_attacks_min"),
    Key<&Pack::time_between_attacks_max>("time_between_attacks_max"),
    Key<&Pack::time_between_attacks_small_group>("time_between_attacks_small_group"),
    Key<&Pack::attackers_count, kIntDec>("attackers_count"),
    Key<&Pack::first_attackers_count, kIntDec>("first_attackers_count"),
    Key<&Pack::aggression_count, kIntDec>("aggression_count"),
    Key<&Pack::aggression_range>("aggression_range"),
    Key<&Pack::attack_range>("attack_range"),
    Key<&Pack::prohibited_range>("prohibited_range"),
    Key<&Pack::proximity_attack_range>("proximity_attack_range"),
    Key<&Pack::aggression_fov>("aggression_fov"),
    Key<&Pack::max_flee_count, kIntDec>("max_flee_count"),
    Key<&Pack::hit_run_away>("hit_run_away"),
    Key<&Pack::hit_run_away_min_distance>("hit_run_away_min_distance"),
    Key<&Pack::hit_run_away_max_distance>("hit_run_away_max_distance"),
    Key<&Pack::hit_run_away_anim_stage, kIntDec>("hit_run_away_anim_stage"),
};

constexpr AIKeyDef kATAKeys[] = {
    Key<&AIAnimalATAParams::use_variable_speed, kBool>("use_variable_speed"),
};

// The shared boss keys must name their record as the third template argument, which means spelling
// out the second one too, even though it is the default.
constexpr AIKeyType kRange = AIKeyType::Range;

// The keys of the boss and the hyena boss share, bound to the fields of either record.
template <class Record>
constexpr std::array<AIKeyDef, 7> BossCommonKeys()
{
    using Common = AIAnimalBossCommonParams;
    // Without the explicit Record, the keys would deduce AIAnimalBossCommonParams and cast the
    // void pointer straight to that base. Naming the full record lets the compiler apply the
    // offset of the base within it.
    return {
        Key<&Common::attack_range, kRange, Record>("attack_range"),
        Key<&Common::sweep_attack_range, kRange, Record>("sweep_attack_range"),
        Key<&Common::min_run_distance, kRange, Record>("min_run_distance"),
        Key<&Common::max_run_distance, kRange, Record>("max_run_distance"),
        Key<&Common::min_wait_time, kRange, Record>("min_wait_time"),
        Key<&Common::max_wait_time, kRange, Record>("max_wait_time"),
        Key<&Common::low_health_percent, kRange, Record>("low_health_percent"),
    };
}

// Copies both lists into one array at compile time, since AISectionDef takes a single span of
// keys. The value-initialised array is needed because a constexpr function fills it afterwards.
template <size_t A, size_t B>
constexpr std::array<AIKeyDef, A + B> Joined(const std::array<AIKeyDef, A>& first,
                                             const std::array<AIKeyDef, B>& second)
{
    std::array<AIKeyDef, A + B> keys{};
    for (size_t i = 0; i < A; ++i) keys[i] = first[i];
    for (size_t i = 0; i < B; ++i) keys[A + i] = second[i];
    return keys;
}

using Boss = AIAnimalBossParams;
// The seven shared keys come first and the eight of the boss alone follow, giving 15: keys[7] is
// very_low_health_percent. That key is for files only. The two kFloat keys take one number, so the
// position given to the read has no effect on them.
constexpr auto kBossKeys = Joined(BossCommonKeys<Boss>(), std::array{
    FileOnlyKey<&Boss::very_low_health_percent>("very_low_health_percent"),
    Key<&Boss::attack_after_tpc, kBool>("attack_after_tpc"),
    Key<&Boss::weak_spot_timer>("weak_spot_timer"),
    Key<&Boss::max_attacks_in_row, kIntDec>("max_attacks_in_row"),
    Key<&Boss::max_attacking_time, kFloat>("max_attacking_time"),
    Key<&Boss::use_weak_spot_anim, kBool>("use_weak_spot_anim"),
    Key<&Boss::hits_for_attack, kIntDec>("hits_for_attack"),
    Key<&Boss::skip_idle_dist, kFloat>("skip_idle_dist"),
});

// The hyena boss has no keys of its own, so its table is the shared list bound to its own record
// type.
constexpr auto kBossHyenaKeys = BossCommonKeys<AIAnimalBossHyenaParams>();

constexpr AIKeyDef kBossSimpleKeys[] = {
    Key<&AIAnimalBossSimpleParams::attack_range>("attack_range"),
};

using Path = AIPathParams;
// use_look_at is a three-state value here, so a path that leaves it out can be told apart from one
// that says false, as long as the field starts as unknown.
constexpr AIKeyDef kPathKeys[] = {
    Key<&Path::turn_speed>("turn_speed"),
    Key<&Path::move_speed_max>("move_speed_max"),
    Key<&Path::move_speed_min>("move_speed_min"),
    Key<&Path::move_speed_distance>("move_speed_distance"),
    Key<&Path::reduce_deflections>("reduce_deflections"),
    Key<&Path::start_deflections>("start_deflections"),
    Key<&Path::full_deflections>("full_deflections"),
    Key<&Path::deflections_scale>("deflections_scale"),
    Key<&Path::deflections_frequency>("deflections_frequency"),
    Key<&Path::deflections_allowed, kBool>("deflections_allowed"),
    Key<&Path::use_look_at, kBool3>("use_look_at"),
    Key<&Path::avoid_radius>("avoid_radius"),
};

using RandomPath = AIRandomPathParams;
constexpr AIKeyDef kRandomPathKeys[] = {
    Key<&RandomPath::collision_distance>("collision_distance"),
    Key<&RandomPath::turn_speed>("turn_speed"),
    Key<&RandomPath::use_look_at, kBool3>("use_look_at"),
    Key<&RandomPath::avoid_player_distance>("avoid_player_distance"),
};

constexpr AIKeyDef kIdleKeys[] = {
    Key<&AIIdleParams::wait_min_time>("wait_min_time"),
    Key<&AIIdleParams::wait_max_time>("wait_max_time"),
    Key<&AIIdleParams::anim_turn_left90, kText>("anim_turn_left90"),
    Key<&AIIdleParams::anim_turn_right90, kText>("anim_turn_right90"),
};

using CloseFight = AICloseFightAnimalParams;
// The use_ keys without a type argument, such as use_ranged and use_squawk, are float ranges and
// not switches, so the text "true" is no proper value for them. The real booleans are turn_squawk,
// turn_attack and use_camera_sync.
constexpr AIKeyDef kCloseFightAnimalKeys[] = {
    Key<&CloseFight::dist_close_fight_run>("dist_close_fight_run"),
    Key<&CloseFight::dist_close_fight_run_attack>("dist_close_fight_run_attack"),
    Key<&CloseFight::dist_close_fight_run_lost>("dist_close_fight_run_lost"),
    Key<&CloseFight::dist_close_fight_run_stop_turn>("dist_close_fight_run_stop_turn"),
    Key<&CloseFight::dist_close_fight_ranged>("dist_close_fight_ranged"),
    Key<&CloseFight::dist_close_fight_ranged_min>("dist_close_fight_ranged_min"),
    Key<&CloseFight::dist_close_fight_stand>("dist_close_fight_stand"),
    Key<&CloseFight::dist_close_fight_use_run_min>("dist_close_fight_use_run_min"),
    Key<&CloseFight::time_without_action_go_away>("time_without_action_go_away"),
    Key<&CloseFight::time_without_action_stay_close_min>("time_without_action_stay_close_min"),
    Key<&CloseFight::time_without_action_stay_close_max>("time_without_action_stay_close_max"),
    Key<&CloseFight::use_damage_run>("use_damage_run"),
    Key<&CloseFight::use_ranged>("use_ranged"),
    Key<&CloseFight::use_attack_from_run>("use_attack_from_run"),
    Key<&CloseFight::defense_respawn_animation, kText>("defense_respawn_animation"),
    Key<&CloseFight::turn_speed>("turn_speed"),
    Key<&CloseFight::use_look_at, kBool3>("use_look_at"),
    Key<&CloseFight::end_action_stand_attack>("end_action_stand_attack"),
    Key<&CloseFight::end_action_run_away>("end_action_run_away"),
    Key<&CloseFight::use_squawk>("use_squawk"),
    Key<&CloseFight::run_away_after_hit>("run_away_after_hit"),
    Key<&CloseFight::turn_squawk, kBool>("turn_squawk"),
    Key<&CloseFight::turn_attack, kBool>("turn_attack"),
    Key<&CloseFight::use_camera_sync, kBool>("use_camera_sync"),
};

// The weights of one hit reaction; its attack is a name hash, read apart.
constexpr AIKeyDef kHitReactionKeys[] = {
    FileOnlyKey<&AIHitReactionParams::no_action>("no_action"),
    FileOnlyKey<&AIHitReactionParams::fall_action>("fall_action"),
    FileOnlyKey<&AIHitReactionParams::defense_mode>("defense_mode"),
};

// The first three "on_hit" children, in file order; later ones are ignored.
void ReadHitReactions(void* record, const XMLElement& element, float position)
{
    // The record arrives untyped through AISectionDef, so this function may be attached only to a
    // section whose slot holds AICloseFightAnimalParams.
    auto& close_fight = *static_cast<AICloseFightAnimalParams*>(record);
    int count = 0;
    // Passing the previous child makes GetElement carry on after it. Testing the count before the
    // body keeps the index inside the on_hit array.
    for (XMLElement* child = element.GetElement("on_hit"); child && count < AICloseFightAnimalParams::kHitReactions;
         child = element.GetElement("on_hit", child)) {
        AIHitReactionParams& reaction = close_fight.on_hit[count++];
        // The attack is stored as the CRC-32 of its name. A child without the attribute leaves the
        // reaction's attack as it was.
        if (const XMLAttribute* attack = child->GetAttribute("attack"); attack && attack->GetValue())
            reaction.attack = CalcStringCRC32(attack->GetValue());
        // The weights use the same reader as a section's own attributes, so a missing weight keeps
        // its value and the position applies to them too.
        ReadAIKeys(&reaction, kHitReactionKeys, *child, position);
    }
}

using Siege = AISiegeAnimalParams;
// use_look_at is a plain boolean in this table, whereas the path, random path and close fight
// tables have it as three-state. The field types differ as well, so the entries cannot be copied
// across unchanged.
constexpr AIKeyDef kSiegeAnimalKeys[] = {
    Key<&Siege::range>("range"),
    Key<&Siege::range_offset>("range_offset"),
    Key<&Siege::turn_speed>("turn_speed"),
    Key<&Siege::collision_distance>("collision_distance"),
    Key<&Siege::angry_animations_time>("angry_animations_time"),
    Key<&Siege::running_time_min>("running_time_min"),
    Key<&Siege::running_time_max>("running_time_max"),
    Key<&Siege::use_angry_animations, kBool>("use_angry_animations"),
    Key<&Siege::use_look_at, kBool>("use_look_at"),
};

constexpr AIKeyDef kAttackOpenSpaceKeys[] = {
    Key<&AIAttackOpenSpaceAnimalParams::attack_animation, kText>("attack_animation"),
};

using Special = AICloseFightSpecialParams;
// moving_range is a plain float, unlike the distances around it. The stage and movement keys take
// names in a file but integers from a script, because SetAIKeyFromScript does not translate names.
constexpr AIKeyDef kCloseFightSpecialKeys[] = {
    Key<&Special::stand_time_min>("stand_time_min"),
    Key<&Special::stand_time_max>("stand_time_max"),
    Key<&Special::attack_distance>("attack_distance"),
    Key<&Special::turn_speed>("turn_speed"),
    Key<&Special::moving_allowed, kBool>("moving_allowed"),
    Key<&Special::moving_range, kFloat>("moving_range"),
    Key<&Special::moving_anim_stage, kStage>("moving_anim_stage"),
    Key<&Special::moving_anim_type, kMovement>("moving_anim_type"),
    Key<&Special::use_squawk, kBool>("use_squawk"),
};

using Circling = AICirclingAnimalParams;
// The stage and movement keys here are open to scripts, which must pass them as integers.
constexpr AIKeyDef kCirclingAnimalKeys[] = {
    Key<&Circling::fov_degrees>("fov_degrees"),
    Key<&Circling::range>("range"),
    Key<&Circling::range_offset>("range_offset"),
    Key<&Circling::turn_speed>("turn_speed"),
    Key<&Circling::collision_distance>("collision_distance"),
    Key<&Circling::anim_stage, kStage>("anim_stage"),
    Key<&Circling::anim_movement, kMovement>("anim_movement"),
    Key<&Circling::anim_turn, kText>("anim_turn"),
    Key<&Circling::flock, kBool>("flock"),
};

// default_stage and default_movement take names from scripts too: the change by name handles them
// before this table.
using Main = AIMainParams;
// The name strings are looked up exactly as written, including "propability". Changing the
// spelling here would leave files and scripts that use it without a match.
constexpr AIKeyDef kMainKeys[] = {
    Key<&Main::noise_range_nervous>("noise_range_nervous"),
    Key<&Main::noise_range_alerted>("noise_range_alerted"),
    Key<&Main::noise_range_alerted_instant>("noise_range_alerted_instant"),
    Key<&Main::visual_range_nervous>("visual_range_nervous"),
    Key<&Main::visual_range_alerted>("visual_range_alerted"),
    Key<&Main::visual_range_alerted_instant>("visual_range_alerted_instant"),
    Key<&Main::visual_cone>("visual_cone"),
    Key<&Main::alert_countdown_time>("alert_countdown_time"),
    Key<&Main::nervous_decay_min>("nervous_decay_min"),
    Key<&Main::nervous_decay_max>("nervous_decay_max"),
    Key<&Main::nervous_decay_script>("nervous_decay_script"),
    Key<&Main::alert_decay_min>("alert_decay_min"),
    Key<&Main::alert_decay_max>("alert_decay_max"),
    Key<&Main::alert_decay_script>("alert_decay_script"),
    Key<&Main::alert_distribution_range>("alert_distribution_range"),
    Key<&Main::alert_distribution_propability>("alert_distribution_propability"),
    Key<&Main::alert_distribution_delay_min>("alert_distribution_delay_min"),
    Key<&Main::alert_distribution_delay_max>("alert_distribution_delay_max"),
    Key<&Main::nervous_distribution_range>("nervous_distribution_range"),
    Key<&Main::nervous_distribution_propability>("nervous_distribution_propability"),
    Key<&Main::nervous_distribution_delay_min>("nervous_distribution_delay_min"),
    Key<&Main::nervous_distribution_delay_max>("nervous_distribution_delay_max"),
    Key<&Main::ai_safe_path_radius>("ai_safe_path_radius"),
    FileOnlyKey<&Main::default_stage, kStage>("default_stage"),
    FileOnlyKey<&Main::default_movement, kMovement>("default_movement"),
    Key<&Main::variable_speed, kBool>("variable_speed"),
    Key<&Main::angle_degrees_for_max_tilt>("angle_degrees_for_max_tilt"),
    Key<&Main::tilt_time_dec>("tilt_time_dec"),
    Key<&Main::tilt_time_inc>("tilt_time_inc"),
    Key<&Main::play_sound_distance>("play_sound_distance"),
};

// One slot argument yields both the make and the find function, so the two cannot end up on
// different members of the mood. Sections without child elements leave read_children null.
template <auto Slot>
constexpr AISectionDef Section(const char* name, uint32_t module, std::span<const AIKeyDef> keys,
                               void (*read_children)(void*, const XMLElement&, float) = nullptr)
{
    return AISectionDef{name, module, keys, &MakeSection<Slot>, &FindSection<Slot>, read_children};
}

using Mood = AIMoodParams;
// The animal sections carry a module value, while path and those after it pass AIHL_NONE.
// AnimalAmbush has no keys, so reading it only makes its record.
constexpr AISectionDef kSections[] = {
    Section<&Mood::animal_deer_calm>("AnimalDeerCalm", AIHL_ANIMAL_DEER_CALM, kCalmKeys),
    Section<&Mood::animal_predator_calm>("AnimalPredatorCalm", AIHL_ANIMAL_PREDATOR_CALM, kCalmKeys),
    Section<&Mood::animal_predator_nervous>("AnimalPredatorNervous", AIHL_ANIMAL_PREDATOR_NERVOUS, kCalmKeys),
    Section<&Mood::animal_predator_alerted>("AnimalPredatorAlerted", AIHL_ANIMAL_PREDATOR_ALERTED,
                                            kPredatorAlertedKeys),
    Section<&Mood::animal_ranged_alerted>("AnimalRangedAlerted", AIHL_ANIMAL_RANGED_ALERTED, kRangedAlertedKeys),
    Section<&Mood::animal_pack>("AnimalPack", AIHL_ANIMAL_PACK, kPackKeys),
    Section<&Mood::animal_ata>("AnimalATA", AIHL_ANIMAL_ATA, kATAKeys),
    Section<&Mood::animal_ambush>("AnimalAmbush", AIHL_ANIMAL_AMBUSH, {}),
    Section<&Mood::animal_boss>("AnimalBoss", AIHL_ANIMAL_BOSS, kBossKeys),
    Section<&Mood::animal_boss_hyena>("AnimalBossHyena", AIHL_ANIMAL_BOSS_HYENA, kBossHyenaKeys),
    Section<&Mood::animal_boss_simple>("AnimalBossSimple", AIHL_ANIMAL_BOSS_SIMPLE, kBossSimpleKeys),
    Section<&Mood::path>("path", AIHL_NONE, kPathKeys),
    Section<&Mood::random_path>("random_path", AIHL_NONE, kRandomPathKeys),
    Section<&Mood::idle>("idle", AIHL_NONE, kIdleKeys),
    Section<&Mood::close_fight_animal>("close_fight_animal", AIHL_NONE, kCloseFightAnimalKeys, &ReadHitReactions),
    Section<&Mood::siege_animal>("siege_animal", AIHL_NONE, kSiegeAnimalKeys),
    Section<&Mood::attack_open_space_animal>("attack_open_space_animal", AIHL_NONE, kAttackOpenSpaceKeys),
    Section<&Mood::close_fight_special>("close_fight_special", AIHL_NONE, kCloseFightSpecialKeys),
    Section<&Mood::circling_animal>("circling_animal", AIHL_NONE, kCirclingAnimalKeys),
};
// Breaks the build when a section is added to the table without raising kSectionCount, or the
// other way round. It compares counts only, so one slot listed twice in place of another would
// still pass.
static_assert(std::size(kSections) == AIMoodParams::kSectionCount);

// Field must be exactly the type FieldTypeOf gives for the key's type. The check in Key holds the
// table to that, and the switches below have to keep to it.
template <class Field>
Field& FieldRef(void* record, const AIKeyDef& key)
{
    return *static_cast<Field*>(key.field(record));
}

// Converts attribute text by the key's type. Only Range uses the position; the other types give
// the same value wherever it stands. The text must not be null, which ReadAIKeys ensures.
void SetFromFile(void* record, const AIKeyDef& key, const char* text, float position)
{
    switch (key.type) {
    case AIKeyType::Range: ReadAIRange(text, position, FieldRef<float>(record, key)); break;
    case AIKeyType::Float: ReadAIFloat(text, FieldRef<float>(record, key)); break;
    case AIKeyType::IntDec: ReadAIInt(text, false, FieldRef<int32_t>(record, key)); break;
    case AIKeyType::IntAny: ReadAIInt(text, true, FieldRef<int32_t>(record, key)); break;
    // Only "true", in any letter case, sets the field. Any other text, including "1" or "yes",
    // counts as false and is not reported, whereas a script gets an error for it.
    case AIKeyType::Bool: FieldRef<bool>(record, key) = strcasecmp(text, "true") == 0; break;
    case AIKeyType::Bool3:
        // A file can give only true or false here, so "unknown" becomes false. The unknown state
        // survives a file read only when the attribute is absent.
        FieldRef<AI3Bool>(record, key) = strcasecmp(text, "true") == 0 ? AI3BOOL_TRUE : AI3BOOL_FALSE;
        break;
    case AIKeyType::Text: FieldRef<std::string>(record, key) = text; break;
    // Files hold stages and movements as names, and the field stores the integer that the lookup
    // returns.
    case AIKeyType::Stage: FieldRef<int32_t>(record, key) = StageFromName(text); break;
    case AIKeyType::Movement: FieldRef<int32_t>(record, key) = MovementFromName(text); break;
    }
}

}  // namespace

// The spans here and in AIMainKeys refer to constant tables with static storage, so callers may
// keep them, and pointers to their entries, for the whole run.
std::span<const AISectionDef> AISections() { return kSections; }

std::span<const AIKeyDef> AIMainKeys() { return kMainKeys; }

// Goes by the table and not by the element's attributes, so an attribute the table does not know
// is passed over without notice.
void ReadAIKeys(void* record, std::span<const AIKeyDef> keys, const XMLElement& element, float position)
{
    for (const AIKeyDef& key : keys) {
        const XMLAttribute* attribute = element.GetAttribute(key.name);
        // A missing attribute leaves the field alone, which is how a record's initial values serve
        // as defaults.
        if (attribute && attribute->GetValue()) SetFromFile(record, key, attribute->GetValue(), position);
    }
}

void ReadAISection(const AISectionDef& section, AIMoodParams& mood, const XMLElement& element, float position)
{
    // Makes a new record even if the mood already has this section. Reading the same section twice
    // does not merge: the second read starts again from the initial values.
    void* record = section.make(mood);
    ReadAIKeys(record, section.keys, element, position);
    // Runs after the attributes and on the same record, for content that does not fit the flat key
    // table.
    if (section.read_children) section.read_children(record, element, position);
}

// Compares with case, unlike the true and false values, and returns the first match or null.
// Sections reuse names such as turn_speed, so the caller has to choose the right key list first.
const AIKeyDef* FindAIScriptKey(std::span<const AIKeyDef> keys, const char* script_name)
{
    for (const AIKeyDef& key : keys)
        if (key.script_name && std::strcmp(key.script_name, script_name) == 0) return &key;
    return nullptr;
}

// Sets one field from script text and says why when it cannot. On any result other than AIXP_DONE
// the field keeps its old value. The record must be of the type the key was built for, and both it
// and the value must not be null.
AIXMLParamResult SetAIKeyFromScript(void* record, const AIKeyDef& key, const char* value)
{
    switch (key.type) {
    case AIKeyType::Range:
    case AIKeyType::Float: {
        // Reading into a local first protects the field from a failed conversion. A Range key
        // takes one plain number here, as a script has no position to pass.
        float read = 0.0f;
        if (!ReadAIFloat(value, read)) return AIXP_NOT_FLOAT;
        FieldRef<float>(record, key) = read;
        return AIXP_DONE;
    }
    case AIKeyType::IntDec:
    case AIKeyType::IntAny:
    case AIKeyType::Stage:
    case AIKeyType::Movement: {
        int32_t read = 0;
        // The flag is true for all four integer types, so an IntDec key is read more loosely here
        // than SetFromFile reads it. Stage and movement names are not looked up and count as not
        // an integer.
        if (!ReadAIInt(value, true, read)) return AIXP_NOT_INT;
        FieldRef<int32_t>(record, key) = read;
        return AIXP_DONE;
    }
    case AIKeyType::Bool: {
        const bool is_true = strcasecmp(value, "true") == 0;
        // Text that is neither word is refused, so a mistyped value cannot switch a setting off.
        if (!is_true && strcasecmp(value, "false") != 0) return AIXP_NOT_BOOL;
        FieldRef<bool>(record, key) = is_true;
        return AIXP_DONE;
    }
    case AIKeyType::Bool3: {
        // Unlike a file, a script can put the value back to unknown by saying so. Other words are
        // refused before the field is touched.
        AI3Bool read = AI3BOOL_UNKNOWN;
        if (strcasecmp(value, "true") == 0) read = AI3BOOL_TRUE;
        else if (strcasecmp(value, "false") == 0) read = AI3BOOL_FALSE;
        else if (strcasecmp(value, "unknown") != 0) return AIXP_NOT_BOOL3;
        FieldRef<AI3Bool>(record, key) = read;
        return AIXP_DONE;
    }
    // Text keys have script names and can be found, but setting one is turned down here.
    case AIKeyType::Text: return AIXP_NOT_FROM_SCRIPT;
    }
    // Reached only by a type that none of the cases handles, so a new AIKeyType needs its own case
    // here and in SetFromFile.
    return AIXP_UNKNOWN_KEY;
}

}  // namespace tvk
