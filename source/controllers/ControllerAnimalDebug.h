// ControllerAnimalDebug.h: an animal stepped from the keyboard instead of by its AI
// (`csControllerAnimalDebug`), so that animators can walk it through stages and movement types and
// see which changes its clips allow.
//
// The keys are the section "animdebug" of "config/key_binding_debug_anim_work.txt". Each row of
// `s_action_bindings` pairs a modifier action with digit keys (values) and direction keys; a
// modifier and a digit active in the same frame select one value. The first animal debug controller
// advanced in a frame writes the current state and the states it may switch to as debug texts;
// the world clears `s_stats_written` at the end of its frame. Main thread.
#pragma once

#include <cstdint>

#include "controllers/ControllerAnimal.h"

class csControllerAnimalDebug : public csControllerAnimal {
public:
    static constexpr const char* kBindingFile = "config\\key_binding_debug_anim_work.txt";
    static constexpr const char* kBindingSection = "animdebug";

    enum BindingKind : int32_t { BK_STAGE = 0, BK_MOVEMENT = 1 };
    struct ActionBinding {
        int32_t kind = BK_STAGE;
        int32_t first_value = 0;
        int32_t value_count = 0;
        int32_t first_direction = -1;  // -1: no direction keys
        int32_t direction_count = -1;
        const char* modifier = nullptr;
        const char* const* value_keys = nullptr;      // null: no value keys
        const char* const* direction_keys = nullptr;  // null: no direction keys
    };
    static constexpr int32_t s_action_bindings_count = 7;
    static const ActionBinding s_action_bindings[s_action_bindings_count];
    static const char* const s_numkeys[10];
    static const char* const s_directkeys[8];

    inline static bool s_stats_written = false;
    static void ResetWriteStatsFlag() { s_stats_written = false; }

    void Initialize(ControllableObject* object) override;
    using csControllerAnimal::Initialize;
    void AdvanceTime(float dt) override;

    void TryChangeState(const ActionBinding& binding);
    void TryWritePossibleState(const ActionBinding& binding);
    // One "Can switch to:" line; null names are left out.
    void WritePossibleState(const char* state, const char* extra, const char* modifier, const char* key,
                            const char* directionKey, bool transition);
    // The line WritePossibleState writes, for the given key bindings.
    std::string PossibleStateLine(const char* state, const char* extra, const char* modifier, const char* key,
                                  const char* directionKey, bool transition) const;

private:
    bool Active(const char* action);
    bool Held(const char* action);
    // The index of the first active key among `count` keys; -1 when none.
    int32_t FirstActive(const char* const* keys, int32_t count);
    // A start in a movement type with a turn: a turn only when a transition clip plays for it.
    void StartMoving(int32_t type, int32_t direction);
    void WriteStats();
};
