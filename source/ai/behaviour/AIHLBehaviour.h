// AIHLBehaviour.h: the common base of the mood behaviours, the layer of one bot that decides,
// frame by frame, which low-level behaviour it runs, with which parameters, and when to change it.
//
// The AI manager keeps a pool of them and binds one of the kind a bot's mood asks for
// (`AI::SetHLBehaviour`); binding calls `Start` with the bot, unbinding `Start` with null, and the
// object goes back to the pool for any bot that asks for the same kind. Objects are deleted only
// when the manager clears its pool.
//
// Most of a mood's state lives in the bot it drives: the bot's action number and action time are
// the state machine's state and the time spent in it, so the manager's usage counts and the script
// commands can read them. In every class action 0 means "choose anew".
//
// A mood with tuning keeps a pointer to its block of the bot's AI parameter set, looked up in
// `Start` for the bot's high-level state (`FetchBlock`): the template's own block, or the default
// set's, which has a block of every kind in every mood, so a bound mood always has one.
//
// Save record (after the bot's HL state and the type byte the bot writes): the class's own
// fields; the base writes nothing. Timers and numbers are raw 4-byte values, flags single flags.
//
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/behaviour/AIBehaviourTypes.h"
#include "ai/behaviour/AIBotParameterBlocks.h"
#include "ai/behaviour/AIParameterNames.h"

class AI;
class AIBot;
class scStream;

class AIHLBehaviour {
public:
    virtual ~AIHLBehaviour() = default;
    AIHLBehaviour(const AIHLBehaviour&) = delete;
    AIHLBehaviour& operator=(const AIHLBehaviour&) = delete;

    virtual bool SaveState(scStream&) { return true; }
    virtual bool LoadState(scStream&) { return true; }
    // Binds to the bot (null unbinds). A derived override calls the base first and, with a bot,
    // fetches its block and resets its own state.
    virtual void Start(AIBot* bot) { m_bot = bot; }
    virtual void AdvanceTime(float dt) = 0;
    // False while the mood must first wind down what it runs; it is then sent
    // `AIHLP_PLEASE_FINISH` and asked again next frame.
    virtual bool CanFinish() { return true; }
    // One of the `AIHLParam` codes; a class ignores the ones it does not know.
    virtual void SetParam(uint8_t) {}
    // Asked while the character plays a hit animation: true cuts the hit reaction short.
    virtual bool OnHitAnimation() { return false; }
    virtual void OnActorHit() {}
    // Above 0: the player's aim framing and animal lock take the bot.
    virtual uint8_t GetHostilityToPlayer() { return 0; }

    AI* GetOwner() const { return m_owner; }
    AIBot* GetBot() const { return m_bot; }
    uint8_t GetType() const { return m_type; }

protected:
    // Only the derived constructor names its type.
    AIHLBehaviour(AI* owner, uint8_t type) : m_owner(owner), m_type(type) {}

    // A change of the bot's action starts its action time again.
    void SetBotAction(uint8_t action) const;

    // The bound bot's block of this kind for its high-level state: its template's, or the default
    // set's. Null only without a bot.
    template <class Record>
    const Record* FetchBlock(std::unique_ptr<Record> AIMoodParams::*slot) const
    {
        return FetchBotBlock(m_bot, slot);
    }

private:
    AI* m_owner;
    AIBot* m_bot = nullptr;
    uint8_t m_type;
};

// The mood class of a type id (`AIHLModule`), or null for a type no class serves (the common
// human moods 1 to 3, 0 and unknown values): such a request binds nothing.
AIHLBehaviour* CreateHLBehaviour(AI* owner, uint8_t type);
