// AIBehaviourTypes.h: the values the low-level behaviours, the bot and the mood layer exchange:
// behaviour types and states, the commands of a behaviour's parameter word, the feedback messages
// the behaviours post, and the action numbers the bot code writes.
//
// A parameter word with bit 31 clear is a flag word (movement, stage and path bits, see
// AIBehaviourMoves.h); with bit 31 set it is one of the commands below. One command value means
// the same request in every behaviour that knows it; a behaviour ignores the ones it does not.
// Each value is defined here and nowhere else.
#pragma once

#include <cstdint>

// The low-level behaviour types. 2, 3 and 6 are requested by the bot code but have no class of
// the original set; the manager's pool decides what a request for them binds.
enum AIBehaviourType : int32_t {
    AIBT_NONE = 0,
    AIBT_PATH = 1,
    AIBT_OPEN_SPACE_ATTACK = 2,
    AIBT_COVER = 3,
    AIBT_SPECIAL_ANIMATION = 4,
    AIBT_ACTION_POINT = 5,
    AIBT_CLOSE_COMBAT = 6,
    AIBT_RANDOM_PATH = 7,
    AIBT_IDLE = 8,
    AIBT_PATH_DYNAMIC = 9,
    AIBT_CLOSE_COMBAT_ANIMAL = 10,
    AIBT_CLOSE_COMBAT_SPECIAL = 11,
    AIBT_SIEGE_ANIMAL = 12,
    AIBT_ATTACK_OPEN_SPACE_ANIMAL = 13,
    AIBT_PACK_STAY = 14,
    AIBT_SPECIAL_TURN = 15,
    AIBT_CIRCLING_ANIMAL = 16,
    AIBT_COUNT = 17,
};

enum AIBehaviourStatus : uint8_t {
    AIBS_RUNNING = 0,
    AIBS_DONE = 1,  // reached its goal and may be replaced
    AIBS_FAILED = 2,
    AIBS_INACTIVE = 3,  // not started, or stopped
};

// Commands of a parameter word (bit 31 set). Float, object, string and int commands travel with
// their value through the matching `SetParam...` of the behaviour.
enum AIBehaviourCommand : uint32_t {
    AIBC_FIRST = 0x80000000u,
    AIBC_TARGET_CHANGED = 0x80000001u,
    AIBC_LEAVE_POINT = 0x80000003u,
    AIBC_ENTER_FROM_ANIMATION_POINT = 0x80000004u,
    AIBC_SPAWN_AT_POINT = 0x80000005u,
    AIBC_ACTOR_HIT = 0x80000006u,
    AIBC_NEAR_HIT = 0x80000007u,
    AIBC_ARRIVAL_DISTANCE = 0x80000008u,       // float: metres
    AIBC_NEW_PATH = 0x8000000Au,
    AIBC_COME_TO_STOP = 0x8000000Bu,
    AIBC_ARRIVAL_RANGE = 0x8000000Cu,          // float: metres, kept squared
    AIBC_SIEGE_LEVEL = 0x8000000Eu,            // float: the slot's level
    AIBC_FINISH_IN_SIGHT_ONLY = 0x8000000Fu,
    AIBC_LOOK_AT_PLAYER = 0x80000010u,
    AIBC_MOVE_RUN = 0x80000011u,
    AIBC_MOVE_WALK = 0x80000012u,
    AIBC_FLEE_PLAYER = 0x80000013u,
    AIBC_MAX_DISTANCE = 0x80000014u,           // float
    AIBC_POINT_X = 0x80000015u,                // float
    AIBC_POINT_Y = 0x80000016u,                // float
    AIBC_POINT_Z = 0x80000017u,                // float
    AIBC_WAIT_TIME = 0x80000018u,              // float: seconds
    AIBC_EVENT_ARGUMENT = 0x80000019u,         // object
    AIBC_NO_SQUAWK = 0x8000001Au,
    AIBC_TURN_FIRST = 0x8000001Bu,
    AIBC_FACE_TARGET = 0x8000001Cu,
    AIBC_ANIMATION_CATEGORY = 0x8000001Du,     // string
    AIBC_KEEP_MOVING = 0x8000001Fu,
    AIBC_DEFAULT_MOVEMENT_AND_STAGE = 0x80000020u,  // int: movement and stage flags
};

