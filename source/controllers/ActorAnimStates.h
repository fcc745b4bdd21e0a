// ActorAnimStates.h: the animation-state vocabulary of actor controllers and its resolution against
// one animation descriptor (`csActorAnimStates`).
//
// An actor's animation state is a point in seven dimensions (movement type, direction, stage, aim,
// injury, weapon grip, action position). The descriptor names its categories after the values
// ("run", "strafeleft45") and after transitions ("t" or "tt" before a value's name). An instance
// maps every value and transition name to the descriptor's category index once, so controllers
// choose clips by integer look-ups; it also keeps the bots' movement speeds.
//
// Instances are shared per (descriptor, template key) and counted; the last `RemoveReference`
// destroys one. The stage and action-position names are the ones the action-point definitions
// give (read by the AI, ai/navigation/AIActionPointStages.h, which sets them here, the one place
// they are kept, in buffers of kNameSize bytes) and must be set before the first instance is built;
// a reloaded descriptor rebuilds the indices (the bot speeds and the key stay). Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "anim/asAnimationDescriptor.h"
#include "files/ResourceOwner.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"
#include "foundation/SimpleList.h"

// The values of the state slots (eActorAnimState indexes them).
enum eActorAnimState : int32_t {
    AAS_MOVEMENT_TYPE = 0,
    AAS_MOVE_DIRECTION = 1,
    AAS_STAGE = 2,
    AAS_AIM_TYPE = 3,
    AAS_INJURY = 4,
    AAS_WEAPON_TYPE = 5,
    AAS_ACTION_POS = 6,
    AAS_COUNT = 7,
};

enum eMovementType : int32_t {
    MT_STAND = 0,
    MT_WALK = 1,
    MT_RUN = 2,
    MT_MOVEMENT_0 = 3,  // choose the phase by speed
    MT_MOVEMENT_9 = 12,
    MT_COUNT = 13,
};

enum eMoveDirectionType : int32_t {
    MDT_FORWARD = 0,
    MDT_STRAFERIGHT45 = 1,
    MDT_STRAFERIGHT90 = 2,
    MDT_STRAFERIGHT135 = 3,
    MDT_BACKWARD = 4,
    MDT_STRAFELEFT135 = 5,
    MDT_STRAFELEFT90 = 6,
    MDT_STRAFELEFT45 = 7,
    MDT_COUNT = 8,
};

enum eStageType : int32_t {
    ST_DEFAULT = 0,
    ST_CROUCH = 3,
    ST_FIRST_COVER = 10,
    ST_COUNT = 26,
};

enum eAimType : int32_t { AT_NOAIM = 0, AT_AIM = 1, AT_BLINDAIM = 2, AT_COUNT = 3 };

enum eWeaponType : int32_t {
    WT_PISTOL = 0,
    WT_ASSAULTRIFLE = 1,
    WT_RPG = 2,
    WT_HANDGRIP_RIFLE = 3,
    WT_SMG = 4,
    WT_KNIFE = 5,
    WT_COUNT = 6,
};

class csActorAnimStates : public ResourceOwner {
public:
    // Categories the controllers ask for by name every frame, resolved with the states.
    enum NamedCategory : int32_t {
        NC_MASTER,
        NC_TRANSITION,
        NC_JUMP,
        NC_SPRINT,
        NC_DEATH,
        NC_RELOAD,
        NC_HIT,
        NC_RECOVER,
        NC_HIT_RUN,
        NC_HIT_STAND,
        NC_HIT_LOOP,
        NC_IDLE,
        NC_COUNT,
    };

    static constexpr int32_t kStateDimensions = 7;
    static constexpr int32_t kTransitionDimensions = 6;
    static constexpr int32_t kInjuries = 12;
    static constexpr int32_t kActionPositions = 32;
    // Entries 0..15 of the action positions are action names, 16..31 attack names.
    static constexpr int32_t kActionNames = 16;
    static constexpr int32_t kSpeedSets = 10;
    static constexpr int32_t kDefaultSpeedSets = 4;
    // The stage and action-position name buffers: a name has at most 63 characters.
    static constexpr int32_t kNameSize = 64;
    // Speed arguments: 255 stands for walk or forward.
    static constexpr int32_t kUnspecified = 255;

    // Constant here so the state checks of every change fold them.
    static constexpr int32_t s_actor_anim_state_counts[kStateDimensions] = {MT_COUNT, MDT_COUNT, ST_COUNT, AT_COUNT,
                                                                           kInjuries, WT_COUNT,  kActionPositions};
    static constexpr int32_t s_transition_counts[kTransitionDimensions] = {MT_COUNT, MDT_COUNT, MDT_COUNT,
                                                                           ST_COUNT, AT_COUNT,  kActionPositions};
    static const float s_movement_speeds_player[3];
    static const float s_movement_speeds_player_mp[3];

