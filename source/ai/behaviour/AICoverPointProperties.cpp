// The editor properties of covers, in their registration order.
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIPointPropertyValue.h"
#include "objects/OrrimProperty.h"

namespace {

// Declared ahead because the registry takes this function's address, while the function's body
// needs the registry.
void ReleaseCoverProperty(OrrimBaseProperty* property);

// Shared by both declaring methods below, so one release function serves the properties of the
// base and of the placed cover.
tvk::OrrimPropertyRegistry s_cover_registry{&ReleaseCoverProperty};

void ReleaseCoverProperty(OrrimBaseProperty* property) { s_cover_registry.Remove(property); }

// Binds a getter and setter as template arguments, so Write and Read are plain functions whose
// addresses can be handed to Declare. The getter must be const and return by value, and the setter
// must take a const reference, or the alias does not compile.
template <class T, T (AICoverBase::*Get)() const, void (AICoverBase::*Set)(const T&)>
using CoverBaseValue = AIPointPropertyValue<AICoverBase, T, Get, Set>;
// Needs its own alias, since a pointer to a member of AICoverStatic does not convert to one of
// AICoverBase.
template <class T, T (AICoverStatic::*Get)() const, void (AICoverStatic::*Set)(const T&)>
using CoverStaticValue = AIPointPropertyValue<AICoverStatic, T, Get, Set>;

}  // namespace

// A property's type is written three times: in the alias, as the argument of Declare and as the
// ORRIM_PROPERTY tag. Change all three together; the tag is a separate value that has to be
// matched by hand.
void AICoverBase::DeclareCoverBaseProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_cover_registry;
    using C = AICoverBase;
    using Spawn = CoverBaseValue<bool, &C::getSpawn, &C::setSpawn>;
    using Attacks = CoverBaseValue<uint32_t, &C::getAttacks, &C::setAttacks>;
    using EnemyFar = CoverBaseValue<int32_t, &C::getEventEnemyFar, &C::setEventEnemyFar>;
    using ArcClose = CoverBaseValue<int32_t, &C::getEventEnemyArcClose, &C::setEventEnemyArcClose>;
    using FreeAI = CoverBaseValue<bool, &C::CanUseFreeAI, &C::setCanUseFreeAI>;
    using MaxWait = CoverBaseValue<float, &C::GetMaxWaitTime, &C::setMaxWaitTime>;
    r.Declare<bool>(table, "Spawn", ORRIM_PROPERTY_BOOL, &Spawn::Write, &Spawn::Read);
    // Unsigned, with the U32 tag, unlike the two signed event values after it.
    r.Declare<uint32_t>(table, "Attacks", ORRIM_PROPERTY_U32, &Attacks::Write, &Attacks::Read);
    r.Declare<int32_t>(table, "NotValid-EnemyFar", ORRIM_PROPERTY_INT, &EnemyFar::Write, &EnemyFar::Read);
    r.Declare<int32_t>(table, "NotValid-EnemyArcClose", ORRIM_PROPERTY_INT, &ArcClose::Write, &ArcClose::Read);
    r.Declare<bool>(table, "Can use free AI", ORRIM_PROPERTY_BOOL, &FreeAI::Write, &FreeAI::Read);
    r.Declare<float>(table, "Max wait time", ORRIM_PROPERTY_FLOAT, &MaxWait::Write, &MaxWait::Read);
}

// Adds the placed cover's own properties through the same registry; the base's are not declared
// again here. A new one needs an alias and a Declare line, and its place among the calls sets its
// place in the order.
void AICoverStatic::DeclareCoverStaticProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_cover_registry;
    using C = AICoverStatic;
    using Shoot = CoverStaticValue<bool, &C::getShootEnabled, &C::setShootEnabled>;
    using Blind = CoverStaticValue<bool, &C::getBlindShootEnabled, &C::setBlindShootEnabled>;
    using Inner = CoverStaticValue<float, &C::getRangeInner, &C::setRangeInner>;
    using Outer = CoverStaticValue<float, &C::getRangeOuter, &C::setRangeOuter>;
    using Arc = CoverStaticValue<float, &C::getDummyArc, &C::setDummyArc>;
    using Angle = CoverStaticValue<float, &C::getDummyAngle, &C::setDummyAngle>;
    using Angle1 = CoverStaticValue<float, &C::getAngle1, &C::SetAngle1>;
    using Angle2 = CoverStaticValue<float, &C::getAngle2, &C::SetAngle2>;
    using Propab = CoverStaticValue<float, &C::getEnterShootProbability, &C::setEnterShootProbability>;
    using UseEnter = CoverStaticValue<bool, &C::getUseEnter, &C::setUseEnter>;
    using UseLeave = CoverStaticValue<bool, &C::getUseLeave, &C::setUseLeave>;
    r.Declare<bool>(table, "Shoot", ORRIM_PROPERTY_BOOL, &Shoot::Write, &Shoot::Read);
    r.Declare<bool>(table, "Blind Shoot", ORRIM_PROPERTY_BOOL, &Blind::Write, &Blind::Read);
    r.Declare<float>(table, "Range Inner", ORRIM_PROPERTY_FLOAT, &Inner::Write, &Inner::Read);
    r.Declare<float>(table, "Range Outer", ORRIM_PROPERTY_FLOAT, &Outer::Write, &Outer::Read);
    r.Declare<float>(table, "Arc", ORRIM_PROPERTY_FLOAT, &Arc::Write, &Arc::Read);
    r.Declare<float>(table, "Angle", ORRIM_PROPERTY_FLOAT, &Angle::Write, &Angle::Read);
    r.Declare<float>(table, "Angle 1", ORRIM_PROPERTY_FLOAT, &Angle1::Write, &Angle1::Read);
    r.Declare<float>(table, "Angle 2", ORRIM_PROPERTY_FLOAT, &Angle2::Write, &Angle2::Read);
    // The roll in PrepareEnterPosition is drawn between 0 and 100, so the probability is on a
    // percent scale: 0.5 would not mean every second entry.
    r.Declare<float>(table, "Enter Shoot Propab.", ORRIM_PROPERTY_FLOAT, &Propab::Write, &Propab::Read);
    r.Declare<bool>(table, "Use Enter", ORRIM_PROPERTY_BOOL, &UseEnter::Write, &UseEnter::Read);
    r.Declare<bool>(table, "Use Leave", ORRIM_PROPERTY_BOOL, &UseLeave::Write, &UseLeave::Read);
}