inline constexpr bool IsBehaviourCommand(uint32_t word) { return (word & AIBC_FIRST) != 0; }

// What a behaviour tells the mood layer (`AIBot::GetFeedback`); 0 is no message. The mood layer
// keeps the greatest message of a step, so the values also rank them.
enum AIFeedbackMessage : int32_t {
    AIFM_NONE = 0,
    AIFM_BREAK_OFF = 1,         // an animal leaves the close fight
    AIFM_FINISHED = 5,
    AIFM_ENEMY_ARC_CLOSE = 10,  // the target came too close to the cover (its judgement 1)
    AIFM_ENEMY_FAR = 11,        // the target went beyond the cover's range
    AIFM_POINT_DONE = 12,       // the point's action ended, or there was no point
    AIFM_NEAR_END = 14,         // within the arrival distance of the path's end
    AIFM_ENEMY_CLOSE = 16,      // the target left the cover's arc (its judgement 3)
    AIFM_BLOCKED = 17,
    AIFM_TARGET_LOST = 18,
    AIFM_NO_BEHAVIOUR = 20,
    AIFM_STUCK = 21,
    AIFM_LEAVING = 23,
};

// The action numbers the bot code writes; each has one meaning in every mood behaviour, which
// add their own numbers.
enum AIBotActionNumber : uint8_t {
    AIBA_NONE = 0,
    AIBA_RUN_TO_TARGET = 2,
    AIBA_RUN_TO_COVER = 3,
    AIBA_RUN_TO_ZONE = 6,
    AIBA_RUN_TO_CLOSE_COMBAT = 7,
    AIBA_MOVE_TO_POINT = 8,
    AIBA_ESCAPE_GRENADE = 9,
    AIBA_ATTACK_OPEN_SPACE = 20,
    AIBA_IN_CLOSE_COMBAT = 23,
    AIBA_INITIAL_POINT = 30,
    AIBA_ON_SPAWN_POINT = 33,
    AIBA_STAGGERED_WAIT = 34,
    AIBA_READ_COMMAND = 38,
    AIBA_HARD_SCRIPT_IDLE = 39,
    AIBA_HARD_SCRIPT = 40,
    AIBA_AT_POINT = 50,
    // The animal moods' states.
    AIBA_HINT_POINT_HIDDEN = 3,     // walking to a hint point without a view of the target
    AIBA_HINT_POINT_VIEW = 4,       // walking to a hint point with a view of the target
    AIBA_WANDER = 10,               // wandering or roaming on a random path
    AIBA_FLEE = 11,                 // running away after a hit
    AIBA_TO_PLAYER_FRONT = 12,      // going to a point in front of the player
    AIBA_SEEK_HINT_POINT = 21,      // looking for a hint point to attack from
    AIBA_WAIT = 24,
    AIBA_SIEGE = 25,
    AIBA_CHOOSE_HINT_POINT = 34,    // the ranged mood's pause before it chooses where to go
    AIBA_IDLE = 60,                 // idling or resting
};

// The codes a mood behaviour is sent (`AIHLBehaviour::SetParam`).
enum AIHLParam : uint8_t {
    AIHLP_PLEASE_FINISH = 129,     // another kind is wanted and `CanFinish` answered false
    AIHLP_MOVEMENT_CHANGED = 130,  // the bot's walk or run style changed
    AIHLP_WAS_ATTACKED = 131,
    AIHLP_RESET = 132,             // start the state machine again
    AIHLP_NEAR_HIT_STAYING = 133,  // a near hit while the pack member stays
};
