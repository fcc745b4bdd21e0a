// AISpecialAnimationManager.h: the special animations (clips outside a character's descriptor,
// played by index through its controller) that the AI shares between its characters.
//
// It holds the indices of the two 45-degree standing turns, the two side steps and the close-fight
// steps every bot may play, resolves once per level the special-animation names of the templates'
// AI parameters (a name is loaded by the first bot of its template that reaches it, later bots keep
// that index), and keeps the fixed table of special-animation category names that the behaviours
// play by category and save by index.
//
// Every slot is -1 until `Init` loads it, and stays -1 when its file does not load; a missing
// close-fight step is left out, so the step count is that of the steps that loaded. The AI manager
// owns one and initialises it once per level after its bots exist. Main thread.
#pragma once

#include <cstdint>

class csControllerActor;
struct AIXMLTemplateParams;

// A turn animation, by the direction sector it turns to (as the move directions count them).
enum AITurnAnimation : int32_t {
    AITA_FORWARD = 0,
    AITA_RIGHT45 = 1,
    AITA_RIGHT90 = 2,
    AITA_RIGHT135 = 3,
    AITA_BACKWARD = 4,
    AITA_LEFT135 = 5,
    AITA_LEFT90 = 6,
    AITA_LEFT45 = 7,
    AITA_COUNT = 8,
};

enum AISpecialAnimation : int32_t {
    AISA_SIDESTEP_LEFT = 0,
    AISA_SIDESTEP_RIGHT = 1,
    AISA_CLOSE_FIGHT_STEP = 2,  // one of the loaded close-fight steps, chosen at random
    AISA_COUNT = 3,
};

class AISpecialAnimationManager {
public:
    static constexpr int32_t kCloseFightSteps = 9;
    static constexpr int32_t kCategoryCount = 16;
    static constexpr const char* kTurnLeft45File = "Animations\\stage2\\S2_turn_45L_stand_aim.ANI";
    static constexpr const char* kTurnRight45File = "Animations\\stage2\\S2_turn_45R_stand_aim.ANI";
    static constexpr const char* kSidestepLeftFile = "Animations\\stage2\\S2_sidestep_L.ANI";
    static constexpr const char* kSidestepRightFile = "Animations\\stage2\\S2_sidestep_R.ANI";
    // Numbered 1 to 9.
    static constexpr const char* kCloseFightStepFormat = "Animations\\close_fight\\CW_CF_step%i.ANI";

    // What `Init` needs of one bot: its character's controller and its template's parameter set.
    struct BotSource {
        csControllerActor* controller = nullptr;
        AIXMLTemplateParams* params = nullptr;
    };

    AISpecialAnimationManager();
    virtual ~AISpecialAnimationManager() = default;
    AISpecialAnimationManager(const AISpecialAnimationManager&) = default;
    AISpecialAnimationManager& operator=(const AISpecialAnimationManager&) = default;

    // Loads the shared animations through the first bot's controller, then resolves the names of
    // every bot's template parameters with that bot's controller, bots in list order. Without a bot
    // (or without the first bot's controller) it returns at once, changing nothing.
    void Init(const BotSource* bots, int32_t count);

    int32_t GetTurn(AITurnAnimation turn) const;
    // For the close-fight step: a uniformly drawn loaded step (-1 when none loaded).
    int32_t GetSpecial(AISpecialAnimation special) const;
    int32_t GetCloseFightStepCount() const { return m_close_fight_step_count; }

    // The index of a category name in the table (exact case); -1 for null, "" or a name not in it.
    static int32_t GetIndexByName(const char* name);
    // The category name of an index; "" past the table.
    static const char* GetNameByIndex(uint32_t index);

private:
    void LoadShared(csControllerActor& controller);
    static void ResolveTemplate(csControllerActor& controller, AIXMLTemplateParams& params);

    int32_t m_turns[AITA_COUNT];
    int32_t m_specials[AISA_COUNT];
    int32_t m_close_fight_steps[kCloseFightSteps];
    int32_t m_close_fight_step_count = 0;
};
