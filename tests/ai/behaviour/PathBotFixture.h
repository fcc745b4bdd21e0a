// PathBotFixture: one bot whose character has the AI controller (and keeps the script events it
// is sent), on the manager's lattice graph
// (10 x 4 points 2 m apart from (-2, 0, -2)), for the behaviours that move a bot: paths given by
// hand, binding a behaviour by type through the manager's pool, a step of the bot and the
// character together, and the checks of a behaviour's record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/RecordingBotRig.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/AIControllerFixture.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {

struct PathNodeSpec {
    VECTOR3 position;
    bool special = false;
    int32_t index = -1;
};

class PathBotTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 30.0f;

    PathBotTest()
    {
        AIXMLParameters::ResetGlobal();
        MakeLatticeGraph(graph, 10, 4, 2.0f, 1.0f, VECTOR3(-2.0f, 0.0f, -2.0f));
        actor->SetHidden(false);
        bot.SetActorPtr(actor);
        ai.GetBots()->Add(&bot);
        Place(VECTOR3(0.0f, 0.0f, 0.0f));
    }
    ~PathBotTest() override
    {
        bot.SetBehaviour(nullptr, 0);
        ai.GetBots()->Free();
        AIXMLParameters::ResetGlobal();
    }

    void Place(const VECTOR3& at) { AIControllerFixture::Controller(*actor).SetPosition(at, false); }
    // With `notify` the bound behaviour hears that the path was replaced.
    void GivePath(const std::vector<PathNodeSpec>& nodes, bool notify = false)
    {
        auto* path = new AIPathResult();
        for (const PathNodeSpec& spec : nodes) {
            AIPathNode node;
            node.position = spec.position;
            node.obj_connection = spec.special;
            node.index = spec.index;
            path->nodes.Add(node);
        }
        bot.SetPath(path, notify);
    }
    template <class Behaviour>
    Behaviour* BindAs(AIBehaviourType type, uint32_t flags)
    {
        ai.SetBehaviour(&bot, type, flags);
        return static_cast<Behaviour*>(bot.GetBehaviour());
    }
    // One bot step and one controller frame; the character is put back where it was unless `free`.
    void Step(bool free = false)
    {
        const VECTOR3 at = actor->GetPosition();
        bot.AdvanceTime(kStep);
        fixture.Advance(*actor, 1, kStep);
        if (!free) Place(at);
    }
    std::vector<int32_t> Feedback()
    {
        std::vector<int32_t> messages;
        for (int32_t m = bot.GetFeedback(); m != AIFM_NONE && m != AIFM_NO_BEHAVIOUR; m = bot.GetFeedback())
            messages.push_back(m);
        return messages;
    }

    // Saving the bot, loading it back and saving again gives the same bytes and flags.
    void ExpectSameRecordAfterReload()
    {
        bool ok = false;
        const SavedPart saved = SaveBot(bot, &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(LoadBot(bot, saved));
        const SavedPart again = SaveBot(bot);
        EXPECT_EQ(again.data, saved.data);
        EXPECT_EQ(again.flags, saved.flags);
    }
    static SavedPart BehaviourRecord(AIBehaviour& behaviour)
    {
        return SavePart([&](scStream& s) { return behaviour.SaveState(s); });
    }
    static bool LoadBehaviour(AIBehaviour& behaviour, const SavedPart& record, const std::vector<uint8_t>& data)
    {
        return LoadPart(record, data, [&](scStream& s) { return behaviour.LoadState(s); });
    }
    // The record loads whole, and fails cut short anywhere.
    static void ExpectEveryCutFails(AIBehaviour& behaviour, const SavedPart& record)
    {
        ASSERT_TRUE(LoadBehaviour(behaviour, record, record.data));
        for (size_t size = 0; size < record.data.size(); ++size) {
            const std::vector<uint8_t> cut(record.data.begin(), record.data.begin() + ptrdiff_t(size));
            EXPECT_FALSE(LoadBehaviour(behaviour, record, cut)) << size;
        }
    }
    // The record with a 32-bit value written over the bytes at `at`.
    static std::vector<uint8_t> WithInt32(const SavedPart& record, size_t at, int32_t value)
    {
        std::vector<uint8_t> data = record.data;
        std::memcpy(&data[at], &value, sizeof value);
        return data;
    }

    AIControllerFixture fixture;
    RecordingActor* actor = fixture.AddActor<csControllerActorAI, RecordingActor>(2);
    AIPathGraph graph;
    AI ai{&graph};
    AIBot bot{&ai, 0};
};

}  // namespace tvk::test
