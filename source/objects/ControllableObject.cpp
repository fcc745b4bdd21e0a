/*
 * Tracks which triggers an object is inside and tells them when it enters, stays and leaves.
 * AdvanceTime runs CheckTriggers, which collects candidates from the object's cells, goes through
 * the triggers already held and then enters new ones; DoDestruct ends the remaining stays through
 * LeaveTriggers. m_triggers_inside and m_trigger_handles are parallel lists and must change
 * together, through AddInside, RemoveInside and ClearInside: the handle at an index tells whether
 * the pointer at that index may still be used. The candidate lists are static, shared by all
 * objects and picked by nesting depth.
 */
#include "objects/ControllableObject.h"

#include <memory>
#include <vector>

#include "foundation/scStream.h"
#include "objects/ActorSeam.h"
#include "objects/BaseTrigger.h"
#include "objects/OrrimProperty.h"
#include "objects/WorldCells.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

SimpleListDynamic<ClipObject*, 4, 0> ControllableObject::s_trigger_list;

namespace {

void ReleaseControllableObjectProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_controllable_registry{&ReleaseControllableObjectProperty};

void ReleaseControllableObjectProperty(OrrimBaseProperty* property) { s_controllable_registry.Remove(property); }

ControllableObject& AsControllableObject(void* object)
{
    return *static_cast<ControllableObject*>(static_cast<BaseObject*>(object));
}

// The candidate triggers of the checks in progress, one list per nesting depth: a check's events
// may run the checks of other objects, which must not refill the list being walked. The outermost
// check uses s_trigger_list; a deeper one a list of its own. Every list keeps its room, so the
// checks of later frames take no memory.
int s_check_depth = 0;
// Held by pointer because a deeper check may grow the vector while an outer one holds a reference
// to its list: growing moves the pointers, not the lists.
std::vector<std::unique_ptr<SimpleListDynamic<ClipObject*, 4, 0>>> s_nested_trigger_lists;

// Depth counts from 1 here. With s_check_depth at 3 the caller passes 2 and gets entry 1, after
// entries 0 and 1 have been created if they were absent.
SimpleListDynamic<ClipObject*, 4, 0>& NestedTriggerList(int depth)
{
    while (s_nested_trigger_lists.size() < size_t(depth))
        s_nested_trigger_lists.push_back(std::make_unique<SimpleListDynamic<ClipObject*, 4, 0>>());
    return *s_nested_trigger_lists[size_t(depth) - 1];
}

}  // namespace

ControllableObject::ControllableObject()
{
    s_controllable_registry.Declare<int32_t>(GetPropertyTable(), "ActorInput", ORRIM_PROPERTY_INT, &SetActorInputProperty,
                                &GetActorInputProperty);
}

ControllableObject::~ControllableObject() = default;

void ControllableObject::SetActorInputProperty(void* object, const int32_t* value) { AsControllableObject(object).setInputType(*value); }

int32_t ControllableObject::GetActorInputProperty(void* object) { return AsControllableObject(object).getInputType(); }

bool ControllableObject::AcceptTrigger(BaseTrigger*) { return true; }

// ---- The triggers the object is inside ----------------------------------------------------------

void ControllableObject::AddInside(BaseTrigger* trigger)
{
    m_triggers_inside.Add(trigger);
    // The handle is taken while the trigger is alive; later checks ask the registry about the
    // handle and need not touch the pointer.
    m_trigger_handles.Add(trigger->GetScriptHandle());
}

void ControllableObject::RemoveInside(int index)
{
    // The same index is removed from both lists, so the remaining pointers and handles still pair
    // up.
    m_triggers_inside.RemoveAt(index);
    m_trigger_handles.RemoveAt(index);
}

void ControllableObject::ClearInside()
{
    m_triggers_inside.Clear();
    m_trigger_handles.Clear();
}

void ControllableObject::ForgetDeletedTriggers()
{
    for (int i = 0; i < m_triggers_inside.GetCount();) {
        if (tvk::ScriptHandleRegistry::IsAlive(m_trigger_handles[i])) ++i;
        else RemoveInside(i);
    }
}

