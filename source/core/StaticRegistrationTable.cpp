// The engine's registration table. It lives with the engine core, above every subsystem whose
// classes it declares; the mechanism that runs it is in script/StaticRegistrations.cpp.
#include "actors/Actor.h"
#include "actors/Animal.h"
#include "actors/hud/ActorHud.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "actors/BaseHunterSense.h"
#include "actors/DeadBody.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"
#include "anim/asAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerActorAI.h"
#include "controllers/ControllerActorPlayer.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "foundation/DebugTexts.h"
#include "foundation/scClass.h"
#include "gameplay/modes/gpBase.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/FakeItemSpawner.h"
#include "gameplay/objects/GameObjectivesManager.h"
#include "gameplay/objects/HSAnimalSign.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/MountedWeapon.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPosition.h"
#include "gameplay/objects/TargetState.h"
#include "gui/Gui.h"
#include "input/BaseController.h"
#include "input/GlobalController.h"
#include "materials/Material.h"
#include "materials/ParameterRegistrations.h"
#include "objects/BaseObject.h"
#include "objects/BaseTrigger.h"
#include "objects/BoxTrigger.h"
#include "objects/CollidableObject.h"
#include "objects/ControllableObject.h"
#include "objects/DamageZone.h"
#include "objects/DestroyableObject.h"
#include "objects/GeometricObject.h"
#include "objects/PrefabPosition.h"
#include "objects/RadialTrigger.h"
#include "objects/ResourceLoadHelper.h"
#include "objects/TransformObject.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "scene/Spline.h"
#include "scene/SpotLight.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"
#include "scene/VLCHPoint.h"
#include "scene/ShotTrigger.h"
#include "scene/ViewTrigger.h"
#include "script/GameParams.h"
#include "script/GlobalState.h"
#include "script/ScriptBinding.h"
#include "script/ScriptColor.h"
#include "script/ScriptVector3.h"
#include "script/StaticRegistrations.h"
#include "script/luaBindRegistries.h"
#include "script/luaTimer.h"
#include "particles/EffectManager.h"
#include "particles/Emitter.h"
#include "render/Renderer.h"
#include "sound/AmbientSound.h"
#include "sound/SoundController.h"
#include "dialogue/DialogSystem.h"
#include "world/World.h"
#include "world/WorldResourceLoader.h"
#include "weapons/wsInventory.h"
#include "weapons/wsAudioItem.h"
#include "weapons/wsHealthPack.h"
#include "weapons/wsItem.h"
#include "weapons/wsRechargeStation.h"
#include "weapons/wsModeBase.h"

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

// The script class, and the parameter classes every renderer registers when it is made.
void DeclareMaterial()
{
    Material::DeclareScriptClass();
    InstallParameterRegistrations();
}

