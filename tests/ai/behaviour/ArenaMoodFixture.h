// ArenaMoodFixture: one animal bot with a charging or arena-boss mood on a 40 x 40 metre lattice
// round the origin, the world's player, and what the mood tests place round them: hint points,
// named level objects, stand-in low-level behaviours of a given status, and the player's
// third-person combat as the manager sees it.
//
// The bot is in the alerted mood, so its blocks are the default set's alerted ones (`Block`).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPathDynamic.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIHLAnimalArena.h"
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/PathFinder.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerGameplayModes.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {

// A character whose health the test sets (of 200).
class ArenaCharacter : public BotCharacter {
public:
    static constexpr float kFullHealth = 200.0f;
    float GetHealth() override { return health; }
    float GetBaseHealth() override { return kFullHealth; }
    float health = kFullHealth;
};

// A low-level behaviour of any type whose status the test sets; it counts the words it is sent.
class StandInBehaviour : public AIBehaviour {
public:
    StandInBehaviour(AI* owner, AIBehaviourType type, AIBehaviourStatus status) : AIBehaviour(owner, type)
    {
        SetStatus(status);
    }
    void SetParam(uint32_t) override { ++words; }
    int words = 0;
};

class ArenaThirdPersonCombat : public PlayerGameplayModes {
public:
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return true; }
    bool IsThirdPersonCombatActive() override { return true; }
    bool IsRailActive() override { return false; }
};

class ArenaMoodTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.1f;

    ArenaMoodTest()
    {
        AI::XMLPrametersReset();
        MakeLatticeGraph(w.rig.graph, 21, 21, 2.0f, 1.0f, VECTOR3(-20.0f, 0.0f, -20.0f));
    }
    ~ArenaMoodTest() override
    {
        if (bot) {
            bot->SetBehaviour(nullptr, 0);
            bot->SetHLBehaviour(nullptr);
        }
        AI::XMLPrametersReset();
    }

    AI& ai() { return w.rig.ai; }

    // The bot on a new character at the position (facing +z), in the alerted mood, with a mood of
    // the type.
    AIBot& Animal(uint8_t type, const VECTOR3& at)
    {
        character = new ArenaCharacter();
        character->SetType(OT_ACTOR);
        character->SetHidden(false);
        character->SetID(2);
        character->setInputType(INPUT_AI);
        w.world.AddObjectToWorld(character, true);
        character->Place(at);
        bot = &w.AddBot(character);
        bot->Initialize();
        bot->SetHLState(AIBot::kHLAlerted);
        ai().SetHLBehaviour(bot, type);
        return *bot;
    }
    template <class Mood>
    Mood& Behaviour()
    {
        return *dynamic_cast<Mood*>(bot->GetHLBehaviour());
    }
    template <class Record>
    static Record& Block(std::unique_ptr<Record> AIMoodParams::*slot)
    {
        return *(AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_ALERTED].*slot);
    }
    void Step(float dt = kStep) { bot->GetHLBehaviour()->AdvanceTime(dt); }
    // The bot in the action, running a stand-in of the type with the status.
    void Doing(uint8_t action, AIBehaviourType type, AIBehaviourStatus status)
    {
        stand_ins.push_back(std::make_unique<StandInBehaviour>(&ai(), type, status));
        bot->SetBehaviour(stand_ins.back().get(), 0);
        bot->SetAction(action);
    }
    // The word the bound dynamic path was given (0 without one).
    uint32_t RunWord() const
    {
        auto* run = dynamic_cast<AIBehaviourPathDynamic*>(bot->GetBehaviour());
        return run ? run->GetPathFlags() : 0;
    }
    float RunRangeSq() const
    {
        auto* run = dynamic_cast<AIBehaviourPathDynamic*>(bot->GetBehaviour());
        return run ? run->GetArrivalDistanceSq() : -1.0f;
    }
    // Where the bot's path ends; far away without one.
    VECTOR3 PathEnd() const
    {
        const AIPathResult* path = bot->GetPath();
        if (!path || path->nodes.GetCount() == 0) return VECTOR3(1e6f, 0.0f, 1e6f);
        return path->nodes[path->nodes.GetCount() - 1].position;
    }
    // A hint point of the kind at the position, filed by the AI entities.
    void AddHint(uint32_t id, const VECTOR3& at, int32_t kind = AIHPT_RANGED)
    {
        auto* hint = new AIHintPoint();
        hint->setType(kind);
        PlaceInWorld(hint, id, at);
        ai().GetEntities().Initialize();
    }
    // A placed level object of the type and name.
    void AddNamed(uint32_t id, uint32_t type, const char* name, const VECTOR3& at)
    {
        auto* object = new TransformObject();
        object->SetType(type);
        object->SetName(name);
        PlaceInWorld(object, id, at);
    }
    void PlaceInWorld(TransformObject* object, uint32_t id, const VECTOR3& at)
    {
        object->SetID(id);
        w.world.AddObjectToWorld(object, true);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        object->SetCurrentMatrix(place);
    }
    // The player goes into third-person combat and one step of the running manager sees it.
    // Before the bot is made: the step advances every bot.
    void RaiseSpecialEvent()
    {
        auto* controller = new csControllerActorPlayer();
        controller->SetGP(std::make_unique<ArenaThirdPersonCombat>());
        player->SetControllerActor(controller);
        ASSERT_TRUE(LoadAIBlock(ai(), RunningBlock(ai(), false)));
        ai().AdvanceTime(kStep);
        ASSERT_TRUE(ai().WasSpecialEvent());
    }

    BotWorld w;
    BotCharacter* player = w.AddPlayer(1, VECTOR3(0.0f));
    ArenaCharacter* character = nullptr;
    AIBot* bot = nullptr;
    std::vector<std::unique_ptr<StandInBehaviour>> stand_ins;
};

}  // namespace tvk::test
