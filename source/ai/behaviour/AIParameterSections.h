// AIParameterSections.h: the records of an AI parameter set: the main perception and movement
// values, the tuning sections of the behaviours, and the five moods that hold them.
//
// Every field starts at its built-in default, so a record made for a file holds the defaults of
// every key the file leaves out, and set 0 is a set of records made this way. Texts are animation
// or file names, empty for none; a special-animation id stays -1 until the special-animation
// manager resolves the name beside it. Records are plain data owned by their mood; behaviours
// keep pointers to them, valid until the parameter sets are deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ai/behaviour/AIParameterNames.h"

// AnimalDeerCalm, AnimalPredatorCalm and AnimalPredatorNervous share this layout.
struct AIAnimalCalmParams {
    float random_path_min_time = 5.0f;
    float random_path_max_time = 9.0f;
    float idle_min_time = 3.0f;
    float idle_max_time = 5.0f;
};

struct AIAnimalPredatorAlertedParams {
    float close_fight_switch_distance = 10.0f;
    float hit_run_away = 0.0f;
    float hit_run_away_min_distance = 5.0f;
    float hit_run_away_max_distance = 50.0f;
    int32_t hit_run_away_anim_stage = 3;
    int32_t allow_multiple_attackers = 999;
    int32_t max_flee_count = 1;
    bool run_and_attack = false;
};

struct AIAnimalRangedAlertedParams {
    float close_fight_switch_distance = 9.0f;
    float active_range = 60.0f;
    float shooting_range = 50.0f;
    float close_fight_range = 10.0f;
};

struct AIAnimalPackParams {
    float time_between_attacks_min = 2.0f;
    float time_between_attacks_max = 3.0f;
    float time_between_attacks_small_group = 3.0f;
    int32_t attackers_count = 2;
    int32_t first_attackers_count = 1;
    int32_t aggression_count = 999;
    float aggression_range = 4.0f;
    float attack_range = 3.0f;
    float prohibited_range = 0.0f;
    float proximity_attack_range = 3.0f;
    float aggression_fov = 80.0f;
    int32_t max_flee_count = 0;
    float hit_run_away = 0.0f;
    float hit_run_away_min_distance = 5.0f;
    float hit_run_away_max_distance = 50.0f;
    int32_t hit_run_away_anim_stage = 3;
};

struct AIAnimalATAParams {
    bool use_variable_speed = true;
};

// The ambush mood has nothing to tune; its record is there so that every module owns one, and
// reads as zero.
struct AIAnimalAmbushParams {
    uint32_t unused = 0;
};

// What the boss and the hyena boss share: their first seven keys.
struct AIAnimalBossCommonParams {
    float attack_range = 5.0f;
    float sweep_attack_range = 6.0f;
    float min_run_distance = 3.0f;
    float max_run_distance = 15.0f;
    float min_wait_time = 0.5f;
    float max_wait_time = 1.0f;
    float low_health_percent = 30.0f;
};

struct AIAnimalBossParams : AIAnimalBossCommonParams {
    float very_low_health_percent = 0.0f;
    bool attack_after_tpc = false;
    float weak_spot_timer = 0.0f;
    int32_t max_attacks_in_row = 1;
    float max_attacking_time = 10.0f;
    bool use_weak_spot_anim = true;
    int32_t hits_for_attack = 3;
    float skip_idle_dist = 999.0f;
};

struct AIAnimalBossHyenaParams : AIAnimalBossCommonParams {};

struct AIAnimalBossSimpleParams {
    float attack_range = 5.0f;
};

struct AIPathParams {
    float turn_speed = 6.28f;  // radians a second
    float move_speed_max = 20.0f;
    float move_speed_min = 0.3f;
    float move_speed_distance = 2.5f;
    float reduce_deflections = 2.0f;
    float start_deflections = 20.0f;
    float full_deflections = 15.0f;
    float deflections_scale = 1.0f;
    float deflections_frequency = 0.6f;
    bool deflections_allowed = true;
    AI3Bool use_look_at = AI3BOOL_UNKNOWN;
    float avoid_radius = 0.5f;
};

struct AIRandomPathParams {
    float collision_distance = 25.0f;
    float turn_speed = 5.0f;
    AI3Bool use_look_at = AI3BOOL_UNKNOWN;
    float avoid_player_distance = 10.0f;
};

struct AIIdleParams {
    float wait_min_time = 1.0f;
    float wait_max_time = 2.0f;
    std::string anim_turn_left90;
    std::string anim_turn_right90;
    int32_t anim_turn_left90_id = -1;
    int32_t anim_turn_right90_id = -1;
};

// How a close-fighting animal answers a hit by the attack of that name hash (0: none given).
struct AIHitReactionParams {
    uint32_t attack = 0;
    float no_action = 33.0f;
    float fall_action = 33.0f;
    float defense_mode = 34.0f;
};

struct AICloseFightAnimalParams {
    static constexpr int kHitReactions = 3;

    float dist_close_fight_run = 6.0f;
    float dist_close_fight_run_attack = 2.0f;
    float dist_close_fight_run_lost = 1000.0f;
    float dist_close_fight_run_stop_turn = 4.0f;
    float dist_close_fight_ranged = 5.0f;
    float dist_close_fight_ranged_min = 4.0f;
    float dist_close_fight_stand = 2.0f;
    float dist_close_fight_use_run_min = 0.0f;
    float time_without_action_go_away = 2.0f;
    float time_without_action_stay_close_min = 1.0f;
    float time_without_action_stay_close_max = 1.5f;
    float use_damage_run = 33.0f;
    float use_ranged = 33.0f;
    float use_attack_from_run = 34.0f;
    std::string defense_respawn_animation;
    int32_t defense_respawn_animation_id = -1;
    float turn_speed = 2.0f;
    AI3Bool use_look_at = AI3BOOL_UNKNOWN;
    float end_action_stand_attack = 50.0f;
    float end_action_run_away = 50.0f;
    float use_squawk = 100.0f;
    float run_away_after_hit = 50.0f;
    bool turn_squawk = true;
    bool turn_attack = true;
    bool use_camera_sync = true;
    AIHitReactionParams on_hit[kHitReactions];
};

