// AIScriptable.h: the placed AI objects that the AI manager knows as groups of bots (spawners and
// zones): a binding to the manager and a primary target, and the way the manager asks them for
// their bots.
//
// The binding is the manager as navigation sees it (`tvk::NavigationBots`); before
// `InitializeFromAI` there is none and the object has no bots. The primary target is a spawner
// (type 4), an actor (7) or a zone (19); a bot whose primary target is a group treats that group's
// bots as enemies. A reference read back from a save is outside input: one naming an object of
// another type reads as none.
//
// No script class of its own: spawners and zones register theirs over "TransformObject". Main
// thread.
#pragma once

#include <cstdint>

#include "objects/TransformObject.h"

class scStream;

namespace tvk {
class NavigationBots;
}

class AIScriptable : public TransformObject {
public:
    AIScriptable();
    ~AIScriptable() override;

    // The transform object's record, then the primary target as an object reference. False as
    // soon as a part fails.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // Binds the object to the AI manager and clears the primary target.
    virtual void InitializeFromAI(tvk::NavigationBots* ai);
    // The next of the object's bots after *position that is hostile to the team: its bot index,
    // also stored in *position; -1 in both when none is left. The base has no bots.
    virtual int32_t GetNextAttachedBot(int32_t* position, uint32_t team);
    // Null clears the target; a spawner, actor or zone becomes it; anything else is ignored.
    virtual void SetPrimaryTarget(BaseObject* target);
    virtual BaseObject* GetPrimaryTarget() const { return m_primary_target; }

    tvk::NavigationBots* GetAIOwner() const { return m_ai; }
    static bool IsPrimaryTargetType(const BaseObject* object);

protected:
    tvk::NavigationBots* m_ai = nullptr;
    BaseObject* m_primary_target = nullptr;
};
