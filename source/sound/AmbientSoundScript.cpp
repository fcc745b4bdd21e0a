// AmbientSound: the script class "AmbientSound" (parent "TransformObject").
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "script/ScriptBinding.h"
#include "sound/AmbientSound.h"

// Static functions that carry script calls over to an AmbientSound, plus the table that binds them
// to script names. As a friend of the class, the struct reads and changes private fade times and
// state bits directly. Each fade has a configured time and a current one: the property setters
// write both, while an argument to FadeIn or FadeOut replaces the current one alone.
struct AmbientSoundScript {
    static float Number(luaParams& params, const char* error)
    {
        if (!params.IsNumber(1)) params.Error(error);
        return params.GetFloat(1);
    }

    static void LoadSound(AmbientSound& self, luaParams&) { self.LoadSourceSound(); }

    static void DestroySound(AmbientSound& self, luaParams&)
    {
        // The stop comes first, so that "OnSoundStopped" goes out while the sound still exists.
        self.StopNow();
        self.m_state |= AmbientSound::STATE_DONE;
        self.DestroySound();
    }

    static void IsSoundLoaded(AmbientSound& self, luaParams& params) { params.PushBool(self.IsSoundLoaded()); }
    static void Start(AmbientSound& self, luaParams&) { self.Start(0.0f); }

    static void FadeIn(AmbientSound& self, luaParams& params)
    {
        // Without exactly one number the current fade-in time stays as it is. The FadeInTime
        // property keeps returning the configured time.
        if (params.GetArgCount() == 1 && params.IsNumber(1)) self.m_current_fade_in = params.GetFloat(1);
        self.Activate();
    }

    static void FadeOut(AmbientSound& self, luaParams& params)
    {
        // Starts again from the configured time, so an argument holds for one call: with
        // FadeOutTime 2, FadeOut(5) fades over 5 seconds and a later FadeOut() over 2.
        self.m_current_fade_out = self.m_fade_out;
        if (params.IsNumber(1)) self.m_current_fade_out = params.GetFloat(1);
        self.m_state |= AmbientSound::STATE_DONE;
        if (self.m_current_fade_out > 0.0f) {
            // A fade already running is not started a second time.
            if (!(self.m_state & AmbientSound::STATE_FADING_OUT)) self.FadeOutRunning();
            return;
        }
        // Clears the five low bits, the done bit among them, and keeps the loading and loaded
        // bits.
        self.m_state &= ~0x1Fu;
        self.StopNow();
        // Set again because the mask above removed it.
        self.m_state |= AmbientSound::STATE_DONE;
    }

    static void GetVolume(AmbientSound& self, luaParams& params) { params.PushFloat(self.GetVolume()); }
    static void SetVolume(AmbientSound& self, luaParams& params)
    {
        self.SetVolume(Number(params, "AmbientSound.Volume: Wrong Parameter! Expected float!"));
    }
    static void GetFadeInTime(AmbientSound& self, luaParams& params) { params.PushFloat(self.m_fade_in); }
    static void SetFadeInTime(AmbientSound& self, luaParams& params)
    {
        self.SetFadeInTime(Number(params, "AmbientSound.FadeInTime: Wrong Parameter! Expected float!"));
    }
    static void GetFadeOutTime(AmbientSound& self, luaParams& params) { params.PushFloat(self.m_current_fade_out); }
    static void SetFadeOutTime(AmbientSound& self, luaParams& params)
    {
        const float seconds = Number(params, "AmbientSound.FadeOutTime: Wrong Parameter! Expected float!");
        // Both are written because FadeOut copies the configured time over the current one.
        self.m_current_fade_out = self.m_fade_out = seconds;
    }
};

void AmbientSound::DeclareScriptClass()
{
    using S = AmbientSoundScript;
    ScriptBinding<AmbientSound>::Register<TransformObject>("AmbientSound")
        .DeclareMethod("LoadSound", &S::LoadSound)
        .DeclareMethod("DestroySound", &S::DestroySound)
        .DeclareMethod("IsSoundLoaded", &S::IsSoundLoaded)
        .DeclareMethod("Start", &S::Start)
        .DeclareMethod("FadeIn", &S::FadeIn)
        .DeclareMethod("FadeOut", &S::FadeOut)
        .DeclareProperty("Volume", &S::GetVolume, &S::SetVolume)
        .DeclareProperty("FadeInTime", &S::GetFadeInTime, &S::SetFadeInTime)
        .DeclareProperty("FadeOutTime", &S::GetFadeOutTime, &S::SetFadeOutTime);
}
