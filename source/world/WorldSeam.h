// WorldSeam.h: what the world needs of the subsystems that live with a level (renderer, GUI,
// sound, dialogue, AI, effects and particles, actors, controllers, weapons) and of the game flow
// above it (the game core, the rules object, the game states, the console).
//
// `tvk::WorldSeam`: each later subsystem that takes part in a level installs one object derived
// from it, overriding only its own calls; the world calls every installed seam, in installation
// order, at the points its frame, load, checkpoint, reset and teardown give them (the comment of
// each call names the step). With none installed the world runs on its own: every call does
// nothing, every query answers its neutral value, and every checkpoint chunk of an absent
// subsystem is empty.
//
// `tvk::GameFlowSeam`: the game core installs the one object through which the world reaches the
// rules object, the single-player and load-map states, the console and the game parameters; with
// none installed the world's level-flow requests do nothing.
//
// Installation is not thread-safe: seams are installed at start-up (or by a test) while no world
// is being built, advanced or destroyed. The calls come from the thread that owns the world at
// the time (the map-loading task, the main thread, or the destruction task).
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class BaseObject;
class ClipObject;
class UChunkFile;
class World;
struct WorldLoadOptions;
struct WorldSaveOptions;
class luaParams;
struct NoiseDescriptor;
class scClass;
class scStream;

namespace tvk {

// The save-state blocks of the checkpoint chunks that later subsystems own.
enum class WorldStateChunk {
    StaticObjects,   // the emitters' static state
    DialogSystem,    // the game core's dialogue system
    GameObjectives,  // the objectives manager
    PlayerData,      // the players' data
    AI,              // the world's AI manager
    TalkAnimDestroy  // the talk system's and the animation mixers' destroyed entries
};

class WorldSeam {
public:
    virtual ~WorldSeam() = default;

    // ---- A world's life
    // World::Load, first: what every level may fall back to (the placeholder material).
    virtual void OnLevelLoadBegin(World&) {}
    // World::Load of a level (not a merged prefab), once its path is known: the level's actor-skin
    // replacements.
    virtual void OnLevelPathKnown(World&, const char* /*level_path*/) {}
    // Construction, after the world's own fields: death-screen messages and hunter-sense and
    // X-ray materials of the rules, particle hooks, path graphs and the AI manager, the renderer's
    // filters, the static lighting container, the global controller (`full` worlds only for the
    // level systems).
    virtual void OnWorldCreated(World&, bool /*full*/) {}
    // World::Initialize, before the objects: the objectives are removed, the noise system and the
    // AI's point stages are initialised, track objects and hit times are reset.
    virtual void OnInitializeBegin(World&, bool /*internal_reset*/) {}
    // World::Initialize, after every object's Initialize: the AI manager initialises.
    virtual void OnObjectsInitialized(World&) {}
    // World::Initialize, after the rules' OnWorldInit (not on an internal reset): the default
    // material property sets.
    virtual void CreateLevelDefaults(World&) {}
    // World::Initialize, after every object's PostInitialize: the sound controller's time scale and
    // category volumes back to 1; effect and hit-effect managers exist; actor skins; static
    // lighting and grass (`with_file`); AI after-initialisation; bullets prepared.
    virtual void OnObjectsPostInitialized(World&, bool /*internal_reset*/, bool /*with_file*/) {}
    // World::Initialize, last: the renderer applies the hunter-sense parameters.
    virtual void OnInitializeEnd(World&) {}
    // World::Reset, before the objects' Reset hooks: dialogue, talk trash, emitters, game decals,
    // render blocks, bullets (all templates unless internal), stored map inventory, AI.
    virtual void OnResetBegin(World&, bool /*internal*/) {}
    // World::Reset, after the objects, the precached objects and the reset bin: temporary sounds,
    // sound volumes, renderer filters, animation statics, the noise system; with an internal reset
    // the talk system and sound controller; the global controller, actor templates, effects.
    virtual void OnResetEnd(World&, bool /*internal*/) {}
    // The destructor's first level-scoped resources, before the prefabs go (after the objects are
    // deleted): the level's definition tables (facial expressions, damage zones, bullet categories,
    // actor skins).
    virtual void ReleaseLevelDefinitions(World&) {}
    // The destructor's level-scoped resources and statics (after the prefabs), in their
    // subsystems' order.
    virtual void ReleaseLevelResources(World&) {}
    // The destructor's end: static lists of the level's classes freed, the rules' OnWorldDestroy.
    virtual void OnWorldDestroyed(bool /*full*/) {}

    // ---- The frame (World::AdvanceTime, in this order)
    // Step 1, after the clock: per-frame flags of the actors.
    virtual void BeginFrame() {}
    // Step 4: effects and hit effects.
    virtual void AdvanceEffects(float) {}
    // Step 6: the AI manager.
    virtual void AdvanceAI(float) {}
    // Step 7: dynamic emitters.
    virtual void AdvanceDynamicEmitters(float) {}
    // Step 10: particles and decals.
    virtual void AdvanceParticlesAndDecals(float) {}
    // Step 12: dialogue and the talk system's trash.
    virtual void AdvanceDialogue(float) {}
    // Step 14: the noise system.
    virtual void AdvanceNoise(float) {}
    // Step 18: the global controller.
    virtual void AdvanceGlobalController(float) {}
    // World::Render without a camera: the frame's colour target is cleared (ARGB).
    virtual void ClearFrame(uint32_t /*argb*/) {}

