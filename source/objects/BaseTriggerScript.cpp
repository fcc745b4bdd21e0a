// BaseTrigger: the script class "BaseTrigger" (parent "TransformObject").
//
// The "Range" property stores the value without recomputing the bounding volume (the next
// placement change does); "Enabled" goes through Enable. Bound functions raise script errors
// through luaParams::Error, which unwinds with longjmp: they hold no object with a destructor
// while they can raise.
#include "objects/BaseTrigger.h"
#include "script/ScriptBinding.h"

// Friend of BaseTrigger, so these functions reach its private fields directly. Each setter checks
// argument 1 before it touches the trigger.
struct BaseTriggerScript {
    // Error does not return, so the caller's assignment runs only with a real boolean, and a wrong
    // type leaves the field as it was.
    static bool Boolean(luaParams& params, const char* message)
    {
        if (!params.IsBoolean(1)) params.Error(message);
        return params.GetBool(1);
    }

    static void GetRange(BaseTrigger& self, luaParams& params) { params.PushFloat(self.m_range); }
    static void SetRange(BaseTrigger& self, luaParams& params)
    {
        if (!params.IsNumber(1)) params.Error("setRange: Wrong parameter, expected float!");
        // When a script sets 20 on a new BaseTrigger, GetRange gives 20 at once, while the volume
        // keeps radius 8 until UpdateBoundingVolume next runs.
        self.StoreRange(params.GetFloat(1));
    }
    static void GetEnabled(BaseTrigger& self, luaParams& params) { params.PushBool(self.m_enabled); }
    static void SetEnabled(BaseTrigger& self, luaParams& params)
    {
        // Enable also passes the switch on to ClipObject, which a plain write to m_enabled would
        // skip.
        self.Enable(Boolean(params, "setEnabled: Wrong parameter, expected bool!"));
    }
    static void GetTriggerOnce(BaseTrigger& self, luaParams& params) { params.PushBool(self.m_trigger_once); }
    static void SetTriggerOnce(BaseTrigger& self, luaParams& params)
    {
        // Leaves both latches alone: a spent trigger switched to false accepts objects again, and
        // switched back to true it is spent as before.
        self.m_trigger_once = Boolean(params, "setTriggerOnce: Wrong parameter, expected bool!");
    }
    // The mask crosses to the script as a signed number, so a mask with the top bit set reads as
    // negative: 0xFFFFFFFF arrives as -1.
    static void GetClassMask(BaseTrigger& self, luaParams& params) { params.PushInt(int32_t(self.m_class_mask)); }
    static void SetClassMask(BaseTrigger& self, luaParams& params)
    {
        if (!params.IsNumber(1)) params.Error("setClassMask: Wrong parameter, expected int!");
        // The cast back keeps the bits, so -1 sets all 32 of them and a value from GetClassMask
        // can be written back unchanged.
        self.m_class_mask = uint32_t(params.GetInt(1));
    }
    static void GetAutoActivate(BaseTrigger& self, luaParams& params) { params.PushBool(self.m_auto_activate); }
    static void SetAutoActivate(BaseTrigger& self, luaParams& params)
    {
        // Takes effect at the next accepted "OnEnter"; linked objects are not activated for
        // objects already inside.
        self.m_auto_activate = Boolean(params, "setAutoActivate: Wrong parameter, expected bool!");
    }
    static void GetAutoDeactivate(BaseTrigger& self, luaParams& params) { params.PushBool(self.m_auto_deactivate); }
    static void SetAutoDeactivate(BaseTrigger& self, luaParams& params)
    {
        self.m_auto_deactivate = Boolean(params, "setAutoDeactivate: Wrong parameter, expected bool!");
    }
    static void GetExclusive(BaseTrigger& self, luaParams& params) { params.PushBool(self.m_exclusive); }
    static void SetExclusive(BaseTrigger& self, luaParams& params)
    {
        // OnEvent compares the count at each event, so switching this on with two objects inside
        // holds events back until one has left.
        self.m_exclusive = Boolean(params, "setExclusive: Wrong parameter, expected bool!");
    }
    static void IsObjectInActiveRange(BaseTrigger& self, luaParams& params)
    {
        if (!params.IsUserData(1)) params.Error("IsObjectInActiveRange: Wrong parameter, expected userdata!");
        TransformObject* object = params.GetObject<TransformObject>(1);
        // A null object is answered with false by the trigger itself, so it needs no test here.
        params.PushBool(self.IsObjectInActiveRange(object));
    }
};

void BaseTrigger::DeclareScriptClass()
{
    using S = BaseTriggerScript;
    ScriptBinding<BaseTrigger>::Register<TransformObject>("BaseTrigger")
        .DeclareProperty("Range", &S::GetRange, &S::SetRange)
        .DeclareProperty("Enabled", &S::GetEnabled, &S::SetEnabled)
        .DeclareProperty("TriggerOnce", &S::GetTriggerOnce, &S::SetTriggerOnce)
        .DeclareProperty("ClassMask", &S::GetClassMask, &S::SetClassMask)
        .DeclareProperty("AutoActivate", &S::GetAutoActivate, &S::SetAutoActivate)
        .DeclareProperty("AutoDeactivate", &S::GetAutoDeactivate, &S::SetAutoDeactivate)
        .DeclareProperty("Exclusive", &S::GetExclusive, &S::SetExclusive)
        .DeclareMethod("IsObjectInActiveRange", &S::IsObjectInActiveRange);
}