void ControllableObject::SendEventToTriggers(const char* event, scClass* sender)
{
    ForgetDeletedTriggers();
    // Asked again for each trigger, although the dead ones were just dropped, because an earlier
    // OnEvent may have deleted a later one.
    for (int i = 0; i < m_triggers_inside.GetCount(); ++i)
        if (tvk::ScriptHandleRegistry::IsAlive(m_trigger_handles[i])) m_triggers_inside[i]->OnEvent(event, sender);
}

// Must not run during a check: CheckTriggers holds a reference to one of these lists while walking
// it.
void ControllableObject::DestroyAllTemporaryLists()
{
    s_trigger_list.Free();
    s_nested_trigger_lists.clear();
}

void ControllableObject::CheckTriggers()
{
    ForgetDeletedTriggers();
    // Raised before the list is chosen, so the outermost check sees depth 1, and lowered again
    // when the scope ends.
    struct Depth {
        Depth() { ++s_check_depth; }
        ~Depth() { --s_check_depth; }
    } depth;
    SimpleListDynamic<ClipObject*, 4, 0>& candidates = s_check_depth == 1 ? s_trigger_list : NestedTriggerList(s_check_depth - 1);
    // The list still holds an earlier check's candidates, and the query appends. Without cells it
    // stays empty, so only the triggers already held are processed.
    candidates.Clear();
    if (tvk::WorldCells* cells = tvk::WorldCells::OfCurrentWorld()) cells->GetTriggersFromCells(this, nullptr, candidates);

    // The events run scripts, which may delete triggers: each step checks the trigger is alive.
    for (int i = 0; i < m_triggers_inside.GetCount();) {
        // Only copied here; the pointer is not followed until its handle has proved alive.
        BaseTrigger* trigger = m_triggers_inside[i];
        if (!tvk::ScriptHandleRegistry::IsAlive(m_trigger_handles[i])) {
            RemoveInside(i);
            continue;
        }
        // Range alone decides whether a stay goes on; IsAccepted and AcceptTrigger are asked only
        // on entry.
        if (trigger->IsInActiveRange(this)) {
            trigger->OnEvent("OnInArea", this);
            ++i;
            continue;
        }
        // Copied before the removal, which takes the handle out of its list. The trigger is
        // removed before OnLeave so that a nested check of this object started by the event does
        // not report the same leaving twice.
        const tvk::ScriptHandle handle = m_trigger_handles[i];
        RemoveInside(i);
        trigger->OnEvent("OnLeave", this);
        if (tvk::ScriptHandleRegistry::IsAlive(handle)) trigger->LeaveNotify(this);
    }

    for (ClipObject* candidate : candidates) {
        auto* trigger = dynamic_cast<BaseTrigger*>(candidate);
        // A trigger still held was dealt with in the loop above and must not get a second OnEnter.
        if (!trigger || m_triggers_inside.Find(trigger) >= 0) continue;
        if (!trigger->IsAccepted() || !AcceptTrigger(trigger) || !trigger->IsInActiveRange(this)) continue;
        // Added before the notifications, so a nested check of this object finds it in the list
        // and does not enter it again.
        AddInside(trigger);
        const tvk::ScriptHandle handle = trigger->GetScriptHandle();
        // Entering notifies first and then sends the event; leaving does it the other way round.
        // Either call may delete the trigger, hence the check between them.
        trigger->EnterNotify(this);
        if (tvk::ScriptHandleRegistry::IsAlive(handle)) trigger->OnEvent("OnEnter", this);
    }
}

