// The script classes of the lights: "BaseLight" (parent "TransformObject") with "Intensity" and
// "Color" (a new COLOR holding the colour), "PointLight" and "SpotLight" (parent "BaseLight") with
// their range, angle and switches. "AmbientLight" and "DirectionalLight" add no members.
#include "scene/PointLight.h"
#include "scene/SceneScriptArgs.h"
#include "scene/SpotLight.h"

using tvk::SceneBoolArg;
using tvk::SceneColorArg;
using tvk::SceneNumberArg;

// Named functions whose addresses BaseLight::DeclareScriptClass hands to the binding as getter and
// setter pairs.
struct BaseLightScript {
    static void GetIntensity(BaseLight& self, luaParams& params) { params.PushFloat(self.GetIntensity()); }
    static void SetIntensity(BaseLight& self, luaParams& params)
    {
        self.SetIntensity(SceneNumberArg(params, "setIntensity: Wrong parameter, expected float!"));
    }
    // The script gets a separate COLOR, unlike the live view a fog gives. Changing a component of
    // it leaves the light as it was until the whole colour is assigned back, which goes through
    // SetColor.
    static void GetColor(BaseLight& self, luaParams& params) { params.PushCOLOR(self.GetColor()); }
    static void SetColor(BaseLight& self, luaParams& params)
    {
        self.SetColor(SceneColorArg(params, "setColor: Wrong parameter, expected COLOR!"));
    }
};

namespace {

// The members point and spot lights share.
template <class Light>
luaClassDeclaration<Light> DeclareProjection(luaClassDeclaration<Light> binding)
{
    // Returns the binding so that the caller can go on chaining, as SpotLight does with Angle. The
    // template is compiled once for each light class, so a class passed here needs the range,
    // distance attenuation and texture projection accessors under these exact names.
    return binding
        .DeclareProperty(
            "Range", [](Light& self, luaParams& params) { params.PushFloat(self.GetRange()); },
            [](Light& self, luaParams& params) {
                self.SetRange(SceneNumberArg(params, "setRange: Wrong parameter, expected float!"));
            })
        .DeclareProperty(
            "DistanceAttenuation", [](Light& self, luaParams& params) { params.PushBool(self.GetDistanceAttenuation()); },
            [](Light& self, luaParams& params) {
                self.SetDistanceAttenuation(SceneBoolArg(params, "setDistanceAttenuation: Wrong parameter, expected bool!"));
            })
        .DeclareProperty(
            "TextureProjection", [](Light& self, luaParams& params) { params.PushBool(self.GetTextureProjection()); },
            [](Light& self, luaParams& params) {
                self.SetTextureProjection(SceneBoolArg(params, "setTextureProjection: Wrong parameter, expected bool!"));
            });
}

}  // namespace

void BaseLight::DeclareScriptClass()
{
    ScriptBinding<BaseLight>::Register<TransformObject>("BaseLight")
        .DeclareProperty("Intensity", &BaseLightScript::GetIntensity, &BaseLightScript::SetIntensity)
        .DeclareProperty("Color", &BaseLightScript::GetColor, &BaseLightScript::SetColor);
}

// Intensity and Color are not declared again here or for SpotLight: BaseLight is registered as the
// parent class and carries them.
void PointLight::DeclareScriptClass() { DeclareProjection(ScriptBinding<PointLight>::Register<BaseLight>("PointLight")); }

void SpotLight::DeclareScriptClass()
{
    // Adds the shared members first, then the angle, which point lights do not have.
    DeclareProjection(ScriptBinding<SpotLight>::Register<BaseLight>("SpotLight"))
        .DeclareProperty(
            "Angle", [](SpotLight& self, luaParams& params) { params.PushFloat(self.GetAngle()); },
            [](SpotLight& self, luaParams& params) {
                self.SetAngle(SceneNumberArg(params, "setAngle: Wrong parameter, expected float!"));
            });
}
