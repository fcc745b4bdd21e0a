// AIHighLevel.h: the mood layer's pass over all bots (`AIHighLevel`), a member object of the AI
// manager, run once per AI step after the bots' own updates.
//
// Each step it turns what animals perceive of the player (sight by distance and view, noise, the
// alert system's noise alert) into their alert levels, spreads a rise through a band's edge to the
// animal's team, keeps human bots fully alerted, gathers
// every bot's most important behaviour feedback, and picks each bot's mood by its scripted mode or
// alert band. The perception pass spreads human bots over steps: it ends once 4 bots have been
// looked at and a human was among them, and the next step carries on from the bot cursor. Each bot
// it looks at has its target list refreshed from the manager's enemies near it (a human outside
// close combat only).
//
// The save record: wait frames (1 byte), bot cursor (int32), reserved (float). The cursor is outside
// input: a pass starts at the list's beginning when it names no bot.
//
// One instance at a time: the constructor makes it the instance (`GetInstance`), the destructor
// clears that. Main thread.
#pragma once

#include <cstdint>

class AIBot;
class scStream;

class AIHighLevel {
public:
    static constexpr uint8_t kMaxWaitFrames = 20;
    // Wait frames above this decay by one a step.
    static constexpr uint8_t kSettledWaitFrames = 5;
    // Mood types of the script modes.
    static constexpr uint8_t kScriptMood = 127;
    static constexpr uint8_t kHardScriptMood = 128;
    // A pass ends for the step once this many bots were looked at (checked after each human).
    static constexpr int32_t kBotsPerPass = 4;

    AIHighLevel();
    ~AIHighLevel();
    AIHighLevel(const AIHighLevel&) = delete;
    AIHighLevel& operator=(const AIHighLevel&) = delete;

    static AIHighLevel* GetInstance() { return s_instance; }

    void Initialize() { m_reserved = 0.0f; }
    void Reset() {}

    void HighLevelAdvanceTime(float dt);
    void AdvanceTime(float dt) { HighLevelAdvanceTime(dt); }
    void HighLevelUpdateTargetsAndAlerts(float dt);
    void HighLevelGatherInfo();
    void HLBehaviourSwitch(AIBot* bot, uint8_t type, uint8_t state);
    // Carries out a scripted bot's pending command (AIHighLevelScript.cpp); true only when a move
    // command ended at its point. A command that cannot be carried out is dropped: action 0.
    bool HighLevelScriptCommands(AIBot* bot);

    void IncWaitFrames();
    uint8_t GetWaitFrames() const { return m_wait_frames; }
    int32_t GetBotCursor() const { return m_bot_cursor; }

    bool SaveState(scStream& stream);
    bool LoadState(scStream& stream);

private:
    // The command's move to its point (types 1 to 3), back to the stored point (7), the turn (4).
    bool ScriptMove(AIBot* bot);
    bool ScriptBackToStoredPoint(AIBot* bot);
    bool ScriptTurn(AIBot* bot);
    void UpdateAnimal(AIBot* bot, float dt);
    void UpdateHuman(AIBot* bot);

    static AIHighLevel* s_instance;

    uint8_t m_wait_frames = 0;
    int32_t m_bot_cursor = 0;
    float m_reserved = 0.0f;
};
