// ViewTrigger.cpp: the view-cone test.
#include "scene/ViewTrigger.h"

#include <cmath>
#include <new>

#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "script/ScriptBinding.h"

ViewTrigger::ViewTrigger() { SetType(OT_VIEW_TRIGGER); }

ViewTrigger::~ViewTrigger() = default;

BaseObject* ViewTrigger::createNew() { return new (std::nothrow) ViewTrigger(); }

bool ViewTrigger::LoadState(scStream& stream)
{
    if (!BaseTrigger::LoadState(stream)) return false;
    UpdateBoundingVolume();
    return true;
}

bool ViewTrigger::IsInActiveRange(ControllableObject* object)
{
    Camera* camera = nullptr;
    if (object && object->GetType() == OT_ACTOR)
        if (tvk::ActorSeam* actors = tvk::ActorSeam::Installed()) camera = actors->GetActorCamera(object);
    if (!GetEnabled() || !camera) return false;
    const VECTOR3 d = GetPosition() - object->GetCenterPosition();
    const float squared = mtDot(d, d);
    // At the actor's centre the direction to the trigger is undefined: not seen.
    if (squared > GetRange() * GetRange() || squared == 0.0f) return false;
    VECTOR3 direction = camera->GetDirection();
    direction.MakeNormalized();
    const VECTOR3 towards = d * (1.0f / std::sqrt(squared));
    return mtDot(direction, towards) > std::cos(camera->GetFov() * 0.5f);
}

void ViewTrigger::DeclareScriptClass() { ScriptBinding<ViewTrigger>::Register<BaseTrigger>("ViewTrigger"); }
