/*
 * Edits one selected item per step: the ambient light, the directional light, the renderer's blur
 * or its HDR values. AdvanceTime moves the selection first, then changes the item by what
 * Direction reads from numbered key pairs, so the same keys act on different values for different
 * items. The lights found by Activate are reused by the steps, while the blur and HDR values are
 * read from the renderer each time. The texts come last and so show the values after the edit.
 */
#include "controllers/WorldTweak.h"

#include <algorithm>
#include <cstdio>

#include "foundation/DebugTexts.h"
#include "controllers/DebugTools.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "scene/BaseLight.h"
#include "world/World.h"

namespace {

constexpr int32_t kSelectedColor = 3;

// Empty entries are skipped and the first light of the type ends the search. The result is null
// when the world has none, which TweakLight and WriteTexts both accept.
BaseLight* FirstLight(const World& world, uint32_t type)
{
    const auto& lights = world.GetLightList();
    for (int32_t i = 0; i < lights.GetCount(); ++i)
        if (lights[i] && lights[i]->GetType() == type) return dynamic_cast<BaseLight*>(lights[i]);
    return nullptr;
}

float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

void csControllerWorldTweak::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    LoadBindings(tvk::kDebugBindings, "worldtweak");
}

void csControllerWorldTweak::Activate()
{
    World* world = BaseObject::GetWorld();
    if (!world) return;
    m_active = true;
    tvk::MaskLocalPlayer(true);
    // The lights are picked from the world's list at this moment; the steps do not search again.
    m_ambient = FirstLight(*world, OT_AMBIENT_LIGHT);
    m_directional = FirstLight(*world, OT_DIRECTIONAL_LIGHT);
}

void csControllerWorldTweak::Deactivate()
{
    m_active = false;
    tvk::MaskLocalPlayer(false);
    if (g_renderer) {
        float hdr[5];
        // The values go back unchanged; what differs is the last argument, true here and false in
        // TweakRenderer's steps.
        g_renderer->GetHDRParam(hdr[0], hdr[1], hdr[2], hdr[3], hdr[4]);
        g_renderer->SetHDRParam(hdr[0], hdr[1], hdr[2], hdr[3], hdr[4], true);
    }
}

// Builds the action names from the number: 2 asks for "Param2Up" and "Param2Down". When both are
// held, up wins.
float csControllerWorldTweak::Direction(int32_t param)
{
    char up[16];
    char down[16];
    std::snprintf(up, sizeof up, "Param%dUp", int(param));
    std::snprintf(down, sizeof down, "Param%dDown", int(param));
    if (GetActionState(up, KeyTypeFromBinding) != 0.0f) return 1.0f;
    if (GetActionState(down, KeyTypeFromBinding) != 0.0f) return -1.0f;
    return 0.0f;
}

void csControllerWorldTweak::AdvanceTime(float dt)
{
    if (!m_active || !BaseObject::GetWorld()) return;
    if (GetActionState("SelectItemDown", KeyTypeFromBinding) != 0.0f) m_selected = (m_selected + 1) % kItemCount;
    // Adding kItemCount before subtracting keeps the left side from going negative, since % in C++
    // would give -1 for item 0. From item 0 this wraps to the last item. With both actions on, the
    // two lines cancel out.
    if (GetActionState("SelectItemUp", KeyTypeFromBinding) != 0.0f) m_selected = (m_selected + kItemCount - 1) % kItemCount;
    // The lights are edited before the renderer test, so they can still be changed without a
    // renderer, though no texts are written then.
    if (m_selected == kAmbient) TweakLight(m_ambient, dt * kSlowRate);
    if (m_selected == kDirectional) TweakLight(m_directional, dt * kSlowRate);
    if (!g_renderer) return;
    TweakRenderer(*g_renderer, dt);
    WriteTexts(*g_renderer);
}

// Pair 1 drives the intensity, pairs 2 to 4 red, green and blue. Unit limits the results even when
// no key is held, so selecting a light with an intensity of 1.5 brings it down to 1 on the next
// step.
void csControllerWorldTweak::TweakLight(BaseLight* light, float step)
{
    if (!light) return;
    light->SetIntensity(Unit(light->GetIntensity() + Direction(1) * step));
    COLOR color = light->GetColor();
    color.r = Unit(color.r + Direction(2) * step);
    color.g = Unit(color.g + Direction(3) * step);
    color.b = Unit(color.b + Direction(4) * step);
    light->SetColor(color);
    light->UpdateCurrentColor();
}

