// The editor properties of action points, in their registration order, and the script classes
// "AIActionPointBase" and "AIActionPoint".
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIPointPropertyValue.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

// Makes the settings and actions of action points reachable from two sides, by name from property
// tables and by name from scripts. The two property functions pair a label and a value type with a
// getter and a setter, and enter them through one registry that both classes share. The two script
// functions bind small free functions that check their arguments, call the point and push a result
// where there is one. Both sides end in the point's own accessors, so a rule put in a setter holds
// for either. The tree functions find nodes by name and change their enabled flags or request one
// to be played.
void ReleaseActionPointProperty(OrrimBaseProperty* property);

// The registry takes the release function when it is built and that function names the registry,
// so one of the two has to be declared ahead of the other. Both property functions below enter
// their properties here, which is why one release function is enough for the two classes.
tvk::OrrimPropertyRegistry s_action_point_registry{&ReleaseActionPointProperty};

void ReleaseActionPointProperty(OrrimBaseProperty* property) { s_action_point_registry.Remove(property); }

// The accessors are template arguments, so each alias made from this is a separate type with its
// own Write and Read and nothing to bind at run time. They have to match exactly: a const getter
// returning by value and a setter taking a const reference, even for bool. A setter taking a plain
// bool does not compile here.
template <class T, T (AIActionPointBase::*Get)() const, void (AIActionPointBase::*Set)(const T&)>
using ActionBaseValue = AIPointPropertyValue<AIActionPointBase, T, Get, Set>;
// A second alias is needed because a pointer to an inherited member has the base class's type and
// is not converted as a template argument. Accessors used with this one must therefore be declared
// in AIActionPoint itself.
template <class T, T (AIActionPoint::*Get)() const, void (AIActionPoint::*Set)(const T&)>
using ActionValue = AIPointPropertyValue<AIActionPoint, T, Get, Set>;

namespace action_point_bound {

void GetPathPoint(AIActionPointBase& self, luaParams& params) { params.PushBool(self.getPathPoint()); }
void SetPathPoint(AIActionPointBase& self, luaParams& params)
{
    // Argument 1 is the new value. Its type is tested before it is read, so a wrong type is
    // reported under the property's script name instead of being converted.
    if (!params.IsBoolean(1)) params.Error("ActionPoint.PathPoint - expected boolean!");
    self.setPathPoint(params.GetBool(1));
}
void GetTurnToPlayer(AIActionPointBase& self, luaParams& params) { params.PushBool(self.getTurnToPlayer()); }
void SetTurnToPlayer(AIActionPointBase& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("ActionPoint.TurnToPlayer - expected boolean!");
    self.setTurnToPlayer(params.GetBool(1));
}
// No result is pushed; a script that has to know whether the animation is there asks
// IsAnimationLoaded.
void LoadAnimation(AIActionPointBase& self, luaParams&) { self.LoadAnimation(); }
void DestroyAnimation(AIActionPointBase& self, luaParams&) { self.DestroyAnimation(); }
void IsAnimationLoaded(AIActionPointBase& self, luaParams& params) { params.PushBool(self.IsAnimationLoaded()); }

void IsFree(AIActionPoint& self, luaParams& params) { params.PushBool(self.IsFree()); }
void IsLocked(AIActionPoint& self, luaParams& params) { params.PushBool(self.IsLocked()); }

// The name argument of the tree methods; a script error naming the method when it is none.
const char* TreeName(luaParams& params, const char* error)
{
    if (!params.IsString(1)) params.Error(error);
    // The callers below use the text only to compare names during the call and do not keep the
    // pointer.
    return params.GetString(1);
}
void EnableTreeAnimation(AIActionPoint& self, luaParams& params)
{
    // Looks the name up among the animations, not the nodes, and switches only the first node that
    // plays it. Other nodes with the same animation keep their flag.
    self.EnableAnimation(TreeName(params, "EnableAnimation: Wrong parameters! Expected string param!"), true);
}
void DisableTreeAnimation(AIActionPoint& self, luaParams& params)
{
    self.EnableAnimation(TreeName(params, "DisableAnimation: Wrong parameters! Expected string param!"), false);
}
void EnableTreeNode(AIActionPoint& self, luaParams& params)
{
    // Goes by the node's own name, so of two nodes that share an animation either one can be
    // switched.
    self.EnableNode(TreeName(params, "EnableNode: Wrong parameters! Expected string param!"), true);
}
void DisableTreeNode(AIActionPoint& self, luaParams& params)
{
    // A name that fits no node changes nothing and raises no script error, unlike in PlayTreeNode.
    self.EnableNode(TreeName(params, "DisableNode: Wrong parameters! Expected string param!"), false);
}
void EnableAllTreeNodes(AIActionPoint& self, luaParams&) { self.EnableAllNodes(true); }
void DisableAllTreeNodes(AIActionPoint& self, luaParams&) { self.EnableAllNodes(false); }
void GetActiveTreeAnimationName(AIActionPoint& self, luaParams& params)
{
    // A script gets "---" when there is no current node or its animation has no name, so it can
    // compare the result without testing for nil.
    params.PushString(self.GetActiveTreeAnimationName());
}
void PlayTreeNode(AIActionPoint& self, luaParams& params)
{
    // Takes the first node with that name, ignoring case, in the order the nodes were created from
    // the file.
    AITreeNode* node = self.FindTreeNode(TreeName(params, "PlayTreeNode: Wrong parameters! Expected string param!"));
    if (!node) params.Error("PlayTreeNode: Node not found.");
    // Tested at the time of the request only. AdvanceTree tests the flag again when it takes a
    // requested node, because the node can be disabled in between.
    if (!node->IsEnabled()) params.Error("PlayTreeNode: Node is disabled, cannot play animation.");
    self.RequestTreeNode(node);
}

}  // namespace action_point_bound

}  // namespace

