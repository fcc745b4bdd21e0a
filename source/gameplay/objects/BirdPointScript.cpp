// The editor properties of bird points, in their registration order, and the script class
// "BirdPoint".
#include "gameplay/objects/BirdPoint.h"

#include "gameplay/objects/ObjectPropertyValue.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace bird_point_script {

// Declared ahead because the registry takes the function's address while the function's body uses
// the registry.
void ReleaseProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_registry{&ReleaseProperty};

void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

// Getter and setter are template arguments, so each property gets its own Write and Read functions
// with the accessors built in. T has to match the getter's return type exactly and the setter has
// to take const T&, which is why even the plain bool and float setters of BirdPoint take
// references.
template <class T, T (BirdPoint::*Get)() const, void (BirdPoint::*Set)(const T&)>
void Declare(OrrimPropertyTable& table, const char* name, OrrimPropertyType type)
{
    using V = tvk::ObjectPropertyValue<BirdPoint, T, Get, Set>;
    s_registry.Declare<T>(table, name, type, &V::Write, &V::Read);
}

void GetAttackZone(BirdPoint& self, luaParams& params) { params.PushBool(self.getAttackZone()); }
void SetAttackZone(BirdPoint& self, luaParams& params)
{
    // A script value that is not a boolean is ignored, and the zone keeps its present state.
    if (params.IsBoolean(1)) self.SetAttackZone(params.GetBool(1));
}

}  // namespace bird_point_script

void BirdPoint::DeclarePointProperties()
{
    namespace p = bird_point_script;
    using P = BirdPoint;
    OrrimPropertyTable& table = GetPropertyTable();
    p::Declare<float, &P::getDispersionRadius, &P::setDispersionRadius>(table, "DispersionRadius",
                                                                                     ORRIM_PROPERTY_FLOAT);
    // Declared after the radius because a height of 0 or less copies the radius held at that
    // moment. With radius 8 already set, a height of 0 becomes 8; set before the radius, it would
    // take the default 5. A later change of radius does not move the height.
    p::Declare<float, &P::getDispersionHeight, &P::SetDispersionHeight>(table, "DispersionHeight",
                                                                                     ORRIM_PROPERTY_FLOAT);
    p::Declare<bool, &P::getDispersionSphere, &P::setDispersionSphere>(table, "Dispersion sphere",
                                                                                   ORRIM_PROPERTY_BOOL);
    p::Declare<bool, &P::getKillBirdsHere, &P::setKillBirdsHere>(table, "KillBirdsHere",
                                                                             ORRIM_PROPERTY_BOOL);
    // This is the same flag that Activate and Deactivate switch and that the save block stores, so
    // the editor value is only its starting state.
    p::Declare<bool, &P::getEnabledAsTarget, &P::SetEnabledAsTarget>(table, "Enabled As Target",
                                                                                 ORRIM_PROPERTY_BOOL);
    p::Declare<float, &P::getTargetSpeed, &P::setTargetSpeed>(table, "TargetSpeed", ORRIM_PROPERTY_FLOAT);
    p::Declare<float, &P::getTurnSpeed, &P::setTurnSpeed>(table, "TurnSpeed", ORRIM_PROPERTY_FLOAT);
    p::Declare<int32_t, &P::getAnimationNumber, &P::SetAnimationNumber>(table, "AnimationNumber",
                                                                                       ORRIM_PROPERTY_INT);
    p::Declare<bool, &P::getTurnToPlayer, &P::SetTurnToPlayer>(table, "Turn to player",
                                                                           ORRIM_PROPERTY_BOOL);
    p::Declare<bool, &P::getAttackZone, &P::SetAttackZone>(table, "Attack zone", ORRIM_PROPERTY_BOOL);
}

// Members the class does not define are looked up in "TransformObject".
void BirdPoint::DeclareScriptClass()
{
    namespace b = bird_point_script;
    // The script name "AttackZone" and the editor name "Attack zone" are spelled differently but
    // reach the same field through the same getter and setter.
    ScriptBinding<BirdPoint>::Register<TransformObject>("BirdPoint")
        .DeclareProperty("AttackZone", &b::GetAttackZone, &b::SetAttackZone);
}
