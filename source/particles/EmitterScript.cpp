// Emitter: the script class "Emitter" (parent "TransformObject").
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "particles/Emitter.h"
#include "script/ScriptBinding.h"

// Adapters between the script stack and the emitter's own methods: each checks its arguments, then
// forwards. Argument 1 is the first value after the object itself. It holds statics only and is
// never filled with data.
struct EmitterScript {
    static bool Boolean(luaParams& params, const char* error)
    {
        // `Error` does not return, so the read below is reached only with a real boolean; numbers
        // and nil are not converted.
        if (!params.IsBoolean(1)) params.Error(error);
        return params.GetBool(1);
    }

    static void GetParticle(Emitter& self, luaParams& params)
    {
        // An emitter without a definition name reads as nil, not as an empty string.
        if (const char* name = self.Getparticle()) params.PushString(name);
        else params.PushNil();
    }
    static void SetParticle(Emitter& self, luaParams& params)
    {
        if (!params.IsString(1)) params.Error("Emitter.particle: Wrong param! Expected string!");
        // Takes the variant that does not normalise the path, unlike the run-time creators, which
        // go through `setParticle`. The script must pass the name in the form the loader expects.
        self.Setparticle(params.GetString(1));
    }

    static void GetActive(Emitter& self, luaParams& params) { params.PushBool(self.GetActive()); }
    static void SetActive(Emitter& self, luaParams& params)
    {
        const bool active = Boolean(params, "Emitter.Active: Wrong param! Expected boolean!");
        self.SetActive(active);
    }

    static void GetFirstPerson(Emitter& self, luaParams& params) { params.PushBool(self.GetFirstPerson()); }
    static void SetFirstPerson(Emitter& self, luaParams& params)
    {
        self.SetFirstPerson(Boolean(params, "Emitter.FirstPerson: Wrong param! Expected boolean!"));
    }

    static void GetOwner(Emitter& self, luaParams& params) { params.Push(self.GetOwner()); }
    static void SetOwner(Emitter& self, luaParams& params)
    {
        // The userdata test comes first, so other value types end up as null without being probed
        // as objects. Since null raises an error, assigning nil cannot clear the owner.
        BaseObject* owner = params.IsUserData(1) ? params.TestObject<BaseObject>(1) : nullptr;
        if (!owner) params.Error("Emitter.Owner: Wrong param! Expected BaseObject!");
        self.SetOwner(owner);
    }

    // Arguments are ignored here and in `Kill`, so extra ones raise no error.
    static void ForceUnregister(Emitter& self, luaParams&) { self.ForceUnregister(); }
    static void Kill(Emitter& self, luaParams&) { self.Kill(); }

    static void SetPositionAndDirection(Emitter& self, luaParams& params)
    {
        const VECTOR3* position = params.IsUserData(1) ? params.TestObject<VECTOR3>(1) : nullptr;
        const VECTOR3* direction = params.IsUserData(2) ? params.TestObject<VECTOR3>(2) : nullptr;
        // Exactly two arguments are required; a third one fails even if the first two are vectors.
        // Only raw pointers are held at this point, so the jump out of `Error` skips no
        // destructor.
        if (params.GetArgCount() != 2 || !position || !direction)
            params.Error("Emitter:SetPositionAndDirection: Wrong params! Expected VECTOR3 and VECTOR3!");
        self.SetPositionAndDirection(position, direction);
    }
};

void Emitter::DeclareScriptClass()
{
    using S = EmitterScript;
    // `TransformObject` is named as the parent class, so only what emitters add is declared here.
    // The strings are the names scripts use, and renaming one breaks existing scripts.
    ScriptBinding<Emitter>::Register<TransformObject>("Emitter")
        .DeclareProperty("particle", &S::GetParticle, &S::SetParticle)
        .DeclareProperty("Active", &S::GetActive, &S::SetActive)
        .DeclareProperty("FirstPerson", &S::GetFirstPerson, &S::SetFirstPerson)
        .DeclareProperty("Owner", &S::GetOwner, &S::SetOwner)
        .DeclareMethod("ForceUnregister", &S::ForceUnregister)
        .DeclareMethod("Kill", &S::Kill)
        .DeclareMethod("SetPositionAndDirection", &S::SetPositionAndDirection);
}
