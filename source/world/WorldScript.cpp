// World: the script class "World" and its global "world".
//
// Arguments follow the script language's own rules: a "string" is a string or a number, a
// "number" or "integer" a number or a numeric string, an object a user object of the named class
// (or a class derived from it). A wrong argument raises a Lua error with the method's text.
#include <cstdio>
#include <cstring>

#include "foundation/StringConverter.h"
#include "objects/BaseObject.h"
#include "objects/ClipObject.h"
#include "objects/ControllableObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace world_script {
namespace {

// The highest local-player slot a script may ask for.
constexpr uint32_t kLastPlayerSlot = World::MAX_PLAYERS - 1;

// The user-data test comes first, so TestObject is asked about the type only for user data; a
// number, string or missing argument ends here with false.
bool IsVector(luaParams& params, int32_t n) { return params.IsUserData(n) && params.TestObject<VECTOR3>(n); }

// Exactly a transform object followed by `numbers` numbers.
TransformObject* ExplosionArguments(luaParams& params, int32_t numbers, const char* message)
{
    // The count includes the object: with numbers = 2 exactly three arguments pass, and a surplus
    // one is an error just like a missing one. Error does not return, so a caller that gets a
    // result back can read its arguments without further checks.
    if (params.GetArgCount() != numbers + 1) params.Error(message);
    TransformObject* object = params.TestObject<TransformObject>(1);
    if (!object) params.Error(message);
    // Script arguments count from 1 and the object holds place 1, so the numbers sit at 2 to
    // numbers + 1; for numbers = 3 that is 2, 3 and 4.
    for (int32_t i = 2; i <= numbers + 1; ++i)
        if (!params.IsNumber(i)) params.Error(message);
    return object;
}

// VECTOR3, VECTOR3, integer, integer, number, integer (DebugLine) or VECTOR3, number, integer,
// integer, number, integer (DebugCross, DebugQCross).
void DebugArguments(luaParams& params, bool line, const char* message)
{
    // Both layouts have six arguments and differ only in the second, which is a vector for a line
    // and a number for a cross. The count is tested first, so a short call is refused before its
    // arguments are looked at.
    if (params.GetArgCount() != 6 || !IsVector(params, 1) || !(line ? IsVector(params, 2) : params.IsNumber(2)))
        params.Error(message);
    // Numbers and integers get the same test here; the callers choose the conversion, GetFloat for
    // the fifth argument and Word for the other words.
    for (int32_t i = 3; i <= 6; ++i)
        if (!params.IsNumber(i)) params.Error(message);
}

// A colour or type argument as a 32-bit word (colours such as 0xFF0000FF exceed the signed range;
// the integer conversion keeps their low 32 bits).
uint32_t Word(luaParams& params, int32_t n) { return uint32_t(params.GetInt(n)); }

// The setter is static, so the world the script calls it on plays no part. Arguments after the
// first are not looked at.
void DamageInitiatedByPlayer(World&, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("World:DamageInitiatedByPlayer: Wrong params! Expected boolean!");
    World::SetDamageInitiatedByPlayer(params.GetBool(1));
}

// Creates the named emitter already active and returns it to the script. The creation is static
// and may answer null, for example while no particle system is installed.
void CreateParticle(World&, luaParams& params)
{
    if (!params.IsString(1)) params.Error("World:CreateParticle: Wrong param! Expected string!");
    // The emitter as its own class, which this layer cannot name.
    BaseObject* emitter = World::CreateParticle(params.GetString(1), true);
    // The type name is read from the emitter only when there is one; without the test a failed
    // creation would be dereferenced here.
    params.PushAs(emitter ? emitter->getObjTypeName() : nullptr, emitter);
}

void DestroyParticle(World& world, luaParams& params)
{
    // TestObject accepts an object of any class derived from BaseObject, so the type code narrows
    // it to emitters. The null test has to stay first, because GetType is called on the result.
    BaseObject* emitter = params.TestObject<BaseObject>(1);
    if (!emitter || emitter->GetType() != OT_PARTICLE_EMITTER) params.Error("World:DestroyParticle: Wrong param! Expected Emiter");
    // The emitter is handed to the world's reset bin and is not deleted in this call.
    world.AddToResetBin(emitter);
}

void CountByName(World& world, luaParams& params)
{
    if (!params.IsString(1)) params.Error("World:CountByName: Wrong parameter! Expected string!s");
    params.PushInt(world.CountByName(params.GetString(1)));
}

// Takes exactly an index and a name, in that order, and pushes the object the world finds for the
// pair.
void ObjectByName(World& world, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsNumber(1) || !params.IsString(2))
        params.Error("World:ObjectByName: Wrong params! Expected integer and string!");
    int32_t index = 0;
    // A number that GetIndex refuses gives the script a null object, not an error. The conversion
    // is the condition of the choice, so index is filled in before ObjectByName reads it.
    params.Push(params.GetIndex(1, index) ? world.ObjectByName(index, params.GetString(2)) : nullptr);
}

