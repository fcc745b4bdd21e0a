#include "script/StaticRegistrations.h"

#include <iterator>

#include "foundation/scClass.h"
#include "objects/BaseObject.h"
#include "objects/GeometricObject.h"
#include "objects/TransformObject.h"
#include "script/GlobalState.h"
#include "script/ScriptColor.h"
#include "script/ScriptVector3.h"
#include "script/luaBindRegistries.h"
#include "script/luaClassDescriptor.h"
#include "script/luaTimer.h"

namespace tvk {

namespace {

// The root of script-visible classes has no members: its class table answers only "cast" and
// "this".
void DeclareScClass() { ScriptBinding<scClass>::Register("scClass"); }

// The engine's declaration order. Classes and script tables take their place in this sequence as
// they are built:
//   AI, AIActionPoint, AIActionPointBase, AIAnimationPoint, AIBot, AILocalObstacle, AIPointBase,
//   AISpawner, AISwitchableObstacle, AIZone, DialogSystem, GameCore, GameDependentIface,
//   GameParams, GameStateManager, the "state" table, gsBaseGameState, World, WorldResourceLoader,
//   gpBase, gpRailCamera, NoiseSystem, Emitter, EffectManager, HitEffectManager, Material,
//   Renderer, Gui, asAnimationMixer, NetGameState, SessionManager, Actor, ActorHud,
//   ActorProperties, AmbientLight, Animal, BaseActor, BaseHunterSense, BaseLight, BaseObject,
//   BaseTrigger, Bird, BirdPoint, BirdSpawner, BoxTrigger, Camera, CollidableObject,
//   ControllableObject, Corona, CoverScoring, csBaseController, csController, csControllerActor,
//   csControllerActorAI, csControllerActorPlayer, DamageZone, DeadBody, DestroyableObject,
//   DirectionalLight, Fog, GameObjective, GameObjectivesManager, GeometricObject, HSAnimalSign,
//   HSCheckPoint, HSPickup, ItemSpawner, FakeItemSpawner, Mesh, MountedWeapon, PointLight,
//   PrefabPosition, RadialTrigger, ResourceLoadHelper, ShotTrigger, Spline, SpotLight, Target,
//   TargetState, TargetPosition, TrackObject, KeyPointBase, KeyPointScript, TransformObject,
//   ViewTrigger, VLCHPoint, wsAudioItem, wsHealthPack, wsInventory, wsItem, wsModeBase,
//   wsRechargeStation, wsSkull, RenderParam, luaRPC, the "netVar" table, luaTimer, scClass,
//   AmbientSound, SoundController, DebugTexts, COLOR, VECTOR3.
// The script table "state" of the global script state is not a class: only its register callback
// is listed.
void DeclareStateTable() { GetScriptClassRegisterList().Add(&GlobalState::Register); }

constexpr StaticRegistration kRegistrations[] = {
    {"state", &DeclareStateTable},
    {"BaseObject", &BaseObject::DeclareScriptClass},
    {"GeometricObject", &GeometricObject::DeclareScriptClass},
    {"TransformObject", &TransformObject::DeclareScriptClass},
    {"luaTimer", &luaTimer::DeclareScriptClass},
    {"scClass", &DeclareScClass},
    {"COLOR", &ScriptColor::Declare},
    {"VECTOR3", &ScriptVector3::Declare},
};

bool g_done = false;

// Runs the table when the library is loaded and tears it down when it is unloaded.
struct LibraryRegistrations {
    LibraryRegistrations() { RunStaticRegistrations(); }
    ~LibraryRegistrations() { ResetStaticRegistrations(); }
};
const LibraryRegistrations g_library_registrations;

}  // namespace

std::span<const StaticRegistration> GetStaticRegistrations() { return kRegistrations; }

void RunStaticRegistrations()
{
    if (g_done) return;
    g_done = true;
    for (const StaticRegistration& entry : kRegistrations) entry.declare();
}

bool StaticRegistrationsDone() { return g_done; }

void ResetStaticRegistrations()
{
    DestroyScriptClassDescriptors();
    FreeScriptClassRegisterList();
    luaKeyWordLists::Free();
    luaTypeRegistry::Free();
    g_done = false;
}

void RegisterScriptClasses(lua_State* L)
{
    RunStaticRegistrations();
    if (!L) return;
    const luaScriptClassRegisterList& list = GetScriptClassRegisterList();
    for (int32_t i = 0; i < list.GetCount(); ++i) list[i](L);
}

}  // namespace tvk