// The renderer takes each group of values as a whole, so both groups are read, the selected one is
// changed, and both are written back. The rays value is only passed through.
void csControllerWorldTweak::TweakRenderer(Renderer& renderer, float dt)
{
    float min_depth = 0.0f, max_depth = 0.0f, blur = 0.0f;
    renderer.GetDOFParam(min_depth, max_depth, blur);
    float average = 0.0f, darkening = 0.0f, brightening = 0.0f, blur_power = 0.0f, rays = 0.0f;
    renderer.GetHDRParam(average, darkening, brightening, blur_power, rays);
    const float slow = dt * kSlowRate;
    const float fast = dt * kFastRate;
    if (m_selected == kBlur) {
        // Each value moves only when its keys are held: one already below the floor stays.
        const auto step = [](float value, float direction, float amount) {
            if (direction > 0.0f) return value + amount;
            if (direction < 0.0f) return std::max(value - amount, kMinBlurValue);
            return value;
        };
        min_depth = step(min_depth, Direction(1), fast);
        max_depth = step(max_depth, Direction(2), fast);
        // The upper limit of 1 sits outside the lambda and so applies without a key too, unlike
        // the floor.
        blur = std::min(step(blur, Direction(3), slow), 1.0f);
    }
    if (m_selected == kHdr) {
        // The average stays within 0..1 and moves at the slow rate. The other three change by one
        // unit a second and have a floor of 0 but no ceiling.
        average = Unit(average + Direction(1) * slow);
        darkening = std::max(darkening + Direction(2) * dt, 0.0f);
        brightening = std::max(brightening + Direction(3) * dt, 0.0f);
        blur_power = std::max(blur_power + Direction(4) * dt, 0.0f);
    }
    renderer.SetDOFParam(min_depth, max_depth, blur);
    // The player's weapon keeps the scene's depth of field once weapons exist.
    renderer.SetHDRParam(average, darkening, brightening, blur_power, rays, false);
}

void csControllerWorldTweak::WriteTexts(const Renderer& renderer) const
{
    const auto line = [this](int32_t item) {
        DebugTextsParams params;
        params.color = item == m_selected ? kSelectedColor : 0;
        return params;
    };
    const BaseLight* lights[] = {m_ambient, m_directional};
    const char* names[] = {"Light Ambient", "Light Directional"};
    const char* missing[] = {"No Ambient Light", "No Directional Light"};
    // The item number is also the index into the three arrays, so their order must match kAmbient
    // and kDirectional.
    for (int32_t item = kAmbient; item <= kDirectional; ++item) {
        const BaseLight* light = lights[item];
        if (!light) {
            DebugTexts::Add(line(item), "%s", missing[item]);
            continue;
        }
        const COLOR& color = light->GetColor();
        DebugTexts::Add(line(item), "%s intensity: %.3f, color r: %.3f g: %.3f b: %.3f", names[item],
                        double(light->GetIntensity()), double(color.r), double(color.g), double(color.b));
    }
    // Read back from the renderer, so the text shows what it holds after TweakRenderer has
    // written.
    float min_depth = 0.0f, max_depth = 0.0f, blur = 0.0f;
    renderer.GetDOFParam(min_depth, max_depth, blur);
    DebugTexts::Add(line(kBlur), "%s min_depth: %.3f, max_depth: %.3f, intensity: %.3f", "Blur", double(min_depth),
                    double(max_depth), double(blur));
    float average = 0.0f, darkening = 0.0f, brightening = 0.0f, blur_power = 0.0f, rays = 0.0f;
    renderer.GetHDRParam(average, darkening, brightening, blur_power, rays);
    DebugTexts::Add(line(kHdr),
                    "%s avg_intensity: %.3f, max_darkening: %.3f, max_brightening: %.3f, blur_power: %.3f, rays_power: %.3f",
                    "HDR", double(average), double(darkening), double(brightening), double(blur_power), double(rays));
}
