/*
 * Mixes the values of the placed volumes into one set per frame and passes it to the renderer. The
 * running sums live in statics shared by all volumes, so one pass must finish before another
 * begins. Between SumBegin and SumEnd the blend holds weighted sums, and only afterwards means.
 * The values form one array, and defaults, properties, blending and save state all walk it by
 * index, which ties them to the order of the enum.
 */
#include "scene/RenderParam.h"

#include <cmath>
#include <new>
#include <utility>

#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "render/Renderer.h"

float RenderParam::s_sum = 0.0f;
RenderParamValues RenderParam::s_blend;
// The switches only hold back the hand-over in SumEnd; the blend itself still includes these
// values.
bool RenderParam::s_active_dof = true;
bool RenderParam::s_active_hdr = true;

namespace {

// Declared first because the registry takes its address while the body uses the registry.
void ReleaseRenderParamProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_render_param_registry{&ReleaseRenderParamProperty};
void ReleaseRenderParamProperty(OrrimBaseProperty* property) { s_render_param_registry.Remove(property); }

RenderParam& AsRenderParam(void* object) { return *static_cast<RenderParam*>(object); }

// A volume weighs one half at its Range.
const double kLogHalf = std::log(0.5);

// The properties after "Range", in field order, with their defaults.
struct ValueProperty {
    const char* name;
    float initial;
};
// Entries are matched to values by position alone. One entry too few would still compile and leave
// the last value with a null name and a default of 0.
constexpr ValueProperty kValueProperties[RenderParamValues::kCount] = {
    {"DOF Min Depth", 50.0f},      {"DOF Max Depth", 150.0f},     {"DOF Intensity", 0.0f},
    {"HDR Avg Intensity", 0.2f},   {"HDR Max Darkening", 2.0f},   {"HDR Max Brightening", 4.0f},
    {"HDR Blur Power", 8.0f},      {"HDR Rays Power", 8.0f},      {"Film Intensity", 0.0f},
    {"Tint Intensity", 0.0f},      {"Soft Intensity", 0.0f},      {"Contrast Intensity", 0.5f},
};

// A property's accessors for the value at index I.
template <int I>
void DeclareValue(OrrimPropertyTable& table)
{
    // The index is a template parameter because the accessors capture nothing: each value gets its
    // own pair of functions with the index built in.
    s_render_param_registry.Declare<float>(
        table, kValueProperties[I].name, ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { AsRenderParam(o).GetValues()[I] = *v; },
        [](void* o) { return AsRenderParam(o).GetValues()[I]; });
}

// The comma fold runs from left to right, so the properties are declared in index order.
template <int... I>
void DeclareValues(OrrimPropertyTable& table, std::integer_sequence<int, I...>)
{
    (DeclareValue<I>(table), ...);
}

}  // namespace

RenderParam::RenderParam()
{
    SetType(OT_RENDER_PARAM);
    for (int i = 0; i < RenderParamValues::kCount; ++i) m_values[i] = kValueProperties[i].initial;
    OrrimPropertyTable& table = GetPropertyTable();
    s_render_param_registry.Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsRenderParam(o).SetRange(*v); },
        [](void* o) { return AsRenderParam(o).GetRange(); });
    DeclareValues(table, std::make_integer_sequence<int, RenderParamValues::kCount>());
}

// If the object's memory cannot be allocated the result is null, not an exception.
BaseObject* RenderParam::createNew() { return new (std::nothrow) RenderParam(); }

void RenderParam::ResetStatics()
{
    s_sum = 0.0f;
    s_blend = RenderParamValues();
    s_active_dof = s_active_hdr = true;
}

// ---- The blend ------------------------------------------------------------------------------------

