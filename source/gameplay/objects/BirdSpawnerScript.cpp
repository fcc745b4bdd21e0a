// The editor properties of bird spawners, in their registration order, and the script class
// "BirdSpawner".
#include "gameplay/objects/BirdSpawner.h"

#include "gameplay/objects/ObjectPropertyValue.h"
#include "gameplay/objects/ScriptNumbers.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace bird_spawner_script {

// Declared ahead because the registry below takes this function's address when it is constructed,
// while the body in turn needs the registry.
void ReleaseProperty(OrrimBaseProperty* property);

// One registry serves every property declared in this file. Its release callback leads back to its
// own Remove, so a released property also leaves the registry.
tvk::OrrimPropertyRegistry s_registry{&ReleaseProperty};

void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

// Get and Set are template arguments, so their signatures must match exactly: the getter returns T
// by value and the setter takes const T&. That is why even the bool and int32_t setters of the
// class take references.
template <class T, T (BirdSpawner::*Get)() const, void (BirdSpawner::*Set)(const T&)>
void Declare(OrrimPropertyTable& table, const char* name, OrrimPropertyType type)
{
    using V = tvk::ObjectPropertyValue<BirdSpawner, T, Get, Set>;
    s_registry.Declare<T>(table, name, type, &V::Write, &V::Read);
}

void Spawn(BirdSpawner& self, luaParams& params)
{
    // Only the first argument, the count, is checked. The delay is optional.
    if (!params.IsNumber(1)) params.Error("ItemSpawner.RespawnTime: Wrong param! Expected Numbers (count & spawn delay)!");
    const int32_t count = tvk::TruncatedScriptInt(params.GetNumber(1));
    // A second argument that is missing or not a number raises no error: it selects the overload
    // without a delay, which is not the same call as a delay of 0.
    if (params.IsNumber(2)) self.Spawn(count, params.GetFloat(2));
    else self.Spawn(count);
}
void HideAll(BirdSpawner& self, luaParams&) { self.HideAll(); }
// This and DisableSpawning only set the flag that SaveState writes. Birds in play and the pending
// count stay as they are.
void EnableSpawning(BirdSpawner& self, luaParams&) { self.EnableSpawning(true); }
void DisableSpawning(BirdSpawner& self, luaParams&) { self.EnableSpawning(false); }
void ScareAllBirds(BirdSpawner& self, luaParams&) { self.ScareAllBirds(); }

}  // namespace bird_spawner_script

// T and the ORRIM_PROPERTY value are passed separately and nothing here compares them, so each
// line must keep the two in step.
void BirdSpawner::DeclareSpawnerProperties()
{
    namespace p = bird_spawner_script;
    using S = BirdSpawner;
    OrrimPropertyTable& table = GetPropertyTable();
    p::Declare<baseString, &S::GetSource, &S::SetSource>(table, "Source", ORRIM_PROPERTY_STRING);
    p::Declare<bool, &S::GetShouldTriggerPlayer, &S::SetShouldTriggerPlayer>(table, "Trigger if Player is close",
                                                                             ORRIM_PROPERTY_BOOL);
    p::Declare<float, &S::GetTriggerPlayerDistance, &S::SetTriggerPlayerDistance>(table, "Player trigger radius",
                                                                                  ORRIM_PROPERTY_FLOAT);
    p::Declare<int32_t, &S::GetShootingGalleryScore, &S::SetShootingGalleryScore>(table, "Shooting gallery score",
                                                                                   ORRIM_PROPERTY_INT);
    p::Declare<bool, &S::GetAlwaysVisible, &S::SetAlwaysVisible>(table, "Always visible", ORRIM_PROPERTY_BOOL);
    // The setters store what they are given without a range check, so code that uses either
    // animation number must cope with zero, negative or too large values.
    p::Declare<int32_t, &S::GetIdleAnimNumber, &S::SetIdleAnimNumber>(table, "IdleAnimNumber", ORRIM_PROPERTY_INT);
    p::Declare<int32_t, &S::GetFlyUpAnimNumber, &S::SetFlyUpAnimNumber>(table, "FlyUpAnimNumber", ORRIM_PROPERTY_INT);
    p::Declare<bool, &S::GetStartInIdle, &S::SetStartInIdle>(table, "StartInIdle", ORRIM_PROPERTY_BOOL);
    p::Declare<bool, &S::GetRotateInFlyUp, &S::SetRotateInFlyUp>(table, "RotateInFlyUp", ORRIM_PROPERTY_BOOL);
}

// Members the class does not define are looked up in "TransformObject".
void BirdSpawner::DeclareScriptClass()
{
    namespace b = bird_spawner_script;
    // The script parent is TransformObject although the C++ base is ClipObject, so scripts do not
    // reach ClipObject members through this binding.
    ScriptBinding<BirdSpawner>::Register<TransformObject>("BirdSpawner")
        .DeclareMethod("Spawn", &b::Spawn)
        .DeclareMethod("HideAll", &b::HideAll)
        .DeclareMethod("EnableSpawning", &b::EnableSpawning)
        .DeclareMethod("DisableSpawning", &b::DisableSpawning)
        .DeclareMethod("ScareAllBirds", &b::ScareAllBirds);
}