struct AISiegeAnimalParams {
    float range = 10.0f;
    float range_offset = 2.0f;
    float turn_speed = 5.0f;
    float collision_distance = 4.0f;
    float angry_animations_time = 0.0f;
    float running_time_min = 8.0f;
    float running_time_max = 16.0f;
    bool use_angry_animations = true;
    bool use_look_at = true;
};

struct AIAttackOpenSpaceAnimalParams {
    std::string attack_animation;
    int32_t attack_animation_id = -1;
};

struct AICloseFightSpecialParams {
    float stand_time_min = 2.0f;
    float stand_time_max = 4.0f;
    float attack_distance = 6.0f;
    float turn_speed = 0.1f;
    bool moving_allowed = false;
    float moving_range = 10.0f;
    int32_t moving_anim_stage = 2;
    int32_t moving_anim_type = 2;
    bool use_squawk = false;
};

struct AICirclingAnimalParams {
    float fov_degrees = 90.0f;
    float range = 10.0f;
    float range_offset = 2.0f;
    float turn_speed = 2.0f;
    float collision_distance = 3.0f;
    int32_t anim_stage = 2;
    int32_t anim_movement = 2;
    std::string anim_turn;
    bool flock = true;
};

// One mood of a set: its high-level module and the sections of its behaviours, null where the
// file has none (a reader then takes set 0's).
struct AIMoodParams {
    static constexpr int kSectionCount = 19;

    uint8_t module_type = AIHL_NONE;
    std::unique_ptr<AIAnimalCalmParams> animal_deer_calm;
    std::unique_ptr<AIAnimalCalmParams> animal_predator_calm;
    std::unique_ptr<AIAnimalCalmParams> animal_predator_nervous;
    std::unique_ptr<AIAnimalPredatorAlertedParams> animal_predator_alerted;
    std::unique_ptr<AIAnimalRangedAlertedParams> animal_ranged_alerted;
    std::unique_ptr<AIAnimalPackParams> animal_pack;
    std::unique_ptr<AIAnimalATAParams> animal_ata;
    std::unique_ptr<AIAnimalAmbushParams> animal_ambush;
    std::unique_ptr<AIAnimalBossParams> animal_boss;
    std::unique_ptr<AIAnimalBossHyenaParams> animal_boss_hyena;
    std::unique_ptr<AIAnimalBossSimpleParams> animal_boss_simple;
    std::unique_ptr<AIPathParams> path;
    std::unique_ptr<AIRandomPathParams> random_path;
    std::unique_ptr<AIIdleParams> idle;
    std::unique_ptr<AICloseFightAnimalParams> close_fight_animal;
    std::unique_ptr<AISiegeAnimalParams> siege_animal;
    std::unique_ptr<AIAttackOpenSpaceAnimalParams> attack_open_space_animal;
    std::unique_ptr<AICloseFightSpecialParams> close_fight_special;
    std::unique_ptr<AICirclingAnimalParams> circling_animal;
};

// The "main" values of a set.
struct AIMainParams {
    float noise_range_nervous = 20.0f;
    float noise_range_alerted = 10.0f;
    float noise_range_alerted_instant = 3.0f;
    float visual_range_nervous = 40.0f;
    float visual_range_alerted = 20.0f;
    float visual_range_alerted_instant = 6.0f;
    float visual_cone = 90.0f;  // degrees
    float alert_countdown_time = 3.0f;
    float nervous_decay_min = 1.0f;
    float nervous_decay_max = 1.5f;
    float nervous_decay_script = 1.0f;
    float alert_decay_min = 1.0f;
    float alert_decay_max = 1.5f;
    float alert_decay_script = 1.0f;
    float alert_distribution_range = 10.0f;
    float alert_distribution_propability = 50.0f;
    float alert_distribution_delay_min = 0.3f;
    float alert_distribution_delay_max = 0.5f;
    float nervous_distribution_range = 10.0f;
    float nervous_distribution_propability = 50.0f;
    float nervous_distribution_delay_min = 0.3f;
    float nervous_distribution_delay_max = 0.5f;
    float ai_safe_path_radius = 0.3f;
    int32_t default_stage = 2;     // STAGE3
    int32_t default_movement = 2;  // RUN
    bool variable_speed = true;
    float angle_degrees_for_max_tilt = 0.1f;
    float tilt_time_dec = 0.5f;
    float tilt_time_inc = 0.5f;
    float play_sound_distance = -1.0f;
};

// The moods by a bot's high-level state.
enum AIMood : uint32_t {
    AIMOOD_SCRIPT = 0,
    AIMOOD_HARD_SCRIPT = 1,
    AIMOOD_CALM = 2,
    AIMOOD_NERVOUS = 3,
    AIMOOD_ALERTED = 4,
    AIMOOD_COUNT = 5,
};

// One parameter set: what one template's AI file gave at one difficulty.
struct AIXMLTemplateParams {
    std::string name;     // the AI file as the template names it
    int32_t difficulty = 4;  // 0..8: where the file's ranges were read
    AIMoodParams moods[AIMOOD_COUNT];
    AIMainParams main;
};