    // ---- Cameras and the render pass (the scene)
    // A new camera (the world's fly and overview cameras, owned by the world); null while the
    // scene is not installed.
    virtual ClipObject* CreateCamera(World&) { return nullptr; }
    // World::Render with a camera, steps 2 and 3: the renderer takes the camera's matrices, the
    // camera's far clip distance starts at none, the frame's directional light and fog are chosen
    // and the render-parameter volumes blended.
    virtual void PrepareRender(World&, ClipObject* /*camera*/) {}
    // World::Render with a camera, steps 5 and 6: the shadow-caster and environment lists
    // prepared from the world's lists, and the scene frame drawn from the camera with the render
    // list. Answers whether it drew (without a scene the world clears the frame instead).
    virtual bool RenderScene(World&, ClipObject* /*camera*/) { return false; }
    // World::Render with a camera, step 7: what the held weapon draws over the scene (its scope).
    virtual void AfterRenderScene(World&) {}

    // ---- Static lighting
    // World::Initialize in the game with a level file: the level file's lighting chunks, then the
    // lighting files of the level's folder (`level_path` the level file's path).
    virtual void LoadStaticLighting(World&, UChunkFile* /*file*/, uint32_t /*version*/) {}
    virtual void LoadLighting(World&, const char* /*level_path*/) {}

    // ---- Decals
    // World::Load outside prefab mode and the editor (map-loading task): the level's "Decals"
    // chunk is read; the decals are built on the main thread after the hand-over.
    virtual void LoadDecals(World&, UChunkFile* /*file*/, uint32_t /*version*/, WorldLoadOptions*) {}
    // World::Save of a level (not a prefab): the "Decals" chunk; false when it was not written.
    virtual bool SaveDecals(World&, UChunkFile* /*file*/, uint32_t /*version*/, WorldSaveOptions*) { return true; }
    // ---- Grass
    // World::Initialize with a level file (not on an internal reset): the grass chunks, read (and
    // in the editor generated where missing). World::Save: the grass chunks written; false when
    // one does not reach the file.
    virtual void LoadGrassData(World&, UChunkFile* /*file*/, uint32_t /*version*/) {}
    virtual bool SaveGrassData(World&, UChunkFile* /*file*/, uint32_t /*version*/) { return true; }

    // ---- Path graphs
    // World::Load outside prefab mode, after the scripts: "MapSettingsAI" (the spacing of the next
    // build). After the decals: the level's path-graph chunks. A failed read is only logged.
    virtual void LoadMapSettings(World&, UChunkFile* /*file*/, uint32_t /*version*/) {}
    virtual void LoadPathGraphs(World&, UChunkFile* /*file*/, uint32_t /*version*/) {}
    // World::Save of a level (not a prefab): "MapSettingsAI" after the sounds, the path-graph
    // chunks after the decals; false when one does not reach the file.
    virtual bool SaveMapSettings(World&, UChunkFile* /*file*/, uint32_t /*version*/) { return true; }
    virtual bool SavePathGraphs(World&, UChunkFile* /*file*/, uint32_t /*version*/) { return true; }

    // ---- The AI's senses
    // A noise the AI can hear, never ultimate (the noise system's scNoise of these values).
    virtual void RaiseNoise(float /*duration*/, const VECTOR3& /*position*/, float /*volume*/, float /*range*/,
                            float /*far_range*/, int32_t /*team*/, BaseObject* /*source*/) {}
    // A noise of a descriptor, its ultimate flag included (the noise system's scNoise of a
    // descriptor); `noise` may be null (no noise).
    virtual void RaiseDescribedNoise(const VECTOR3& /*position*/, uint32_t /*team*/, const NoiseDescriptor* /*noise*/,
                                     BaseObject* /*source*/) {}

    // ---- Players, HUD and sound
    // A local player exists and is not destroyed.
    virtual bool IsLocalPlayerAlive() { return false; }
    // The local player's HUD timer.
    virtual void ShowHudTimer(bool) {}
    // Level end: the local player's input is masked off and its HUD hidden; with `store_inventory`
    // its inventory first stores its transfer state.
    virtual void EndLocalPlayerControl(bool /*store_inventory*/) {}
    // Pausing the world: sounds paused and muted (or resumed), the talk system paused, the GUI's
    // animations paused.
    virtual void PauseLevel(bool) {}
    virtual void SetSoundTimeScale(float) {}
    virtual void MuteAllSounds(bool) {}
    // Texture level 1 dropped (World::DestroyResources).
    virtual void DestroyLevelTextures() {}