// The value type appears three times for a property: in the alias, in Declare and in the
// ORRIM_PROPERTY constant. Change all three together. The calls run in the order the properties
// are to be registered, so a new one belongs at its intended place in the list.
void AIActionPointBase::DeclareActionBaseProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_action_point_registry;
    using P = AIActionPointBase;
    using PathPoint = ActionBaseValue<bool, &P::getPathPoint, &P::setPathPoint>;
    using UseDirection = ActionBaseValue<bool, &P::getUseDirection, &P::setUseDirection>;
    using TurnToPlayer = ActionBaseValue<bool, &P::getTurnToPlayer, &P::setTurnToPlayer>;
    using UsePhysics = ActionBaseValue<bool, &P::getUsePhysics, &P::setUsePhysics>;
    using Spawn = ActionBaseValue<bool, &P::getSpawn, &P::setSpawn>;
    using Loop = ActionBaseValue<bool, &P::getLoop, &P::setLoop>;
    using ForcePosition = ActionBaseValue<bool, &P::getForcePosition, &P::setForcePosition>;
    using UseEnter = ActionBaseValue<bool, &P::getUseEnter, &P::setUseEnter>;
    using LeaveMethod = ActionBaseValue<int32_t, &P::getLeaveMethod, &P::setLeaveMethod>;
    using Animation = ActionBaseValue<baseString, &P::getAnimation, &P::setAnimation>;
    using Speed = ActionBaseValue<float, &P::getAnimSpeed, &P::setAnimSpeed>;
    using Offset = ActionBaseValue<float, &P::getAnimStartTime, &P::setAnimStartTime>;
    // The label with its space is the property table's name; scripts reach the same getter and
    // setter as "PathPoint".
    r.Declare<bool>(table, "Path Point", ORRIM_PROPERTY_BOOL, &PathPoint::Write, &PathPoint::Read);
    r.Declare<bool>(table, "Use direction", ORRIM_PROPERTY_BOOL, &UseDirection::Write, &UseDirection::Read);
    r.Declare<bool>(table, "Turn to player", ORRIM_PROPERTY_BOOL, &TurnToPlayer::Write, &TurnToPlayer::Read);
    r.Declare<bool>(table, "Use physics", ORRIM_PROPERTY_BOOL, &UsePhysics::Write, &UsePhysics::Read);
    r.Declare<bool>(table, "Spawn", ORRIM_PROPERTY_BOOL, &Spawn::Write, &Spawn::Read);
    r.Declare<bool>(table, "Loop", ORRIM_PROPERTY_BOOL, &Loop::Write, &Loop::Read);
    r.Declare<bool>(table, "Force position", ORRIM_PROPERTY_BOOL, &ForcePosition::Write, &ForcePosition::Read);
    r.Declare<bool>(table, "Use Enter", ORRIM_PROPERTY_BOOL, &UseEnter::Write, &UseEnter::Read);
    // Passed on as a plain integer; no range is checked on the way to setLeaveMethod.
    r.Declare<int32_t>(table, "Leave method", ORRIM_PROPERTY_INT, &LeaveMethod::Write, &LeaveMethod::Read);
    r.Declare<baseString>(table, "Animation", ORRIM_PROPERTY_STRING, &Animation::Write, &Animation::Read);
    r.Declare<float>(table, "Animation speed", ORRIM_PROPERTY_FLOAT, &Speed::Write, &Speed::Read);
    // The label says offset while the accessors speak of a start time; both are the same value.
    r.Declare<float>(table, "Animation offset", ORRIM_PROPERTY_FLOAT, &Offset::Write, &Offset::Read);
}