constexpr StaticRegistration kRegistrations[] = {
    {"AI", &AI::DeclareScriptClass},
    {"AIActionPoint", &AIActionPoint::DeclareScriptClass},
    {"AIActionPointBase", &AIActionPointBase::DeclareScriptClass},
    {"AIAnimationPoint", &AIAnimationPoint::DeclareScriptClass},
    {"AIBot", &AIBot::DeclareScriptClass},
    {"AILocalObstacle", &AILocalObstacle::DeclareScriptClass},
    {"AIPointBase", &AIPointBase::DeclareScriptClass},
    {"AISpawner", &AISpawner::DeclareScriptClass},
    {"AISwitchableObstacle", &AISwitchableObstacle::DeclareScriptClass},
    {"AIZone", &AIZone::DeclareScriptClass},
    {"DialogSystem", &DialogSystem::DeclareScriptClass},
    {"GameCore", &GameCore::DeclareScriptClass},
    {"GameDependentIface", &GameDependentIface::DeclareScriptClass},
    {"GameParams", &GameParams::DeclareScriptClass},
    {"GameStateManager", &GameStateManager::DeclareScriptClass},
    {"state", &DeclareStateTable},
    {"gsBaseGameState", &gsBaseGameState::DeclareScriptClass},
    {"World", &World::DeclareScriptClass},
    {"WorldResourceLoader", &WorldResourceLoader::DeclareScriptClass},
    {"gpBase", &gpBase::DeclareScriptClass},
    {"NoiseSystem", &NoiseSystem::DeclareScriptClass},
    {"Emitter", &Emitter::DeclareScriptClass},
    {"EffectManager", &EffectManager::DeclareScriptClass},
    {"Material", &DeclareMaterial},
    {"Renderer", &Renderer::DeclareScriptClass},
    {"Gui", &Gui::DeclareScriptClass},
    {"asAnimationMixer", &asAnimationMixer::DeclareScriptClass},
    {"Actor", &Actor::DeclareScriptClass},
    {"ActorHud", &ActorHud::DeclareScriptClass},
    {"ActorProperties", &ActorProperties::DeclareScriptClass},
    {"AmbientLight", &AmbientLight::DeclareScriptClass},
    {"Animal", &Animal::DeclareScriptClass},
    {"BaseActor", &BaseActor::DeclareScriptClass},
    {"BaseHunterSense", &BaseHunterSense::DeclareScriptClass},
    {"BaseLight", &BaseLight::DeclareScriptClass},
    {"BaseObject", &BaseObject::DeclareScriptClass},
    {"BaseTrigger", &BaseTrigger::DeclareScriptClass},
    {"Bird", &Bird::DeclareScriptClass},
    {"BirdPoint", &BirdPoint::DeclareScriptClass},
    {"BirdSpawner", &BirdSpawner::DeclareScriptClass},
    {"BoxTrigger", &BoxTrigger::DeclareScriptClass},
    {"Camera", &Camera::DeclareScriptClass},
    {"CollidableObject", &CollidableObject::DeclareScriptClass},
    {"ControllableObject", &ControllableObject::DeclareScriptClass},
    {"Corona", &Corona::DeclareScriptClass},
    {"CoverScoring", &CoverScoring::DeclareScriptClass},
    {"csBaseController", &csBaseController::DeclareScriptClass},
    {"csController", &csController::DeclareScriptClass},
    {"csControllerActor", &csControllerActor::DeclareScriptClass},
    {"csControllerActorAI", &csControllerActorAI::DeclareScriptClass},
    {"csControllerActorPlayer", &csControllerActorPlayer::DeclareScriptClass},
    {"DamageZone", &DamageZone::DeclareScriptClass},
    {"DeadBody", &DeadBody::DeclareScriptClass},
    {"DestroyableObject", &DestroyableObject::DeclareScriptClass},
    {"DirectionalLight", &DirectionalLight::DeclareScriptClass},
    {"Fog", &Fog::DeclareScriptClass},
    {"GameObjective", &GameObjective::DeclareScriptClass},
    {"GameObjectivesManager", &GameObjectivesManager::DeclareScriptClass},
    {"GeometricObject", &GeometricObject::DeclareScriptClass},
    {"HSAnimalSign", &HSAnimalSign::DeclareScriptClass},
    {"HSCheckPoint", &HSCheckPoint::DeclareScriptClass},
    {"HSPickup", &HSPickup::DeclareScriptClass},
    {"ItemSpawner", &ItemSpawner::DeclareScriptClass},
    {"FakeItemSpawner", &FakeItemSpawner::DeclareScriptClass},
    {"Mesh", &Mesh::DeclareScriptClass},
    {"MountedWeapon", &MountedWeapon::DeclareScriptClass},
    {"PointLight", &PointLight::DeclareScriptClass},
    {"PrefabPosition", &PrefabPosition::DeclareScriptClass},
    {"RadialTrigger", &RadialTrigger::DeclareScriptClass},
    {"ResourceLoadHelper", &ResourceLoadHelper::DeclareScriptClass},
    {"ShotTrigger", &ShotTrigger::DeclareScriptClass},
    {"Spline", &Spline::DeclareScriptClass},
    {"SpotLight", &SpotLight::DeclareScriptClass},
    {"Target", &Target::DeclareScriptClass},
    {"TargetState", &TargetState::DeclareScriptClass},
    {"TargetPosition", &TargetPosition::DeclareScriptClass},
    {"TrackObject", &TrackObject::DeclareScriptClass},
    {"KeyPointBase", &KeyPointBase::DeclareScriptClass},
    {"KeyPointScript", &KeyPointScript::DeclareScriptClass},
    {"TransformObject", &TransformObject::DeclareScriptClass},
    {"ViewTrigger", &ViewTrigger::DeclareScriptClass},
    {"VLCHPoint", &VLCHPoint::DeclareScriptClass},
    {"wsAudioItem", &wsAudioItem::DeclareScriptClass},
    {"wsHealthPack", &wsHealthPack::DeclareScriptClass},
    {"wsInventory", &wsInventory::DeclareScriptClass},
    {"wsItem", &wsItem::DeclareScriptClass},
    {"wsModeBase", &wsModeBase::DeclareScriptClass},
    {"wsRechargeStation", &wsRechargeStation::DeclareScriptClass},
    {"wsSkull", &wsSkull::DeclareScriptClass},
    {"RenderParam", &RenderParam::DeclareScriptClass},
    {"luaTimer", &luaTimer::DeclareScriptClass},
    {"scClass", &DeclareScClass},
    {"AmbientSound", &AmbientSound::DeclareScriptClass},
    {"SoundController", &SoundController::DeclareScriptClass},
    {"DebugTexts", &DebugTexts::DeclareScriptClass},
    {"COLOR", &ScriptColor::Declare},
    {"VECTOR3", &ScriptVector3::Declare},
};

}  // namespace

std::span<const StaticRegistration> GetStaticRegistrations() { return kRegistrations; }

}  // namespace tvk