    // The shared instance of the descriptor and key (its count raised), or a new one of count 1.
    static csActorAnimStates* Create(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t templateKey);
    static void DestroyAll();
    static int32_t GetInstanceCount() { return s_actor_anim_states_list.GetCount(); }

    void AddReference() { ++m_references; }
    void RemoveReference();
    int32_t GetReferenceCount() const { return m_references; }

    // Seven arrays (sizes as the state dimensions) of category indices, -1 for none.
    const int32_t* const* GetCategoryIndices() const { return m_category_pointers; }
    // Six arrays (sizes as the transition dimensions); entries of empty names stay 0.
    const int32_t* const* GetTransitionCategoryIndices() const { return m_transition_pointers; }
    int32_t GetExtendedTransitionCategory(uint32_t nameCrc) const;
    // The descriptor's category of a named category; -1 when it has none.
    int32_t GetNamedCategory(NamedCategory name) const { return m_named[name]; }
    const SPtrReference<asAnimationDescriptor>& GetDescriptor() const { return m_descriptor; }
    uint32_t GetTemplateKey() const { return m_template_key; }
    // A number no other build of any instance's indices had: what was derived from the indices
    // holds while it stays the same.
    uint64_t GetIndicesSerial() const { return m_indices_serial; }

    // The first slot, in slot order, with a value of that name (any case): its slot and value.
    static bool GetStateIndices(const char* name, int32_t& dimension, int32_t& value);
    // The name of a value of a slot; "" outside the slot or for an unused entry.
    static const char* GetStateName(int32_t dimension, int32_t value);
    static const char* GetMovementName(int32_t type) { return GetStateName(AAS_MOVEMENT_TYPE, type); }
    static const char* GetStageName(int32_t stage) { return GetStateName(AAS_STAGE, stage); }

    // The names the action-point definitions give; a list longer than its table is cut, a name
    // that does not fit its buffer leaves its entry empty.
    static void SetStageNames(const char* const* names, int32_t count);
    static void SetActionPosNames(const char* const* actions, int32_t actionCount, const char* const* attacks,
                                  int32_t attackCount);
    static void ClearDefinedNames();

    static float GetMovementSpeedsPlayer(int32_t type);
    void SetMovementSpeedBot(int32_t type, int32_t direction, int32_t set, float speed);
    float GetMovementSpeedsBot(int32_t type, int32_t direction, int32_t set) const;
    static float GetDefaultMovementSpeedsBot(int32_t type, int32_t direction, int32_t set);

private:
    csActorAnimStates(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t templateKey);
    ~csActorAnimStates() override;
    csActorAnimStates(const csActorAnimStates&) = delete;
    csActorAnimStates& operator=(const csActorAnimStates&) = delete;

    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    void BuildIndices();

    struct ExtendedTransition {
        uint32_t crc = 0;
        int32_t category = -1;
    };

    Slot<csActorAnimStates, ResourceOwner::UpdateType, ResourceOwner*> m_update_slot;
    int32_t m_references = 0;
    SPtrReference<asAnimationDescriptor> m_descriptor;
    uint32_t m_template_key = 0;
    int32_t m_movement[MT_COUNT] = {};
    int32_t m_direction[MDT_COUNT] = {};
    int32_t m_stage[ST_COUNT] = {};
    int32_t m_aim[AT_COUNT] = {};
    int32_t m_injury[kInjuries] = {};
    int32_t m_weapon[WT_COUNT] = {};
    int32_t m_action_pos[kActionPositions] = {};
    const int32_t* m_category_pointers[kStateDimensions];
    int32_t m_t_movement[MT_COUNT] = {};
    int32_t m_t_direction[MDT_COUNT] = {};
    int32_t m_tt_direction[MDT_COUNT] = {};
    int32_t m_t_stage[ST_COUNT] = {};
    int32_t m_t_aim[AT_COUNT] = {};
    int32_t m_t_action_pos[kActionPositions] = {};
    const int32_t* m_transition_pointers[kTransitionDimensions];
    SimpleListDynamic<ExtendedTransition, 8, 0> m_extended;
    int32_t m_named[NC_COUNT] = {};
    uint64_t m_indices_serial = 0;
    float m_bot_speeds[kSpeedSets][3][MDT_COUNT] = {};

    static SimpleListDynamic<csActorAnimStates*, 4, 0> s_actor_anim_states_list;
    static uint64_t s_indices_builds;
};
