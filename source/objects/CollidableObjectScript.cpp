// CollidableObject: the script class "CollidableObject" (parent "GeometricObject"), members in
// the order the class declares them.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "objects/CollidableObject.h"
#include "script/ScriptBinding.h"

namespace {
namespace bound {

void SuspendCollision(CollidableObject& self, luaParams&) { self.SuspendCollision(); }
void ResumeCollision(CollidableObject& self, luaParams&) { self.ResumeCollision(); }

void BreakConstraint(CollidableObject&, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsString(1) || !params.IsString(2))
        params.Error("CollidableObject::BreakConstraint: Wrong params! expected (string, string)!");
}

void BreakConstraintToParent(CollidableObject& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("CollidableObject::BreakConstraintToParent: Wrong params! expected (string)!");
    self.BreakConstraintToParent(params.GetString(1));
}

void RemoveConstraints(CollidableObject& self, luaParams& params)
{
    // The library's own wording of a wrong argument.
    if (!params.IsString(1)) params.Error("bad argument #1 to 'RemoveConstraints' (string expected)");
    self.RemoveConstraints(params.GetString(1));
}

// Seven values (the contact's number, its five floats, its other object) or none.
void GetLastContactPointData(CollidableObject& self, luaParams& params)
{
    const PhyContactPointData* contact = self.GetPhySystem()->GetLastContactTemporaryPointer();
    if (!contact) return;
    params.PushInt(contact->value);
    for (float value : contact->values) params.PushFloat(value);
    params.Push(contact->object, false);
}

void Ignore(CollidableObject&, luaParams&) {}

void GetInteractionTime(CollidableObject& self, luaParams& params) { params.PushFloat(self.GetInteractionTime()); }
void SetInteractionTime(CollidableObject& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("CollidableObject.InteractionTime: Wrong parameter! Expected float!");
    self.SetInteractionTime(params.GetFloat(1));
}
void GetInteractionRange(CollidableObject& self, luaParams& params) { params.PushFloat(self.GetInteractionRange()); }
void SetInteractionRange(CollidableObject& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("CollidableObject.InteractionRange: Wrong parameter! Expected float!");
    self.SetInteractionRange(params.GetFloat(1));
}

}  // namespace bound
}  // namespace

void CollidableObject::DeclareScriptClass()
{
    ScriptBinding<CollidableObject>::Register<GeometricObject>("CollidableObject")
        .DeclareMethod("SuspendCollision", &bound::SuspendCollision)
        .DeclareMethod("ResumeCollision", &bound::ResumeCollision)
        .DeclareMethod("BreakConstraint", &bound::BreakConstraint)
        .DeclareMethod("BreakConstraintToParent", &bound::BreakConstraintToParent)
        .DeclareMethod("RemoveConstraints", &bound::RemoveConstraints)
        .DeclareMethod("GetLastContactPointData", &bound::GetLastContactPointData)
        .DeclareMethod("StartListeningCollisions", &bound::Ignore)
        .DeclareMethod("StopListeningCollisions", &bound::Ignore)
        .DeclareProperty("InteractionTime", &bound::GetInteractionTime, &bound::SetInteractionTime)
        .DeclareProperty("InteractionRange", &bound::GetInteractionRange, &bound::SetInteractionRange);
}