float RenderParam::Weight(float d2, float range)
{
    // A volume without a size is felt only where it stands.
    if (!(range > 0.0f)) return d2 == 0.0f ? 1.0f + MIN_WEIGHT : MIN_WEIGHT;
    // In double the square of any positive float range is above 0 (in float a range below about
    // 1e-19 squares to 0, and the volume's own place gave 0/0). An infinite distance to an
    // infinite range, or a distance that is not a number, counts as far.
    const double ratio = double(d2) / (double(range) * double(range));
    // Left in, a NaN weight would spread through s_sum into every blended value of the frame.
    if (std::isnan(ratio)) return MIN_WEIGHT;
    // With range 1500, a camera 750 away has ratio 0.25 and weight about 0.842; at 3000 the ratio
    // is 4 and the weight 0.0635.
    return float(std::exp(kLogHalf * ratio)) + MIN_WEIGHT;
}

// Needed before each pass, since SumEnd leaves the old weight total and the old means in the
// statics.
void RenderParam::SumBegin()
{
    s_sum = 0.0f;
    s_blend = RenderParamValues();
}

void RenderParam::Sum(const VECTOR3& camera)
{
    const float w = Weight(mtDistanceSq(camera, GetPosition()), m_range);
    s_sum += w;
    for (int i = 0; i < RenderParamValues::kCount; ++i) s_blend[i] += w * m_values[i];
}

void RenderParam::SumEnd()
{
    // Each weight is at least MIN_WEIGHT, so a zero sum means that Sum was not called. The blend
    // then stays all zeros and the renderer is not touched.
    if (s_sum == 0.0f) return;
    // Two volumes with weights 1.001 and 0.501 and contrasts 0.5 and 1.0 add up to 1.0015; divided
    // by 1.502 that gives a contrast of about 0.667.
    const float reciprocal = 1.0f / s_sum;
    for (int i = 0; i < RenderParamValues::kCount; ++i) s_blend[i] *= reciprocal;
    // Checked after the division, so GetBlend gives proper means even without a renderer.
    if (!g_renderer) return;
    using V = RenderParamValues;
    const RenderParamValues& b = s_blend;
    // While a switch is off its setter is not called, so values that other code gave the renderer
    // are not overwritten from here.
    if (s_active_dof) g_renderer->SetDOFParam(b[V::DOF_MIN_DEPTH], b[V::DOF_MAX_DEPTH], b[V::DOF_INTENSITY]);
    if (s_active_hdr) {
        g_renderer->SetHDRParam(b[V::HDR_AVG_INTENSITY], b[V::HDR_MAX_DARKENING], b[V::HDR_MAX_BRIGHTENING],
                                b[V::HDR_BLUR_POWER], b[V::HDR_RAYS_POWER], false);
        g_renderer->SetOrigHDRParam(b[V::HDR_AVG_INTENSITY], b[V::HDR_MAX_DARKENING], b[V::HDR_MAX_BRIGHTENING],
                                    b[V::HDR_BLUR_POWER], b[V::HDR_RAYS_POWER], false);
    }
    // These four filters have no switch and are set on each pass.
    g_renderer->SetFilmFilterParam(b[V::FILM_INTENSITY]);
    g_renderer->SetTintFilterParam(b[V::TINT_INTENSITY]);
    g_renderer->SetSoftFilterParam(b[V::SOFT_INTENSITY]);
    g_renderer->SetContrastFilterParam(b[V::CONTRAST_INTENSITY]);
}

// ---- Save state -----------------------------------------------------------------------------------

bool RenderParam::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream) || !stream.WriteFloat(m_range)) return false;
    // No count or names are saved, so adding, removing or reordering values changes the layout and
    // breaks existing saves.
    for (int i = 0; i < RenderParamValues::kCount; ++i)
        if (!stream.WriteFloat(m_values[i])) return false;
    return true;
}

bool RenderParam::LoadState(scStream& stream)
{
    // Range and values go straight into the members, so a stream that ends early leaves the volume
    // partly overwritten.
    if (!TransformObject::LoadState(stream) || !stream.ReadFloat(m_range)) return false;
    for (int i = 0; i < RenderParamValues::kCount; ++i)
        if (!stream.ReadFloat(m_values[i])) return false;
    return true;
}
