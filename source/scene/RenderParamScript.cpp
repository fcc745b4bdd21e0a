// The script class "RenderParam" (parent "TransformObject"): thirteen number properties, each with
// its own error text.
#include <utility>

#include "scene/RenderParam.h"
#include "scene/SceneScriptArgs.h"

namespace {

// The properties after "Range", in field order, with their errors.
struct ValueMember {
    const char* name;
    const char* error;
};
// The position in this table is also the index into RenderParamValues, so the rows must follow the
// enum. Swapping two rows would make each script name read and write the other's value.
constexpr ValueMember kMembers[RenderParamValues::kCount] = {
    {"DOFMinDepth", "RenderParam.DOFMinDepth: Wrong Param! Expected Number!"},
    {"DOFMaxDepth", "RenderParam.DOFMaxDepth: Wrong Param! Expected Number!"},
    {"DOFIntensity", "RenderParam.DOFIntensity: Wrong Param! Expected Number!"},
    {"HDRAvgIntensity", "RenderParam.HDRAvgIntensity: Wrong Param! Expected Number!"},
    {"HDRMaxDarkening", "RenderParam.HDRMaxDarkening: Wrong Param! Expected Number!"},
    {"HDRMaxBrightening", "RenderParam.HDRMaxBrightening: Wrong Param! Expected Number!"},
    {"HDRBlurPower", "RenderParam.HDRBlurPower: Wrong Param! Expected Number!"},
    {"HDRRaysPower", "RenderParam.HDRRaysPower: Wrong Param! Expected Number!"},
    {"FilmIntensity", "RenderParam.FilmIntensity: Wrong Param! Expected Number!"},
    {"TintIntensity", "RenderParam.TintIntensity: Wrong Param! Expected Number!"},
    {"SoftIntensity", "RenderParam.SoftIntensity: Wrong Param! Expected Number!"},
    {"ContrastIntensity", "RenderParam.ContrastIntensity: Wrong Param! Expected Number!"},
};

// One function is made per index, because a property is bound to a plain function that has no
// place to carry the index. GetValue<2>, for instance, pushes the value behind DOFIntensity.
template <int I>
void GetValue(RenderParam& self, luaParams& params)
{
    params.PushFloat(self.GetValues()[I]);
}

template <int I>
void SetValue(RenderParam& self, luaParams& params)
{
    // The same index picks the error text and the slot written. The number is stored without a
    // range check and takes part in the blend from the next Sum.
    self.GetValues()[I] = tvk::SceneNumberArg(params, kMembers[I].error);
}

// Expands to one DeclareProperty call per index, in table order.
template <int... I>
void DeclareValues(luaClassDeclaration<RenderParam> binding, std::integer_sequence<int, I...>)
{
    (binding.DeclareProperty(kMembers[I].name, &GetValue<I>, &SetValue<I>), ...);
}

}  // namespace

void RenderParam::DeclareScriptClass()
{
    // Range is bound by hand because it is a field of its own, outside the value array.
    luaClassDeclaration<RenderParam> binding =
        ScriptBinding<RenderParam>::Register<TransformObject>("RenderParam")
            .DeclareProperty(
                "Range", [](RenderParam& self, luaParams& params) { params.PushFloat(self.GetRange()); },
                [](RenderParam& self, luaParams& params) {
                    self.SetRange(tvk::SceneNumberArg(params, "RenderParam.Range: Wrong Param! Expected Number!"));
                });
    // The sequence comes from kCount, so a value added to the enum is bound automatically and
    // needs its row in kMembers; without one its name would be null.
    DeclareValues(binding, std::make_integer_sequence<int, RenderParamValues::kCount>());
}
