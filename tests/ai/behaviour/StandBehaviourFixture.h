// StandBehaviourFixture: bots whose characters have the AI controller over a descriptor with the
// clips the standing behaviours play, on a manager with a lattice graph, for the idle, pack-stay,
// special-animation and special-turn tests.
//
// The descriptor ("anims/ai/stand.def"): standing masters in the stages "upright" (0, also
// facing "forward") and "standing" (2), a walk forward (one second), one-second "idle" clips in
// both stages, a "hit", a 10-frame walking-to-standing transition turning right 90 degrees in
// "upright", and a 10-frame "special" clip for each category the behaviours play (its categories
// show which one plays). Two loose files, "anims/ai/turn_l90.ani" and "anims/ai/turn_r90.ani", load as special
// animations by index. Characters record the script events raised on them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/AIControllerFixture.h"
#include "foundation/math/Angles.h"
#include "support/PathGraphFixture.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"

namespace tvk::test {

class EventActor : public Actor {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        senders.push_back(sender);
        return true;
    }
    std::vector<std::string> events;
    std::vector<scClass*> senders;
};

inline const char* const kStandSpecialCategories[] = {
    "aggression_f", "aggression_l45", "aggression_r45", "aggression_b", "aggression_l135", "aggression_r135",
    "retreat_l",    "retreat_r",      "turn_l",         "turn_r",       "turn_l_final",    "turn_r_final",
    "sweep_attack"};

class StandBehaviourFixture {
public:
    static constexpr float kStep = 1.0f / 30.0f;

    StandBehaviourFixture()
    {
        AIXMLParameters::ResetGlobal();
        AnimFixture& anim = controllers.anim;
        anim.WriteClip("anims/ai/special.ani", AIClip(10));
        anim.WriteClip("anims/ai/turn_l90.ani", AIClip(10));
        anim.WriteClip("anims/ai/turn_r90.ani", AIClip(10));
        std::string text =
            "#animation\n{\n"
            "file = anims/ai/idle.ani\ncategories = master, stand, upright, noaim, noinjury, forward\n"
            "file = anims/ai/idle.ani\ncategories = master, stand, standing, noaim, noinjury\n"
            "file = anims/ai/walk.ani\ncategories = master, walk, forward, upright, noaim, noinjury\n"
            "file = anims/ai/idle.ani\ncategories = idle, stand, upright, noaim, noinjury\n"
            "file = anims/ai/idle.ani\ncategories = idle, stand, standing, noaim, noinjury\n"
            "file = anims/ai/walk.ani\ncategories = hit, stand, upright, noaim, noinjury, left_arm0\n"
            "file = anims/ai/special.ani\ncategories = transition, walk, forward, upright, noaim, noinjury, tstand, "
            "tstraferight90, tupright, tnoaim, ttforward\n";
        for (const char* category : kStandSpecialCategories)
            text += std::string("file = anims/ai/special.ani\ncategories = special, ") + category + "\n";
        text += "}\n";
        anim.WriteText("anims/ai/stand.def", text);
        controllers.descriptor = anim.managers.descriptors->create("anims/ai/stand.def");
        controllers.descriptor->LoadAllAnimations();
        anim.settle();
        MakeLatticeGraph(graph, 10, 10, 2.0f, 1.0f, VECTOR3(-10.0f, 0.0f, -10.0f));
    }
    ~StandBehaviourFixture()
    {
        for (AIBot* bot : *ai.GetBots()) bot->SetBehaviour(nullptr, 0);
        AIXMLParameters::ResetGlobal();
    }
    StandBehaviourFixture(const StandBehaviourFixture&) = delete;
    StandBehaviourFixture& operator=(const StandBehaviourFixture&) = delete;

    // A bot of the manager on a new character at the position, facing +z.
    AIBot& AddBot(uint32_t id, const VECTOR3& at)
    {
        auto* actor = new EventActor();
        actor->SetID(id);
        actor->setInputType(INPUT_AI);
        actor->SetHidden(false);
        controllers.scene.world.AddObjectToWorld(actor, true);
        auto* mixer = new asActorAnimationMixer();
        actor->SetAnimationMixer(mixer);
        mixer->SetMeshContainer(controllers.anim.Figure());
        mixer->SetAnimationDescriptor(controllers.descriptor);
        controllers.anim.settle();
        actor->SetControllerActor(new csControllerActorAI());
        Controller(*actor).Initialize(*actor);
        Controller(*actor).SetPosition(at, false);
        auto* bot = new AIBot(&ai, ai.GetBotCount());
        bot->SetActorPtr(actor);
        ai.GetBots()->Add(bot);
        return *bot;
    }
    static csControllerActorAI& Controller(const AIBot& bot)
    {
        return *static_cast<csControllerActorAI*>(bot.GetController());
    }
    static csControllerActorAI& Controller(BaseActor& actor) { return AIControllerFixture::Controller(actor); }
    static EventActor& Character(const AIBot& bot) { return *static_cast<EventActor*>(bot.GetActor()); }

