// AIBehaviour.h: the common base of the low-level behaviours, the short-lived tasks of one bot
// (follow a path, stand idle, use a point, fight).
//
// The AI manager creates behaviours on demand and keeps them in its pool for its whole life
// (`AI::SetBehaviour`); a behaviour is bound to at most one bot at a time and a bot holds at most
// one. Binding calls `Start` with the bot, unbinding `Start` with null: a derived class first
// undoes what it did to the character's controller, then lets the base clear the bot. While bound
// the bot's step calls `AdvanceTime` once; the mood layer reads the status and the feedback.
//
// The virtual operations keep one order in every derived class. A derived override of `Start`,
// `AdvanceTime`, `SaveState` and `LoadState` calls the base first; its save record follows the
// base record (status as a byte, elapsed time as a float). The type is not part of the record:
// the bot writes it before, and binds a behaviour of that type before its `LoadState` runs.
// A loaded status outside the four states fails the load.
//
// A behaviour with a section in the AI parameters fetches it in `Start` (`FetchSection`).
//
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/behaviour/AIBehaviourTypes.h"
#include "ai/behaviour/AIBotParameterBlocks.h"
#include "foundation/math/Vector.h"

class AI;
class AIBot;
class BaseObject;
class scStream;

class AIBehaviour {
public:
    virtual ~AIBehaviour() = default;
    AIBehaviour(const AIBehaviour&) = delete;
    AIBehaviour& operator=(const AIBehaviour&) = delete;

    // Binds to the bot (null unbinds) and starts the elapsed time again.
    virtual void Start(AIBot* bot);
    // A flag word or a command (`AIBehaviourCommand`); unknown commands are ignored.
    virtual void SetParam(uint32_t) {}
    virtual void SetParamFloat(uint32_t, float) {}
    virtual void SetParamObject(uint32_t, BaseObject*) {}
    virtual void SetParamString(uint32_t, const char*) {}
    virtual void SetParamInt(uint32_t, uint32_t) {}
    virtual int Query(uint8_t) { return 0; }
    virtual void AdvanceTime(float dt) { m_elapsed += dt; }
    // The pending message; a class that posts one clears it here.
    virtual AIFeedbackMessage GetFeedback() { return AIFM_NONE; }
    virtual bool CanLeave() { return true; }
    virtual const char* GetInfoText() { return ""; }
    virtual bool SaveState(scStream& stream);
    virtual bool LoadState(scStream& stream);
    virtual bool CanShootFromPosition() { return false; }
    virtual bool CanShootFromPositionTo(const VECTOR3*) { return false; }
    virtual bool IsShooting() { return false; }
    virtual void Shoot(float) {}
    virtual void DontShoot(float) {}
    virtual void WeaponShoot() {}

    AI* GetOwner() const { return m_owner; }
    AIBot* GetBot() const { return m_bot; }
    AIBehaviourType GetType() const { return m_type; }
    AIBehaviourStatus GetStatus() const { return m_status; }
    float GetElapsedTime() const { return m_elapsed; }

protected:
    // Only the derived constructor names its type.
    AIBehaviour(AI* owner, AIBehaviourType type) : m_owner(owner), m_type(type) {}
    void SetStatus(AIBehaviourStatus status) { m_status = status; }

    // The bound bot's section of the behaviour's parameters: from its character's template, for
    // its current mood, or the default template's for that mood when the template has none. Kept
    // by pointer for the binding's life; null without a bot.
    template <class Record>
    const Record* FetchSection(std::unique_ptr<Record> AIMoodParams::*slot) const
    {
        return FetchBotBlock(m_bot, slot);
    }

private:
    AI* m_owner;
    AIBot* m_bot = nullptr;
    AIBehaviourType m_type = AIBT_NONE;
    float m_elapsed = 0.0f;
    AIBehaviourStatus m_status = AIBS_INACTIVE;
};
