// The editor properties of animation points, in their registration order, and the script class
// "AIAnimationPoint".
#include "ai/behaviour/AIAnimationPoint.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

// Declared ahead of the registry because the two need each other: the registry takes this
// function's address, and the function's body calls the registry.
void ReleaseAnimationPointProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_animation_point_registry{&ReleaseAnimationPointProperty};

void ReleaseAnimationPointProperty(OrrimBaseProperty* property) { s_animation_point_registry.Remove(property); }

AIAnimationPoint& AsAnimationPoint(void* object)
{
    // A void pointer can only be turned back into the type it was made from, so callers have to
    // pass a BaseObject pointer. The second cast then applies whatever offset the derived class
    // needs. Nothing is checked at run time, so an object of another class would be undefined
    // behaviour.
    return *static_cast<AIAnimationPoint*>(static_cast<BaseObject*>(object));
}

// Turns a getter and setter pair into two plain static functions. The member pointers are template
// arguments, so no per-property state is needed: UsePhysics::Write with a pointer to false ends in
// setUsePhysics(false). The setter has to take const T& and the getter has to be const, or the
// instantiation does not compile.
template <class T, T (AIAnimationPoint::*Get)() const, void (AIAnimationPoint::*Set)(const T&)>
struct AnimationPointValue {
    static void Write(void* object, const T* value) { (AsAnimationPoint(object).*Set)(*value); }
    static T Read(void* object) { return (AsAnimationPoint(object).*Get)(); }
};

namespace animation_point_bound {

// LoadAnimation is virtual, so a derived point runs its own override. The script's arguments are
// ignored.
void LoadResources(AIAnimationPoint& self, luaParams&) { self.LoadAnimation(); }
void UnloadResources(AIAnimationPoint& self, luaParams&) { self.DestroyAnimation(); }

}  // namespace animation_point_bound

}  // namespace

void AIAnimationPoint::DeclareAnimationProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_animation_point_registry;
    using P = AIAnimationPoint;
    using UsePhysics = AnimationPointValue<bool, &P::getUsePhysics, &P::setUsePhysics>;
    using Loop = AnimationPointValue<bool, &P::getLoop, &P::setLoop>;
    using Movement = AnimationPointValue<int32_t, &P::getMovementType, &P::setMovementType>;
    using Aim = AnimationPointValue<int32_t, &P::getAimType, &P::setAimType>;
    using Animation = AnimationPointValue<baseString, &P::getAnimation, &P::setAnimation>;
    using MoveStart = AnimationPointValue<float, &P::getAnimMoveStart, &P::setAnimMoveStart>;
    using MoveEnd = AnimationPointValue<float, &P::getAnimMoveEnd, &P::setAnimMoveEnd>;
    using RotStart = AnimationPointValue<float, &P::getAnimRotStart, &P::setAnimRotStart>;
    using RotEnd = AnimationPointValue<float, &P::getAnimRotEnd, &P::setAnimRotEnd>;
    using Speed = AnimationPointValue<float, &P::getAnimSpeed, &P::setAnimSpeed>;
    using Dynamic = AnimationPointValue<bool, &P::getDynamicLoad, &P::setDynamicLoad>;
    using IkOff = AnimationPointValue<bool, &P::getIkDisable, &P::setIkDisable>;
    using BodyRotOff = AnimationPointValue<bool, &P::getIkBodyRotDisable, &P::setIkBodyRotDisable>;
    // In each of these calls the template type, the property tag and the accessor pair have to
    // agree, because Write reads the value through a pointer to that type.
    r.Declare<bool>(table, "Use physics", ORRIM_PROPERTY_BOOL, &UsePhysics::Write, &UsePhysics::Read);
    r.Declare<bool>(table, "Loop", ORRIM_PROPERTY_BOOL, &Loop::Write, &Loop::Read);
    // Handled as a plain int32_t to fit the integer accessors; GetMovementType does the cast to
    // the enum.
    r.Declare<int32_t>(table, "Movement Type", ORRIM_PROPERTY_INT, &Movement::Write, &Movement::Read);
    r.Declare<int32_t>(table, "Aim Type", ORRIM_PROPERTY_INT, &Aim::Write, &Aim::Read);
    // Writes go through setAnimation, which stores the normalised path, so the text read back can
    // differ from the text written.
    r.Declare<baseString>(table, "Animation", ORRIM_PROPERTY_STRING, &Animation::Write, &Animation::Read);
    r.Declare<float>(table, "Anim Move Start", ORRIM_PROPERTY_FLOAT, &MoveStart::Write, &MoveStart::Read);
    r.Declare<float>(table, "Anim Move End", ORRIM_PROPERTY_FLOAT, &MoveEnd::Write, &MoveEnd::Read);
    r.Declare<float>(table, "Anim Rot Start", ORRIM_PROPERTY_FLOAT, &RotStart::Write, &RotStart::Read);
    r.Declare<float>(table, "Anim Rot End", ORRIM_PROPERTY_FLOAT, &RotEnd::Write, &RotEnd::Read);
    r.Declare<float>(table, "Animation speed", ORRIM_PROPERTY_FLOAT, &Speed::Write, &Speed::Read);
    // Writing this only stores the flag; it neither loads nor destroys an animation.
    r.Declare<bool>(table, "Dynamic load", ORRIM_PROPERTY_BOOL, &Dynamic::Write, &Dynamic::Read);
    r.Declare<bool>(table, "Disable IK", ORRIM_PROPERTY_BOOL, &IkOff::Write, &IkOff::Read);
    r.Declare<bool>(table, "Disable IK - body rotations", ORRIM_PROPERTY_BOOL, &BodyRotOff::Write,
                    &BodyRotOff::Read);
}

void AIAnimationPoint::DeclareScriptClass()
{
    // Both declarations chain on the result of Register, which names AIPointBase as the base
    // class.
    ScriptBinding<AIAnimationPoint>::Register<AIPointBase>("AIAnimationPoint")
        .DeclareMethod("LoadResources", &animation_point_bound::LoadResources)
        .DeclareMethod("UnloadResources", &animation_point_bound::UnloadResources);
}
