// SoundController: the script class "SoundController" and its global "sound".
//
// Scripts name sounds by path; a sound plays from a script only when it is a temporary sound
// (loaded at run time or by the level's resource loader). Streams are named by the paths given to
// "PrepareStream".
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise (the sound lock is taken after the last
// argument check).
#include "files/FileObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundLock.h"
#include "sound/SoundSeam.h"
#include "sound/SoundSource.h"

namespace {

// The name under which scripts see the controller. It is handed over once, in DeclareScriptClass;
// the calls that publish and clear the global pass no name.
constexpr const char* kControllerGlobalName = "sound";
// Used when a script leaves the volume out, in percent. This and the two distances below equal the
// defaults of SoundLoadTaskDesc, so a request without explicit values sounds the same by either
// route.
constexpr float kDefaultVolume = 100.0f;
constexpr float kDefaultMinDistance = 1.0f;
constexpr float kDefaultMaxDistance = 60.0f;

// The answer for a sound that is not loaded: the loader's advice and -1 while the game runs,
// nothing otherwise.
void NotLoaded(luaParams& params, const char* path)
{
    if (!FileObject::GetGameMode()) return;
    if (tvk::SoundSeam* seam = tvk::SoundSeam::Installed()) seam->PrintLoadSoundConsoleMessage(path);
    // The same value PushId yields for NO_SOUND, so a script tests one number for both "not
    // loaded" and "refused".
    params.PushInt(-1);
}

// Ids are unsigned but go to scripts as signed integers: NO_SOUND (0xFFFFFFFF) arrives as -1.
// StopSound casts the number back to uint32_t, which restores the original bits, so both casts
// must stay in step.
void PushId(luaParams& params, uint32_t id) { params.PushInt(int32_t(id)); }

}  // namespace

// Static adapters between script calls and the controller. Arguments count from 1 without the
// controller itself, so a call with only a path has an argument count of 1. A result exists only
// where an adapter pushes one. The header names this struct as a friend.
struct SoundControllerScript {
    // Takes (path), (path, volume) or (path, volume, looped). With a loaded sound, any other shape
    // plays nothing and pushes nothing. The sound is looked up before the optional arguments are
    // examined, so a path that is not loaded ends in NotLoaded whatever follows it.
    static void Play2D(SoundController& self, luaParams& params)
    {
        if (!params.IsString(1)) params.Error("SoundController: Play2D: Wrong parameter! Expected string and float!");
        const char* path = params.GetString(1);
        // Nothing below raises: the handle cannot go before it plays.
        const tvk::SoundGuard hold;
        Sound* sound = Sound::GetTemporary(path);
        if (!sound) return NotLoaded(params, path);
        const int32_t n = params.GetArgCount();
        float volume = kDefaultVolume;
        if (n == 2 && params.IsNumber(2)) {
            volume = params.GetFloat(2);
        } else if (n == 3 && params.IsNumber(2) && params.IsBoolean(3)) {
            // Looping is set on the Sound before the play because Play2DSound takes no loop
            // argument. The shorter forms leave the setting as they find it.
            sound->SetLooped(params.GetBool(3));
            volume = params.GetFloat(2);
        } else if (n != 1) {
            return;
        }
        PushId(params, self.Play2DSound(sound, volume, 0.0f));
    }

    // Takes a path and an object, then optionally both distances, then a volume. For example,
    // (path, object, 5, 40) plays with min 5, max 40 and volume 100, while (path, object, 5) has
    // no complete pair and falls back to 1 and 60.
    static void Play3D(SoundController& self, luaParams& params)
    {
        if (!params.IsString(1) || !params.IsUserData(2))
            params.Error("SoundController: Play3D: Wrong parameter! Expected string and object!");
        const char* path = params.GetString(1);
        // Null when the script object is not a TransformObject and so has no position to play at.
        // That is answered further down with NO_SOUND instead of a script error.
        auto* object = dynamic_cast<TransformObject*>(params.GetObject<BaseObject>(2));
        const tvk::SoundGuard hold;
        Sound* sound = Sound::GetTemporary(path);
        if (!sound) return NotLoaded(params, path);
        const int32_t n = params.GetArgCount();
        float min = kDefaultMinDistance, max = kDefaultMaxDistance, volume = kDefaultVolume;
        if (n >= 4 && params.IsNumber(3) && params.IsNumber(4)) {
            // Once a numeric distance pair is given, the rest must fit too: a sixth argument or a
            // volume that is not a number drops the call without a result.
            if (n > 5 || (n == 5 && !params.IsNumber(5))) return;
            min = params.GetFloat(3);
            max = params.GetFloat(4);
            if (n == 5) volume = params.GetFloat(5);
        }
        if (!object) return PushId(params, SoundController::NO_SOUND);
        // The position is read once, at the start. Play3DSound receives no reference to the
        // object, so this call does not make the sound follow it.
        PushId(params, self.Play3DSound(sound, object->GetPosition(), min, max, volume, 0.0f));
    }

    static void StopSound(SoundController& self, luaParams& params)
    {
        // An argument that is not a number is ignored without an error.
        if (params.IsNumber(1)) self.StopSound(uint32_t(params.GetInt(1)));
    }

    static void IsLoaded(SoundController&, luaParams& params)
    {
        if (!params.IsString(1)) params.Error("SoundController: IsLoaded: Wrong parameter! Expected string!");
        // Held across the lookup and the reading of the state, since other threads can load sounds
        // meanwhile.
        const tvk::SoundGuard hold;
        const Sound* sound = Sound::GetTemporary(params.GetString(1));
        // A handle alone does not count as loaded: it may have no wave, or its wave may be in
        // another state. Both cases answer false.
        const SoundSource* wave = sound ? sound->GetWave() : nullptr;
        params.PushBool(wave && wave->state() == ResourceOwner::State::Loaded);
    }

    static void PrepareStream(SoundController& self, luaParams& params)
    {
        const int32_t n = params.GetArgCount();
        if (n < 2 || n > 4)
            params.Error(
                "SoundController: PrepareStream: Wrong parameter! Expected at least string and int! (sring, int, bool, "
                "bool)");
        // Stays 1 when the second argument is neither a number nor a string.
        uint32_t category = 1;
        // Numbers are tested first because Lua's own string test also accepts numbers; in the
        // reverse order an id could be looked up as a name.
        if (params.IsNumber(2)) {
            category = uint32_t(params.GetInt(2));
            // Stricter than the controller, which allows ids that name no category for its sounds:
            // here an unknown id is a script error.
            if (!self.GetCategory(category))
                params.Error("SoundController: PrepareStream: Sound category with specified ID not found!");
        } else if (params.IsString(2)) {
            const SoundCategory* record = self.GetCategoryByName(params.GetString(2));
            if (!record) params.Error("SoundController: PrepareStream: Sound category with specified category name not found!");
            category = record->id;
        }
        // Checked after the category, so a bad category raises even when the path is unusable,
        // while a bad path alone just ends the call.
        if (!params.IsString(1)) return;
        bool positional = false, looped = true;
        if (n >= 3) {
            // A flag of the wrong type prepares nothing. With three arguments only the positional
            // flag is read, and the stream stays looped.
            if (!params.IsBoolean(3) || (n == 4 && !params.IsBoolean(4))) return;
            positional = params.GetBool(3);
            if (n == 4) looped = params.GetBool(4);
        }
        // The returned id is not passed to the script, which addresses the stream by its path from
        // here on.
        self.PrepareStream(params.GetString(1), category, positional, looped);
    }

    // The stream operations that take one path.
    static const char* StreamPath(luaParams& params, const char* error)
    {
        // Error does not return, so the line below runs only for a string.
        if (!params.IsString(1)) params.Error(error);
        return params.GetString(1);
    }

    static void IsStreamPrepared(SoundController& self, luaParams& params)
    {
        const char* path = StreamPath(params, "SoundController: IsStreamPrepared: Wrong parameter! Expected string!");
        params.PushBool(self.IsStreamPrepared(path));
    }
    static void StartStream(SoundController& self, luaParams& params)
    {
        // The controller's success answer is dropped here and in the other one-path operations
        // below; IsStreamPrepared is the one that reports back to the script.
        self.StartStream(StreamPath(params, "SoundController: StartStream: Wrong parameter! Expected string!"));
    }
    static void StopStream(SoundController& self, luaParams& params)
    {
        self.StopStream(StreamPath(params, "SoundController: StopStream: Wrong parameter! Expected string!"));
    }
    static void ReleaseStream(SoundController& self, luaParams& params)
    {
        self.ReleaseStream(StreamPath(params, "SoundController: ReleaseStream: Wrong parameter! Expected string!"));
    }
    static void PauseStream(SoundController& self, luaParams& params)
    {
        self.PauseStream(StreamPath(params, "SoundController: PauseStream: Wrong parameter! Expected string!"));
    }
    static void ResumeStream(SoundController& self, luaParams& params)
    {
        self.ResumeStream(StreamPath(params, "SoundController: ResumeStream: Wrong parameter! Expected string!"));
    }

    // Exactly a path and a number.
    static bool PathAndNumber(luaParams& params)
    {
        // The count must match exactly, so callers raise their error for surplus arguments as well
        // as for missing ones.
        return params.GetArgCount() == 2 && params.IsString(1) && params.IsNumber(2);
    }

    static void SetStreamVolume(SoundController& self, luaParams& params)
    {
        if (!PathAndNumber(params))
            params.Error("SoundController: SetStreamVolume: Wrong parameters! Expected string and float!");
        self.SetStreamVolume(params.GetString(1), params.GetFloat(2));
    }
    static void XFade(SoundController& self, luaParams& params)
    {
        if (!PathAndNumber(params)) params.Error("SoundController: XFade: Wrong parameters! Expected string and float!");
        // The number is the length of the fade in seconds, as in Fadein and Fadeout.
        self.XFade(params.GetString(1), params.GetFloat(2));
    }
    static void Fadein(SoundController& self, luaParams& params)
    {
        if (!PathAndNumber(params)) params.Error("SoundController: Fadein: Wrong parameter! Expected string!");
        self.Fadein(params.GetString(1), params.GetFloat(2));
    }
    static void Fadeout(SoundController& self, luaParams& params)
    {
        if (!PathAndNumber(params)) params.Error("SoundController: Fadeout: Wrong parameter! Expected string!");
        self.Fadeout(params.GetString(1), params.GetFloat(2));
    }
    static void DumpPlayingSounds(SoundController&, luaParams&) {}
};

// The quoted names are what scripts call, so renaming one breaks the scripts that use it, while
// the C++ functions behind them can be renamed freely. This has to run before PublishScriptGlobal
// can succeed on a script state.
void SoundController::DeclareScriptClass()
{
    using S = SoundControllerScript;
    ScriptBinding<SoundController>::Register("SoundController")
        .DeclareGlobal(kControllerGlobalName)
        .DeclareMethod("Play2D", &S::Play2D)
        .DeclareMethod("Play3D", &S::Play3D)
        .DeclareMethod("StopSound", &S::StopSound)
        .DeclareMethod("IsLoaded", &S::IsLoaded)
        .DeclareMethod("PrepareStream", &S::PrepareStream)
        .DeclareMethod("IsStreamPrepared", &S::IsStreamPrepared)
        .DeclareMethod("StartStream", &S::StartStream)
        .DeclareMethod("StopStream", &S::StopStream)
        .DeclareMethod("ReleaseStream", &S::ReleaseStream)
        .DeclareMethod("PauseStream", &S::PauseStream)
        .DeclareMethod("ResumeStream", &S::ResumeStream)
        .DeclareMethod("SetStreamVolume", &S::SetStreamVolume)
        .DeclareMethod("XFade", &S::XFade)
        .DeclareMethod("Fadein", &S::Fadein)
        .DeclareMethod("Fadeout", &S::Fadeout)
        .DeclareMethod("DumpPlayingSounds", &S::DumpPlayingSounds);
}

void SoundController::PublishScriptGlobal()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    lua_State* L = manager ? manager->getLuaState() : nullptr;
    // Without a script manager or state the controller simply goes unpublished; it can exist
    // without scripts.
    if (!L) return;
    // Published in protected mode: a state whose classes were not built cannot take the object.
    if (lua_cpcall(
            L,
            [](lua_State* S) {
                // The lambda captures nothing, as a Lua C function must, so the controller travels
                // as the light userdata that lua_cpcall places at index 1.
                ScriptBinding<SoundController>::PublishGlobal(S, static_cast<SoundController*>(lua_touserdata(S, 1)));
                // No results are handed back. On failure lua_cpcall leaves one error message on
                // the stack, and the pop below removes it so that the stack keeps its height.
                return 0;
            },
            this) != 0)
        lua_pop(L, 1);
}

// Looks the manager up again instead of remembering the one used for publishing, so the global is
// cleared in the script state that is current at this moment.
void SoundController::RemoveScriptGlobal()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    lua_State* L = manager ? manager->getLuaState() : nullptr;
    ScriptBinding<SoundController>::ClearGlobalProtected(L);
}