    // The bot's behaviour of the type, bound through the manager's pool.
    template <class Behaviour>
    Behaviour* Bind(AIBot& bot, AIBehaviourType type, uint32_t param = 0)
    {
        ai.SetBehaviour(&bot, type, param);
        return dynamic_cast<Behaviour*>(bot.GetBehaviour());
    }
    // One bot step and one controller frame, the character kept where it stands unless `free`.
    void Step(AIBot& bot, bool free = false)
    {
        const VECTOR3 at = bot.GetPosition();
        bot.AdvanceTime(kStep);
        controllers.Advance(*bot.GetActor(), 1, kStep);
        if (!free) Controller(bot).SetPosition(at, false);
    }
    // Controller frames until no special animation or transition plays.
    void LetAnimationsEnd(AIBot& bot)
    {
        for (int i = 0; i < 60 && (Controller(bot).IsPlayingSpecial() || Controller(bot).IsPlayingTransition()); ++i)
            controllers.Advance(*bot.GetActor(), 1, kStep);
    }
    // The categories of the descriptor clip that plays, or "special #n" for a loaded special
    // animation by index.
    std::string Playing(const AIBot& bot)
    {
        const int32_t index = bot.GetActor()->GetAnimationMixer()->GetPlayingAnimationIndex();
        if (index >= asAnimationMixer::kSpecialBase) return "special #" + std::to_string(index);
        return controllers.PlayingCategories(*bot.GetActor());
    }
    // The special animation that plays, without its "special," prefix; "" when none.
    std::string Special(const AIBot& bot)
    {
        const std::string playing = Playing(bot);
        return playing.rfind("special,", 0) == 0 ? playing.substr(8) : "";
    }
    static void Face(AIBot& bot, float yaw) { Controller(bot).SetYaw(yaw, false); }
    // A target for bots: a plain placed object.
    TransformObject& Target(const VECTOR3& at)
    {
        targets.push_back(std::make_unique<TransformObject>());
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        targets.back()->SetCurrentMatrix(place);
        return *targets.back();
    }

    AIControllerFixture controllers;
    AIPathGraph graph;
    // The manager goes before the characters and the targets.
    std::vector<std::unique_ptr<TransformObject>> targets;
    AI ai{&graph};
};

// The behaviour's record saved, loaded and saved again gives the same bytes (`size` of them);
// the record less its last byte does not load.
inline void ExpectRecordRoundTrip(AIBehaviour& behaviour, size_t size)
{
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return behaviour.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(saved.data.size(), size);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return behaviour.LoadState(s); }));
    EXPECT_EQ(SavePart([&](scStream& s) { return behaviour.SaveState(s); }).data, saved.data);
    const std::vector<uint8_t> truncated(saved.data.begin(), saved.data.end() - 1);
    EXPECT_FALSE(LoadPart(saved, truncated, [&](scStream& s) { return behaviour.LoadState(s); }));
}

// The record with each of the states written over its state (the 4 bytes after the base record)
// fails to load.
inline void ExpectStatesRejected(AIBehaviour& behaviour, std::initializer_list<int32_t> states)
{
    const SavedPart saved = SavePart([&](scStream& s) { return behaviour.SaveState(s); });
    constexpr size_t kStateAt = 5;
    ASSERT_GE(saved.data.size(), kStateAt + sizeof(int32_t));
    for (const int32_t state : states) {
        std::vector<uint8_t> data = saved.data;
        std::memcpy(&data[kStateAt], &state, sizeof state);
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return behaviour.LoadState(s); })) << state;
    }
}

// The bot's record, with its behaviour's, saved, loaded (binding a behaviour of the saved type
// from the pool) and saved again gives the same bytes.
inline void ExpectBotRoundTrip(AIBot& bot, AIBehaviourType type)
{
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return bot.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return bot.LoadState(s); }));
    EXPECT_EQ(bot.GetBehaviourType(), type);
    EXPECT_EQ(SavePart([&](scStream& s) { return bot.SaveState(s); }).data, saved.data);
}

}  // namespace tvk::test