void ControllableObject::LeaveTriggers()
{
    ForgetDeletedTriggers();
    // The list as it is now: events may change it.
    SimpleListDynamic<BaseTrigger*, 4, 0> triggers = m_triggers_inside;
    SimpleListDynamic<tvk::ScriptHandle, 4, 0> handles = m_trigger_handles;
    for (int i = 0; i < triggers.GetCount(); ++i) {
        if (!tvk::ScriptHandleRegistry::IsAlive(handles[i])) continue;
        triggers[i]->OnEvent("OnLeave", this);
        if (tvk::ScriptHandleRegistry::IsAlive(handles[i])) triggers[i]->LeaveNotify(this);
    }
    // Emptied only after the copies are walked, so during the events the object still counts as
    // inside.
    ClearInside();
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void ControllableObject::AdvanceTime(float) { CheckTriggers(); }

void ControllableObject::DoDestruct(DamageInfo& hit)
{
    DestroyableObject::DoDestruct(hit);
    LeaveTriggers();
}

void ControllableObject::Initialize()
{
    DestroyableObject::Initialize();
    // Drops the stays silently: unlike LeaveTriggers, this sends no OnLeave and calls no
    // LeaveNotify. Reset does the same.
    ClearInside();
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
    AssignLights(false);
}

void ControllableObject::InitializeRunTime()
{
    // Registration is off while the base class initializes and is switched on afterwards, whatever
    // it was before.
    SetScriptManagerRegistration(false);
    DestroyableObject::InitializeRunTime();
    SetScriptManagerRegistration(true);
}

void ControllableObject::Reset()
{
    DestroyableObject::Reset();
    ClearInside();
}

VECTOR3 ControllableObject::GetCenterPosition() { return GetPosition(); }

void ControllableObject::AddToWorld()
{
    DestroyableObject::AddToWorld();
    GetPhySystem()->AddToWorld();
}

void ControllableObject::RemoveFromWorld()
{
    // The reverse of AddToWorld: the physics system leaves before the base class takes the object
    // out.
    GetPhySystem()->RemoveFromWorld();
    DestroyableObject::RemoveFromWorld();
}

// ---- Save state ---------------------------------------------------------------------------------

bool ControllableObject::SaveState(scStream& stream)
{
    if (!DestroyableObject::SaveState(stream)) return false;
    // The pointers are handed to WriteObject below, so those of deleted triggers have to go first,
    // and the count must match what is written.
    ForgetDeletedTriggers();
    // The cast lets one upper bound cover negative values too: -1 would become 4294967295.
    // LoadState reads the value back into 16 bits.
    if (uint32_t(m_input_type) > scStream::MAX_INDEX || !stream.WritePackedWord(uint32_t(m_input_type))) return false;
    if (!stream.WritePackedWord(uint32_t(m_triggers_inside.GetCount()))) return false;
    for (BaseTrigger* trigger : m_triggers_inside)
        if (!stream.WriteObject(trigger)) return false;
    return true;
}

bool ControllableObject::LoadState(scStream& stream)
{
    if (!DestroyableObject::LoadState(stream)) return false;
    uint16_t input_type = 0;
    if (!stream.ReadPackedWord(input_type)) return false;
    m_input_type = InputType(input_type);
    // The list is rebuilt from the stream. If a later read fails, the triggers added up to then
    // stay in it.
    ClearInside();
    uint16_t count = 0;
    if (!stream.ReadPackedWord(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const scClass* object = nullptr;
        if (!stream.ReadObject(&object)) return false;
        // Outside input: only a trigger can be one the object is inside.
        auto* trigger = dynamic_cast<BaseTrigger*>(const_cast<scClass*>(object));
        if (!trigger) return false;
        // The stream holds only the objects, so AddInside takes their handles anew. No OnEnter is
        // sent, as the stay began before the save.
        AddInside(trigger);
    }
    return true;
}

// ---- Script class -------------------------------------------------------------------------------

namespace {
namespace bound {

void GetController(ControllableObject& self, luaParams& params)
{
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    // Scripts get nil both when no actor seam is installed and when the object has no controller.
    if (actors && self.GetController()) actors->PushController(params, self.GetController(), self.GetScriptHandle());
    else params.PushNil();
}

}  // namespace bound
}  // namespace

void ControllableObject::DeclareScriptClass()
{
    // The null setter leaves Controller with a getter only.
    ScriptBinding<ControllableObject>::Register<DestroyableObject>("ControllableObject")
        .DeclareProperty("Controller", &bound::GetController, nullptr);
}
