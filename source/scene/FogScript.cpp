// The script classes "Fog" and "Corona" (parent "TransformObject"). Their "Color" (and the corona's
// "WiiColor") is a view of the object's own colour carrying the object's liveness handle; writing
// a component through it refreshes the current colour (the object watches its colour).
#include "scene/Corona.h"
#include "scene/Fog.h"
#include "scene/SceneScriptArgs.h"

using tvk::SceneBoolArg;
using tvk::SceneColorArg;
using tvk::SceneNumberArg;

namespace {

// Shared by the fog's Intensity and the corona's Intensity and WiiIntensity, so a change of the
// text shows in all three.
constexpr const char* kIntensityError = "setIntensity: Wrong parameter, expected float!";
constexpr const char* kColorError = "setColor: Wrong parameter, expected COLOR!";

}  // namespace

// Fog names this struct as a friend, which lets it take the address of the private m_color. It
// stays outside the unnamed namespace because the friend declaration means the global FogScript.
struct FogScript {
    // Pushes the address of the member, so a script's component write lands in m_color without
    // passing through SetColor; the watch set in the Fog constructor is what brings the current
    // colour up to date. The script handle goes along because the view points into the object's
    // own storage.
    static void GetColor(Fog& self, luaParams& params) { params.Push(&self.m_color, false, self.GetScriptHandle()); }
};

// The same arrangement for the corona, which has two colours and so two views.
struct CoronaScript {
    static void GetColor(Corona& self, luaParams& params) { params.Push(&self.m_color, false, self.GetScriptHandle()); }
    static void GetWiiColor(Corona& self, luaParams& params)
    {
        params.Push(&self.m_wii_color, false, self.GetScriptHandle());
    }
};

// Each getter pushes one value and each setter passes its checked argument to the public setter,
// so scripts and the property table meet in the same methods. Intensity and Color thereby refresh
// the current colour; the other settings do not feed it and are just stored.
void Fog::DeclareScriptClass()
{
    // Reading and assigning Color differ: a read gives a view of the fog's own colour, while an
    // assignment copies the components in through SetColor, so later changes to the assigned COLOR
    // do not reach the fog.
    ScriptBinding<Fog>::Register<TransformObject>("Fog")
        .DeclareProperty(
            "Intensity", [](Fog& self, luaParams& params) { params.PushFloat(self.GetIntensity()); },
            [](Fog& self, luaParams& params) { self.SetIntensity(SceneNumberArg(params, kIntensityError)); })
        .DeclareProperty("Color", &FogScript::GetColor,
                         [](Fog& self, luaParams& params) { self.SetColor(SceneColorArg(params, kColorError)); })
        .DeclareProperty(
            "MaxFog", [](Fog& self, luaParams& params) { params.PushFloat(self.GetMaxFog()); },
            [](Fog& self, luaParams& params) {
                self.SetMaxFog(SceneNumberArg(params, "setMaxFog: Wrong parameter, expected float!"));
            })
        .DeclareProperty(
            "Range", [](Fog& self, luaParams& params) { params.PushFloat(self.GetRange()); },
            [](Fog& self, luaParams& params) {
                self.SetRange(SceneNumberArg(params, "setRange: Wrong parameter, expected float!"));
            })
        .DeclareProperty(
            "PS2Density", [](Fog& self, luaParams& params) { params.PushFloat(self.GetPS2Density()); },
            [](Fog& self, luaParams& params) {
                self.SetPS2Density(SceneNumberArg(params, "setPS2Density: Wrong parameter, expected float!"));
            })
        .DeclareProperty(
            "WiiFogFunction", [](Fog& self, luaParams& params) { params.PushInt(self.GetWiiFogFunction()); },
            [](Fog& self, luaParams& params) {
                // The integer is checked and read here, both times as argument 1, where the other
                // setters leave this to the Scene argument helpers. No range is tested:
                // SetWiiFogFunction stores whatever number it gets.
                if (!params.IsNumber(1)) params.Error("setWiiFogFunction: Wrong parameter, expected integer!");
                self.SetWiiFogFunction(params.GetInt(1));
            })
        .DeclareProperty(
            "Clipping", [](Fog& self, luaParams& params) { params.PushBool(self.GetClipping()); },
            [](Fog& self, luaParams& params) {
                self.SetClipping(SceneBoolArg(params, "setClipping: Wrong parameter, expected bool!"));
            })
        .DeclareProperty(
            "UseFogMap", [](Fog& self, luaParams& params) { params.PushBool(self.GetUseFogMap()); },
            [](Fog& self, luaParams& params) {
                self.SetUseFogMap(SceneBoolArg(params, "setUseFogMap: Wrong parameter, expected bool!"));
            });
}

// Follows the fog's pattern, with separate Wii properties beside the common intensity and colour.
// Each pair goes to its own setter, so setting Intensity from a script does not by itself call
// SetWiiIntensity.
void Corona::DeclareScriptClass()
{
    ScriptBinding<Corona>::Register<TransformObject>("Corona")
        .DeclareProperty(
            "Intensity", [](Corona& self, luaParams& params) { params.PushFloat(self.GetIntensity()); },
            [](Corona& self, luaParams& params) { self.SetIntensity(SceneNumberArg(params, kIntensityError)); })
        .DeclareProperty(
            "WiiIntensity", [](Corona& self, luaParams& params) { params.PushFloat(self.GetWiiIntensity()); },
            [](Corona& self, luaParams& params) { self.SetWiiIntensity(SceneNumberArg(params, kIntensityError)); })
        .DeclareProperty("Color", &CoronaScript::GetColor,
                         [](Corona& self, luaParams& params) { self.SetColor(SceneColorArg(params, kColorError)); })
        .DeclareProperty("WiiColor", &CoronaScript::GetWiiColor,
                         [](Corona& self, luaParams& params) { self.SetWiiColor(SceneColorArg(params, kColorError)); })
        .DeclareProperty(
            "Size", [](Corona& self, luaParams& params) { params.PushFloat(self.GetSize()); },
            [](Corona& self, luaParams& params) {
                self.SetSize(SceneNumberArg(params, "setSize: Wrong parameter, expected float!"));
            })
        .DeclareProperty(
            "Offset", [](Corona& self, luaParams& params) { params.PushFloat(self.GetOffset()); },
            [](Corona& self, luaParams& params) {
                self.SetOffset(SceneNumberArg(params, "setOffset: Wrong parameter, expected float!"));
            })
        .DeclareProperty(
            "Environment", [](Corona& self, luaParams& params) { params.PushBool(self.GetEnvironment()); },
            [](Corona& self, luaParams& params) {
                self.SetEnvironment(SceneBoolArg(params, "setEnvironment: Wrong parameter, expected bool!"));
            });
}