// The slot is optional: without an argument, or with one that is not a number, the actor of slot 0
// is pushed. A number has to convert to an index from 0 to kLastPlayerSlot, both included.
void GetPlayerActor(World& world, luaParams& params)
{
    int32_t slot = 0;
    // The unsigned cast lets one comparison refuse both ends of the range: a slot of -1 becomes
    // 4294967295, which is above the last slot.
    if (params.GetArgCount() > 0 && params.IsNumber(1) && (!params.GetIndex(1, slot) || uint32_t(slot) > kLastPlayerSlot)) {
        // The error does not return (it unwinds past this frame without destructors): the text
        // is copied to the stack and the strings that built it are gone before it is raised.
        char text[96];
        {
            const baseString message = baseString("World.GetPlayerActor: Wrong parameter! Expected number in range <0, ") +
                                       StringConverter::toString(kLastPlayerSlot) + baseString(">!");
            std::snprintf(text, sizeof text, "%s", message.c_str());
        }
        params.Error(text);
    }
    params.Push(static_cast<BaseObject*>(world.GetPlayerActor(uint8_t(slot))));
}

void Explode(World& world, luaParams& params)
{
    TransformObject* object =
        ExplosionArguments(params, 2, "World:Explode: Wrong params! Expected TransformObject, number and number!");
    world.Explode(object, params.GetFloat(2), params.GetFloat(3));
}

void Damage(World& world, luaParams& params)
{
    TransformObject* object =
        ExplosionArguments(params, 2, "World:Damage: Wrong params! Expected TransformObject, number and number!");
    world.Damage(object, params.GetFloat(2), params.GetFloat(3));
}

// Takes one number more than Explode and Damage, so exactly four arguments in all.
void ExplodeWithDamage(World& world, luaParams& params)
{
    TransformObject* object = ExplosionArguments(
        params, 3, "World:ExplodeWithDamage: Wrong params! Expected TransformObject, number, number and number!");
    world.ExplodeWithDamage(object, params.GetFloat(2), params.GetFloat(3), params.GetFloat(4));
}

void ParticleDbg(World&, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("World:ParticleDbg: Wrong param! Expected boolean!");
    World::ParticleDbg(params.GetBool(1));
}

void Explosion(World& world, luaParams& params)
{
    TransformObject* object = ExplosionArguments(
        params, 3, "World:Explosion: Wrong params! Expected TransformObject, number, number and number!");
    // Scripts cannot set the last two parameters; they are fixed at null and -1. The script
    // arguments are the same as those of ExplodeWithDamage, but they reach a different world
    // method.
    world.Explosion(object, params.GetFloat(2), params.GetFloat(3), params.GetFloat(4), nullptr, -1.0f);
}

void GetObjectByID(World& world, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("World:GetObjectByID: Wrong param! Expected integer!");
    // The cast undoes the signed reading of a large id: 4294967294 arrives from GetInt as -2 and
    // becomes 4294967294 again.
    params.Push(world.GetObjectByID(uint32_t(params.GetInt(1))));
}

void DebugLine(World& world, luaParams& params)
{
    DebugArguments(params, true, "World:DebugLine: Wrong params! Expected VECTOR3, VECTOR3, Integer, Integer, Number, Integer");
    // The vectors are dereferenced without a null test because DebugArguments has already refused
    // a call in which either is missing. Word carries a value such as 0xFF0000FF through GetInt as
    // -16776961 and back to the same 32 bits.
    world.DebugLine(*params.TestObject<VECTOR3>(1), *params.TestObject<VECTOR3>(2), Word(params, 3), Word(params, 4),
                    params.GetFloat(5), Word(params, 6));
}