// Adds only what AIActionPoint declares itself. The base properties are not repeated or called for
// here, so a point that needs both sets needs both functions run.
void AIActionPoint::DeclareActionPointProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_action_point_registry;
    using P = AIActionPoint;
    using Alert = ActionValue<int32_t, &P::getAlertHandling, &P::setAlertHandling>;
    using Nervous = ActionValue<int32_t, &P::getNervousHandling, &P::setNervousHandling>;
    using Dynamic = ActionValue<bool, &P::getDynamicLoad, &P::setDynamicLoad>;
    using AnimXml = ActionValue<baseString, &P::getAnimXML, &P::setAnimXML>;
    using Pathgraph = ActionValue<bool, &P::getPathgraphConnection, &P::setPathgraphConnection>;
    using IkOff = ActionValue<bool, &P::getIkDisable, &P::setIkDisable>;
    using BodyRotOff = ActionValue<bool, &P::getIkBodyRotDisable, &P::setIkBodyRotDisable>;
    using Usage = ActionValue<int32_t, &P::getUsage, &P::setUsage>;
    r.Declare<int32_t>(table, "Alert", ORRIM_PROPERTY_INT, &Alert::Write, &Alert::Read);
    r.Declare<int32_t>(table, "Nervous", ORRIM_PROPERTY_INT, &Nervous::Write, &Nervous::Read);
    r.Declare<bool>(table, "Dynamic load", ORRIM_PROPERTY_BOOL, &Dynamic::Write, &Dynamic::Read);
    r.Declare<baseString>(table, "Animation XML", ORRIM_PROPERTY_STRING, &AnimXml::Write, &AnimXml::Read);
    r.Declare<bool>(table, "Pathgraph connection", ORRIM_PROPERTY_BOOL, &Pathgraph::Write, &Pathgraph::Read);
    // The flag goes to setIkDisable as it is, without being inverted: true in the property is true
    // in the accessor. The body rotation property below works the same way.
    r.Declare<bool>(table, "Disable IK", ORRIM_PROPERTY_BOOL, &IkOff::Write, &IkOff::Read);
    r.Declare<bool>(table, "Disable IK - body rotations", ORRIM_PROPERTY_BOOL, &BodyRotOff::Write,
                    &BodyRotOff::Read);
    r.Declare<int32_t>(table, "Usage", ORRIM_PROPERTY_INT, &Usage::Write, &Usage::Read);
}

// Of the twelve base properties only PathPoint and TurnToPlayer are bound for scripts here; the
// others are declared for the property table alone.
void AIActionPointBase::DeclareScriptClass()
{
    namespace s = action_point_bound;
    // LoadAnimation and LoadResources are two script names for one function, as are
    // DestroyAnimation and UnloadResources. A change to either function shows under both names.
    ScriptBinding<AIActionPointBase>::Register<AIPointBase>("AIActionPointBase")
        .DeclareProperty("PathPoint", &s::GetPathPoint, &s::SetPathPoint)
        .DeclareProperty("TurnToPlayer", &s::GetTurnToPlayer, &s::SetTurnToPlayer)
        .DeclareMethod("LoadAnimation", &s::LoadAnimation)
        .DeclareMethod("LoadResources", &s::LoadAnimation)
        .DeclareMethod("DestroyAnimation", &s::DestroyAnimation)
        .DeclareMethod("UnloadResources", &s::DestroyAnimation)
        .DeclareMethod("IsAnimationLoaded", &s::IsAnimationLoaded);
}

void AIActionPoint::DeclareScriptClass()
{
    namespace s = action_point_bound;
    // AIActionPointBase is named as the parent, so its bindings are not listed again. The
    // "AllTreeAnimations" and "AllTreeNodes" names share their functions because the enabled flag
    // sits on nodes and an animation has none of its own.
    ScriptBinding<AIActionPoint>::Register<AIActionPointBase>("AIActionPoint")
        .DeclareMethod("IsFree", &s::IsFree)
        .DeclareMethod("IsLocked", &s::IsLocked)
        .DeclareMethod("EnableTreeAnimation", &s::EnableTreeAnimation)
        .DeclareMethod("DisableTreeAnimation", &s::DisableTreeAnimation)
        .DeclareMethod("EnableTreeNode", &s::EnableTreeNode)
        .DeclareMethod("DisableTreeNode", &s::DisableTreeNode)
        .DeclareMethod("EnableAllTreeAnimations", &s::EnableAllTreeNodes)
        .DeclareMethod("EnableAllTreeNodes", &s::EnableAllTreeNodes)
        .DeclareMethod("DisableAllTreeAnimations", &s::DisableAllTreeNodes)
        .DeclareMethod("DisableAllTreeNodes", &s::DisableAllTreeNodes)
        .DeclareMethod("GetActiveTreeAnimationName", &s::GetActiveTreeAnimationName)
        .DeclareMethod("PlayTreeNode", &s::PlayTreeNode);
}
