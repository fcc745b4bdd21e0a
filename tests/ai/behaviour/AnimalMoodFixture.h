// AnimalMoodFixture: animals of a bot world (characters of object type 18 in free AI, on a lattice
// of 21 x 21 points 2 m apart round the origin) for the animal mood tests, with a low-level
// behaviour the test drives by hand (`ScriptedBehaviour`: any type, its status and its answer to
// `CanLeave` set by the test, the words it is sent logged), the mood blocks of the default set,
// and the moods' records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {

class ScriptedBehaviour : public AIBehaviour {
public:
    ScriptedBehaviour(AI* owner, AIBehaviourType type) : AIBehaviour(owner, type) {}
    void SetParam(uint32_t word) override { words.push_back(word); }
    void SetParamFloat(uint32_t command, float value) override
    {
        words.push_back(command);
        floats.push_back(value);
    }
    bool CanLeave() override { return can_leave; }
    using AIBehaviour::SetStatus;

    std::vector<uint32_t> words;
    std::vector<float> floats;
    bool can_leave = true;
};

class AnimalMoodTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.1f;
    // The random path's stay-in-zone bit, which it drops for a bot without a zone.
    static constexpr uint32_t kStayInZone = 0x100;

    AnimalMoodTest()
    {
        AI::XMLPrametersReset();
        MakeLatticeGraph(w.rig.graph, 21, 21, 2.0f, 1.0f, VECTOR3(-20.0f, 0.0f, -20.0f));
    }
    ~AnimalMoodTest() override
    {
        for (AIBot* bot : *ai().GetBots()) {
            bot->SetBehaviour(nullptr, 0);
            bot->SetHLBehaviour(nullptr);
        }
        AI::XMLPrametersReset();
    }

    AI& ai() { return w.rig.ai; }
    // An animal in free AI at the position, whose moods for the three bands are the given types.
    AIBot& AddAnimal(const VECTOR3& at, uint8_t calm, uint8_t nervous, uint8_t alerted)
    {
        AIBot& bot = w.AddBot(next_id++, at);
        bot.GetActor()->SetType(OT_ANIMAL);
        bot.GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
        bot.GetActor()->SetAIXMLTemplate(0);
        bot.SetHLBehaviourAlert0(calm);
        bot.SetHLBehaviourAlert1(nervous);
        bot.SetHLBehaviourAlert2(alerted);
        return bot;
    }
    // The bot's mood of the type, bound for the band (its HL state) as the pass binds it.
    AIHLBehaviour& Bind(AIBot& bot, uint8_t type, uint8_t state)
    {
        bot.SetHLState(state);
        ai().SetHLBehaviour(&bot, type);
        EXPECT_EQ(bot.GetHLBehaviourType(), type);
        return *bot.GetHLBehaviour();
    }
    static void Step(AIBot& bot, float dt = kStep) { bot.GetHLBehaviour()->AdvanceTime(dt); }
    void Pass() { ai().GetHighLevel().HighLevelAdvanceTime(kStep); }
    // The test's behaviour of the type bound to the bot, in the status.
    ScriptedBehaviour& Run(AIBot& bot, AIBehaviourType type, AIBehaviourStatus status = AIBS_RUNNING)
    {
        scripted.push_back(std::make_unique<ScriptedBehaviour>(&ai(), type));
        ScriptedBehaviour& behaviour = *scripted.back();
        bot.SetBehaviour(&behaviour, 0);
        behaviour.SetStatus(status);
        return behaviour;
    }
    // The default set's mood (by HL state), whose blocks the moods of a band read.
    static AIMoodParams& Mood(uint8_t state) { return AIXMLParameters::Global().GetTemplate(0).moods[state]; }

    BotWorld w;
    uint32_t next_id = 10;
    // Outlive the unbinding of every bot.
    std::vector<std::unique_ptr<ScriptedBehaviour>> scripted;
};

// The mood's record saved, loaded and saved again gives the same bytes and flags (`size` data
// bytes, `flags` flags); the record less its last byte, or less its last flag, does not load.
inline void ExpectMoodRecordRoundTrip(AIHLBehaviour& mood, size_t size, uint32_t flags)
{
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return mood.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(saved.data.size(), size);
    EXPECT_EQ(saved.flag_count, flags);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return mood.LoadState(s); }));
    const SavedPart again = SavePart([&](scStream& s) { return mood.SaveState(s); });
    EXPECT_EQ(again.data, saved.data);
    EXPECT_EQ(again.flags, saved.flags);
    if (!saved.data.empty()) {
        const std::vector<uint8_t> cut(saved.data.begin(), saved.data.end() - 1);
        EXPECT_FALSE(LoadPart(saved, cut, [&](scStream& s) { return mood.LoadState(s); }));
    }
    if (saved.flag_count != 0) {
        SavedPart fewer = saved;
        --fewer.flag_count;
        fewer.flags.resize((fewer.flag_count + 7) / 8);
        EXPECT_FALSE(LoadPart(fewer, [&](scStream& s) { return mood.LoadState(s); }));
    }
}

}  // namespace tvk::test