void DebugCross(World& world, luaParams& params)
{
    // Passing false makes the second argument a number, so the vector in place 1 is the only
    // object read below.
    DebugArguments(params, false, "World:DebugCross: Wrong params! Expected VECTOR3, Number, Integer, Integer, Number, Integer");
    world.DebugCross(*params.TestObject<VECTOR3>(1), params.GetFloat(2), Word(params, 3), Word(params, 4),
                     params.GetFloat(5), Word(params, 6));
}

void DebugQCross(World& world, luaParams& params)
{
    DebugArguments(params, false,
                   "World:DebugQCross: Wrong params! Expected VECTOR3, Number, Integer, Integer, Number, Integer");
    // Takes the same arguments in the same order as DebugCross; a change to the layout in
    // DebugArguments affects both.
    world.DebugQCross(*params.TestObject<VECTOR3>(1), params.GetFloat(2), Word(params, 3), Word(params, 4),
                      params.GetFloat(5), Word(params, 6));
}

void ActivateOverviewCamera(World&, luaParams& params)
{
    const int32_t count = params.GetArgCount();
    if (count < 1 || count > 2 || !params.IsBoolean(1) || (count == 2 && !IsVector(params, 2)))
        params.Error("World:ActivateOverviewCamera: Wrong params! Expected boolean and VECTOR3(optional)");
    // The overview camera is made once cameras exist.
}

// These four requests leave their parameters unnamed: whatever a script passes is ignored, and no
// result is pushed.
void SaveCheckpoint(World& world, luaParams&) { world.SaveCheckpoint(); }
void SaveHuntCheckpoint(World& world, luaParams&) { world.SaveHuntCheckpoint(); }
void LevelEnd(World& world, luaParams&) { world.LevelEnd(); }
void ShootingGalleryEnd(World& world, luaParams&) { world.ShootingGalleryEnd(); }

void LevelPartEnd(World& world, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("World:LevelPartEnd: Wrong param! Expected integer!");
    world.LevelPartEnd(params.GetInt(1));
}

void ShowMessageBox(World& world, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("World:ShowMessageBox: Wrong param! Expected integer!");
    // The id is unsigned, so it goes through the same cast as an object id; LevelPartEnd above
    // keeps its number signed.
    world.ShowMessageBox(uint32_t(params.GetInt(1)));
}

void TimerStart(World& world, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("World:TimerStart: Wrong param! Expected number!");
    // The number is the time left to run, not a clock value. A checkpoint load restarts the timer
    // the same way: with an end at 130 and the world's time at 100 it passes 30.
    world.TimerStart(params.GetFloat(1));
}

void TimerStop(World& world, luaParams&) { world.TimerStop(); }
void GetTimerTime(World& world, luaParams& params) { params.PushFloat(world.GetTimerTime()); }
void TimerFinished(World& world, luaParams& params) { params.PushBool(world.TimerFinished()); }

void ShowGuiPage(World& world, luaParams& params)
{
    const int32_t count = params.GetArgCount();
    // The count has its own message and is tested before the types, so the type test below can
    // rely on there being two or three arguments.
    if (count != 2 && count != 3)
        params.Error("World:ShowGuiPage: Wrong number of params! Expected 2 or 3 params (bool, string, string)!");
    if (!params.IsBoolean(1) || !params.IsString(2) || (count == 3 && !params.IsString(3)))
        params.Error("World:ShowGuiPage: Wrong params! Expected bool, string, string!");
    // A call with two arguments passes a null text, which the world can tell apart from an empty
    // string given by the script.
    world.ShowGuiPage(params.GetBool(1), params.GetString(2), count == 3 ? params.GetString(3) : nullptr);
}

void OverwriteDeadBodyParams(World&, luaParams& params)
{
    // Other arguments are ignored without an error; the actors and animals of the registry take
    // the parameters once actors exist.
    if (params.GetArgCount() != 3 || !params.IsNumber(1) || !params.IsNumber(2) || !params.IsNumber(3)) return;
}

// The object comes from a static of BaseObject, so the world the script calls this on is not
// consulted.
void GetFirstBaseObject(World&, luaParams& params) { params.Push(BaseObject::GetFirstObject()); }

}  // namespace
}  // namespace world_script