    // ---- Particles (World::CreateParticle, CreateParticleEngine, StartEmitter, ParticleDbg): the
    // first seam that answers an emitter makes it; null while no particle system is installed.
    virtual BaseObject* CreateParticle(const char* /*name*/, bool /*active*/) { return nullptr; }
    virtual BaseObject* CreateParticleEngine(const char* /*name*/, const MATRIX4& /*matrix*/) { return nullptr; }
    virtual BaseObject* StartEmitter(const VECTOR3& /*position*/, const VECTOR3& /*direction*/, const char* /*name*/)
    {
        return nullptr;
    }
    // The particle debug display.
    virtual void ParticleDbg(bool) {}

    // ---- Checkpoints
    // Writes / reads the subsystem's block of the chunk; true when it has none. A load must read
    // exactly what the save wrote.
    virtual bool SaveChunkState(WorldStateChunk, scStream&) { return true; }
    virtual bool LoadChunkState(WorldStateChunk, scStream&) { return true; }

    // ---- Installation
    static void Install(WorldSeam* seam);
    static void Uninstall(WorldSeam* seam);
    static const std::vector<WorldSeam*>& Installed();
    // Calls `f` on every installed seam, in installation order.
    template <class F>
    static void ForEach(F&& f)
    {
        for (WorldSeam* seam : Installed()) f(*seam);
    }
};

class GameFlowSeam {
public:
    virtual ~GameFlowSeam() = default;

    // ---- The rules object
    // A named event of the rules ("OnWorldDestructionBegin", ...).
    virtual void RulesEvent(const char*) {}
    // Construction of a world: the death-screen messages reset and registered again, the
    // hunter-sense and X-ray materials loaded; the mission is not failed.
    virtual void OnWorldCreated() {}
    virtual void OnWorldInit() {}
    // The destructor: hunter-sense and X-ray materials released.
    virtual void ReleaseLevelMaterials() {}
    virtual void OnWorldDestroy() {}
    // After a level load: the rules' level index and its per-level hunter-sense definitions.
    virtual void OnLevelLoaded() {}
    // The per-level game parameters of the level's base name.
    virtual void LoadLevelParams(const char*) {}
    // The rules' block of the checkpoint ("GameDependent"); true when there are no rules.
    virtual bool SaveRulesState(scStream&) { return true; }
    virtual bool LoadRulesState(scStream&) { return true; }
    // True when there are rules (the level-end requests need them).
    virtual bool HasRules() { return false; }
    // The next map file, or null on the last level; the number of the next level.
    virtual const char* GetNextMapFile() { return nullptr; }
    virtual int GetNextLevel() { return 0; }
    virtual void SaveMapProgressToDisk() {}
    // The game parameters' bot-to-bot damage ratio (a level may set its own).
    virtual float GetBotToBotDamageRatio() { return DEFAULT_BOT_TO_BOT_DAMAGE_RATIO; }
    static constexpr float DEFAULT_BOT_TO_BOT_DAMAGE_RATIO = 0.1f;
    // The rules hear of an explosion after it has hit everything.
    virtual void Explosion(const VECTOR3& /*centre*/, float /*force*/, float /*radius*/, float /*damage*/) {}
    virtual void UpdateDeathScreen(float) {}

    // ---- The game states
    // A text parameter of the "GameSPBase" state (nothing when it is not registered).
    virtual void SetGamePlayParameter(const char*, const char*) {}
    // The "GameSPBase" state is asked for a checkpoint.
    virtual void WantSaveCheckpoint() {}
    // The loading progress of the "LoadMap" state (loader thread).
    virtual void SetLoadProgress(float) {}

    // ---- The GUI and the console
    // The error message box of a text id; `on_close` runs (with `context`) when it closes.
    virtual void ShowErrorMessage(uint32_t, void (*)(void*), void*) {}
    // Makes the page current and shows the text in its area "CALLBACK" (text may be null).
    virtual void ShowGuiPage(const char*, const char*) {}
    virtual void ConsolePrint(const char*) {}
    // The console's command list is refreshed (after a reset or an initialisation).
    virtual void RefreshConsoleCommands() {}

    // ---- The game core
    // The memory counters of the loading phases back to 0.
    virtual void ResetLoadCounters() {}
    // The load counter of the object count.
    virtual void SetObjectCountLoadCounter(int32_t) {}

    // ---- Hunter sense
    // The object is offered to (or withdrawn from) the game's list of objects highlighted while
    // the player's hunter sense is on, with no material of its own.
    virtual void HighlightInHunterSense(ClipObject*, bool /*on*/) {}

    // ---- Scripts
    // Pushes the game parameters object (nil when there is none).
    virtual void PushGameParams(luaParams&);

    static void Install(GameFlowSeam* seam) { s_installed = seam; }
    static GameFlowSeam* Installed() { return s_installed; }
    // The installed seam, or one that does nothing.
    static GameFlowSeam& Get();

private:
    inline static GameFlowSeam* s_installed = nullptr;
};

}  // namespace tvk
