/*
 * Ties a placed object to the AI manager and keeps its primary target, which is either null or an
 * object of one of three accepted types. Setting and loading a target both go through the same
 * type test, so later users can rely on the kind of object.
 */
#include "ai/navigation/AIScriptable.h"

#include "ai/navigation/ObjectReference.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"

AIScriptable::AIScriptable() = default;

AIScriptable::~AIScriptable() = default;

bool AIScriptable::IsPrimaryTargetType(const BaseObject* object)
{
    if (!object) return false;
    const uint32_t type = object->GetType();
    return type == OT_AI_SPAWNER || type == OT_ACTOR || type == OT_AI_ZONE;
}

void AIScriptable::InitializeFromAI(tvk::NavigationBots* ai)
{
    m_ai = ai;
    // Clears any target already set or loaded, so binding has to come before SetPrimaryTarget or
    // LoadState.
    m_primary_target = nullptr;
}

int32_t AIScriptable::GetNextAttachedBot(int32_t* position, uint32_t /*team*/)
{
    if (position) *position = -1;
    return -1;
}

void AIScriptable::SetPrimaryTarget(BaseObject* target)
{
    if (!target) m_primary_target = nullptr;
    else if (IsPrimaryTargetType(target)) m_primary_target = target;
}

bool AIScriptable::SaveState(scStream& stream)
{
    // LoadState reads in this same order; the two must be changed together.
    if (!TransformObject::SaveState(stream)) return false;
    return tvk::SaveObjectReference(stream, m_primary_target);
}

bool AIScriptable::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    BaseObject* target = nullptr;
    if (!tvk::LoadObjectReference(stream, &target)) return false;
    // An id of another kind of object would later be used as a group or a character.
    m_primary_target = IsPrimaryTargetType(target) ? target : nullptr;
    return true;
}