// Ties the names scripts use to the functions above. A function that is not listed here cannot be
// reached through this class, and changing one of the strings breaks the scripts that use it.
// Methods are free functions that receive the world as their first parameter, while properties are
// members of World.
void World::DeclareScriptClass()
{
    // A property takes a getter and then a setter; those with a null setter offer scripts no way
    // to assign them, which leaves TimeScale as the one that can be written.
    ScriptBinding<World>::Register("World")
        .DeclareGlobal(SCRIPT_GLOBAL)
        .DeclareProperty("GameParams", &World::luaGetGameParams, nullptr)
        .DeclareProperty("CurrentCamera", &World::luaGetCurrentCamera, nullptr)
        .DeclareProperty("Initialized", &World::luaGetInitialized, nullptr)
        .DeclareProperty("TIME", &World::luaGetTime, nullptr)
        .DeclareProperty("TimeScale", &World::luaGetTimeScale, &World::luaSetTimeScale)
        .DeclareMethod("DamageInitiatedByPlayer", &world_script::DamageInitiatedByPlayer)
        .DeclareMethod("CreateParticle", &world_script::CreateParticle)
        .DeclareMethod("DestroyParticle", &world_script::DestroyParticle)
        .DeclareMethod("CountByName", &world_script::CountByName)
        .DeclareMethod("ObjectByName", &world_script::ObjectByName)
        .DeclareMethod("GetPlayerActor", &world_script::GetPlayerActor)
        .DeclareMethod("Explode", &world_script::Explode)
        .DeclareMethod("Damage", &world_script::Damage)
        .DeclareMethod("ExplodeWithDamage", &world_script::ExplodeWithDamage)
        .DeclareMethod("ParticleDbg", &world_script::ParticleDbg)
        .DeclareMethod("Explosion", &world_script::Explosion)
        .DeclareMethod("GetObjectByID", &world_script::GetObjectByID)
        .DeclareMethod("DebugLine", &world_script::DebugLine)
        .DeclareMethod("DebugCross", &world_script::DebugCross)
        .DeclareMethod("DebugQCross", &world_script::DebugQCross)
        .DeclareMethod("ActivateOverviewCamera", &world_script::ActivateOverviewCamera)
        .DeclareMethod("SaveCheckpoint", &world_script::SaveCheckpoint)
        .DeclareMethod("SaveHuntCheckpoint", &world_script::SaveHuntCheckpoint)
        .DeclareMethod("LevelEnd", &world_script::LevelEnd)
        .DeclareMethod("ShootingGalleryEnd", &world_script::ShootingGalleryEnd)
        .DeclareMethod("LevelPartEnd", &world_script::LevelPartEnd)
        .DeclareMethod("ShowMessageBox", &world_script::ShowMessageBox)
        .DeclareMethod("TimerStart", &world_script::TimerStart)
        .DeclareMethod("TimerStop", &world_script::TimerStop)
        .DeclareMethod("GetTimerTime", &world_script::GetTimerTime)
        .DeclareMethod("TimerFinished", &world_script::TimerFinished)
        .DeclareMethod("ShowGuiPage", &world_script::ShowGuiPage)
        .DeclareMethod("OverwriteDeadBodyParams", &world_script::OverwriteDeadBodyParams)
        .DeclareMethod("GetFirstBaseObject", &world_script::GetFirstBaseObject);
}

// Publishes this world as the script global, or withdraws the global. Withdrawing passes no world,
// so it clears the global whichever world was published last; when one world replaces another, the
// old one must withdraw before the new one publishes.
void World::PublishScriptGlobal(bool publish)
{
    // A null object sets the global to nil.
    luaScriptManager* scripts = luaScriptManager::getInstance();
    // Without a script manager there is no Lua state to change, and the call does nothing.
    if (scripts) ScriptBinding<World>::PublishGlobalProtected(scripts->getLuaState(), publish ? this : nullptr);
}

// Get answers a seam even when none is installed, and that default pushes nil, so scripts can read
// GameParams without a game core.
void World::luaGetGameParams(luaParams& params) { tvk::GameFlowSeam::Get().PushGameParams(params); }
void World::luaGetCurrentCamera(luaParams& params) { params.Push(static_cast<BaseObject*>(m_current_camera)); }
void World::luaGetInitialized(luaParams& params) { params.PushBool(m_initialized); }
void World::luaGetTime(luaParams& params) { params.PushFloat(GetTimeValue()); }
void World::luaGetTimeScale(luaParams& params) { params.PushFloat(GetTimeScale()); }

// The assigned value arrives as argument 1. Its type is all that is checked here; the number goes
// to SetTimeScale as given.
void World::luaSetTimeScale(luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("World:TimeScale: Wrong param! Expected number!");
    SetTimeScale(params.GetFloat(1));
}
