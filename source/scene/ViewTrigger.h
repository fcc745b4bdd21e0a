// ViewTrigger.h: a trigger (object type OT_VIEW_TRIGGER) that counts an actor as inside while the
// actor is within Range of it and is looking at it.
//
// Looking at it: the trigger's position lies strictly inside the cone of half-angle fov/2 around
// the direction of the actor's camera, with the apex at the actor's centre (not at the camera).
// The actor's camera comes from the actors' seam (ActorSeam.h); only actors (type OT_ACTOR) have
// one, so any other object, and every object while no actors are installed, stays outside.
// Everything else (events, once-only, masks, save state) is the base trigger's; its object type
// name is the base trigger's too. Main thread.
#pragma once

#include "objects/BaseTrigger.h"

class ViewTrigger : public BaseTrigger {
public:
    ViewTrigger();
    ~ViewTrigger() override;

    static BaseObject* createNew();

    bool LoadState(scStream& stream) override;
    bool IsInActiveRange(ControllableObject* object) override;
    using BaseTrigger::IsInActiveRange;

    // Declares the script class "ViewTrigger" (the engine's registration table runs it).
    static void DeclareScriptClass();
};
