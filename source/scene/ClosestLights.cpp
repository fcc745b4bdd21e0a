// BaseLight: the closest-light queries. Given one object, they choose the lights that reach it and
// how strongly: one ambient light (the first local one among the candidates, failing that the last
// global one), one directional light by the same rule, and the point and spot lights in range,
// weighted 2 at the light (or on the spot's axis) down to 0 at the range (or the cone's edge).
#include <algorithm>
#include <cmath>

#include "foundation/math/MathConstants.h"
#include "objects/GeometricObject.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "world/World.h"

namespace {

// The candidates of one query (shared: queries never overlap each other or an assignment).
WorldClipper::ClipList s_query_candidates;
BaseLight::LightList s_offered;

BaseLight* AsLight(ClipObject* object)
{
    return object ? static_cast<BaseLight*>(object->DynamicCast(OT_BASE_LIGHT)) : nullptr;
}

// What one query chooses.
struct Choice {
    BaseLight* ambient = nullptr;
    BaseLight* directional = nullptr;
};

// The rule of the lights a renderable holds one of: the first local light wins, failing that the
// last global one.
void ChooseSlotLight(BaseLight*& chosen, BaseLight* light)
{
    if (!chosen || chosen->IsGlobalLight()) chosen = light;
}

// Applies the choice rules to one candidate. Answers the point or spot light in range (its
// weight and colour written into its average light, its direction and sort distance too when
// `placed`), or null for any other outcome.
BaseLight* Weigh(BaseLight* light, ClipObject* subject, const VECTOR3& pivot, bool dynamic_only, bool placed,
                 Choice& choice)
{
    if (subject && !light->CheckRestriction(subject)) return nullptr;
    const uint32_t type = light->GetType();
    if (type == OT_AMBIENT_LIGHT) {
        ChooseSlotLight(choice.ambient, light);
        return nullptr;
    }
    if (dynamic_only && !light->IsDynamicLight()) return nullptr;
    AVERAGE_LIGHT& average = light->GetAverageLight();
    if (type == OT_DIRECTIONAL_LIGHT) {
        ChooseSlotLight(choice.directional, light);
        if (choice.directional == light) {
            if (placed) average.direction = light->GetDirection() * -1.0f;
            average.weight = 1.0f;
            average.color = light->GetCurrentColor();
        }
        return nullptr;
    }
    if (type != OT_POINT_LIGHT && type != OT_SPOT_LIGHT) return nullptr;
    auto* projected = static_cast<ProjectedLight*>(light);
    const VECTOR3 offset = light->GetPosition() - pivot;
    const float d = mtLength(offset);
    const float range = projected->GetRange();
    if (d > range) return nullptr;
    const float t = d / range;
    const float t2 = t * t;
    float weight = 1.0f - t2 * t2;
    if (type == OT_SPOT_LIGHT) {
        const auto* spot = static_cast<SpotLight*>(light);
        const VECTOR3 towards = d > 0.0f ? offset * (-1.0f / d) : VECTOR3(0.0f);
        const float c = mtDot(light->GetDirection(), towards);
        const float h = std::cos(spot->GetAngle() * tvk::kPi / 360.0f);
        weight = c > h ? weight * (1.0f - (1.0f - c) / (1.0f - h)) : 0.0f;
    }
    average.weight = 2.0f * weight;
    average.color = light->GetCurrentColor();
    if (placed) {
        average.direction = d > 0.0f ? offset * (1.0f / d) : VECTOR3(0.0f);
        light->SetSortDistance(t);
    }
    return light;
}

// Ascending sort distance, equal distances in their list order. An insertion sort: it takes no
// buffer (a stable sort of the library takes one from the heap on every call), and the lists
// around one object are short.
void SortByDistance(BaseLight::LightList& lights)
{
    BaseLight** items = lights.GetData();
    for (int32_t i = 1; i < lights.GetCount(); ++i) {
        BaseLight* light = items[i];
        const float distance = light->GetSortDistance();
        int32_t at = i;
        for (; at > 0 && distance < items[at - 1]->GetSortDistance(); --at) items[at] = items[at - 1];
        items[at] = light;
    }
}

// The nearest lights (at most `kLights`), in the order the sort above would give them: only they
// fill the averaged lighting, so the rest of the list needs no order. Answers how many.
int32_t NearestLights(const BaseLight::LightList& lights, BaseLight* (&nearest)[AVERAGE_LIGHT_BLOCK::kLights])
{
    constexpr int32_t kSlots = AVERAGE_LIGHT_BLOCK::kLights;
    int32_t found = 0;
    for (BaseLight* light : lights) {
        const float distance = light->GetSortDistance();
        int32_t at = found;
        // A light goes after every kept one that is not farther, so ties keep the list's order.
        while (at > 0 && distance < nearest[at - 1]->GetSortDistance()) --at;
        if (at == kSlots) continue;
        for (int32_t k = std::min(found, kSlots - 1); k > at; --k) nearest[k] = nearest[k - 1];
        nearest[at] = light;
        found = std::min(found + 1, kSlots);
    }
    return found;
}

void Attach(BaseLight* light, RenderableObject* object)
{
    (light->IsDynamicLight() ? object->GetDynamicLightList() : object->GetStaticLightList()).Add(light);
    light->AddObject(object);
}

}  // namespace

void BaseLight::FreeQueryLists()
{
    s_query_candidates.Free();
    s_offered.Free();
}

void BaseLight::GetClosestLights(RenderableObject* object, bool dynamic_only, bool reuse)
{
    if (!object) return;
    // The averaged lighting is written last: its lines are asked for now, so that their wait
    // overlaps the candidates' tests (objects are visited one after another, each cold).
    if (const AVERAGE_LIGHT_BLOCK* block = object->GetAverageLights()) {
        __builtin_prefetch(block, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(block) + sizeof(AVERAGE_LIGHT_BLOCK) - 1, 1);
    }
    s_query_candidates.Clear();
    s_light_list.Clear();
    ClipObject* owner = object->GetOwner();
    const BOUNDING_VOLUME* volume = object->GetBoundingVolume();
    const VECTOR3 pivot = volume ? volume->GetPivot() : object->GetRootPosition();

    // 3: the choice; lights in range are attached unless the stored set is re-evaluated.
    Choice choice;
    const auto choose = [&](BaseLight* light) {
        if (light->GetType() == OT_SPOT_LIGHT && static_cast<SpotLight*>(light)->GetFlashlight()) return;
        BaseLight* in_range = Weigh(light, owner, pivot, dynamic_only, true, choice);
        if (!in_range) return;
        if (!reuse) Attach(in_range, object);
        s_light_list.Add(in_range);
    };
    // 2: the stored lights (ambient, directional, static, as one sequence), or the clipper's
    // lights around the object.
    if (reuse) {
        LightList& offered = s_offered;
        offered.Clear();
        if (object->GetAmbientLight()) offered.Add(object->GetAmbientLight());
        if (object->GetDirectionalLight()) offered.Add(object->GetDirectionalLight());
        for (BaseLight* light : object->GetStaticLightList()) offered.Add(light);
        for (BaseLight* light : offered) choose(light);
    } else if (World* world = World::GetWorld()) {
        world->GetWorldClipper().GetLightsFromCells(owner, volume, s_query_candidates);
        for (ClipObject* candidate : s_query_candidates)
            if (BaseLight* light = AsLight(candidate)) choose(light);
    }
    // 4: the directional light.
    if (choice.directional) {
        choice.directional->SetSortDistance(0.0f);
        s_light_list.Add(choice.directional);
        if (!reuse) {
            object->SetDirectionalLight(choice.directional);
            choice.directional->AddObject(object);
        }
    }
    // 5: the three nearest lights fill the averaged lighting.
    AVERAGE_LIGHT_BLOCK* block = object->GetAverageLights();
    if (!dynamic_only && block) {
        BaseLight* nearest[AVERAGE_LIGHT_BLOCK::kLights];
        const int32_t count = NearestLights(s_light_list, nearest);
        for (AVERAGE_LIGHT& record : block->lights) record = AVERAGE_LIGHT();
        for (int32_t i = 0; i < count; ++i) {
            const AVERAGE_LIGHT& average = nearest[i]->GetAverageLight();
            AVERAGE_LIGHT& record = block->lights[i];
            record.direction = average.direction;
            record.weight = average.weight;
            record.color = COLOR(average.color.r * average.weight, average.color.g * average.weight,
                                 average.color.b * average.weight, average.color.a * average.weight);
        }
    }
    // 6: the ambient colour, clamped to 1.
    COLOR ambient;
    if (choice.ambient) {
        const COLOR& color = choice.ambient->GetCurrentColor();
        ambient = COLOR(std::min(color.r, 1.0f), std::min(color.g, 1.0f), std::min(color.b, 1.0f), 0.0f);
        if (!reuse) {
            object->SetAmbientLight(choice.ambient);
            choice.ambient->AddObject(object);
        }
    }
    if (block) object->SetAverageAmbientColor(ambient);
    s_query_candidates.Clear();
}

COLOR BaseLight::GetClosestLightsAverageColor(ClipObject* object, bool dynamic_only)
{
    COLOR result;
    if (!object) return result;
    s_query_candidates.Clear();
    s_light_list.Clear();
    BOUNDING_VOLUME* volume = object->GetBoundingVolume();
    if (World* world = World::GetWorld()) world->GetWorldClipper().GetLightsFromCells(object, volume, s_query_candidates);
    const VECTOR3 pivot = volume ? volume->GetPivot() : object->GetPosition();
    Choice choice;
    for (ClipObject* candidate : s_query_candidates) {
        BaseLight* light = AsLight(candidate);
        BaseLight* in_range = light ? Weigh(light, object, pivot, dynamic_only, false, choice) : nullptr;
        if (in_range) s_light_list.Add(in_range);
    }
    if (choice.directional) s_light_list.Add(choice.directional);
    for (BaseLight* light : s_light_list) {
        const AVERAGE_LIGHT& average = light->GetAverageLight();
        result.r += average.weight * average.color.r;
        result.g += average.weight * average.color.g;
        result.b += average.weight * average.color.b;
    }
    if (choice.ambient) {
        const COLOR& color = choice.ambient->GetCurrentColor();
        result.r += color.r;
        result.g += color.g;
        result.b += color.b;
    }
    s_query_candidates.Clear();
    return result;
}

void BaseLight::GetClosestLightsForParticles(ClipObject* object, BOUNDING_VOLUME* volume, LightList* out,
                                             bool dynamic_only)
{
    if (!out) return;
    s_query_candidates.Clear();
    if (World* world = World::GetWorld()) world->GetWorldClipper().GetLightsFromCells(object, volume, s_query_candidates);
    const VECTOR3 centre = volume ? volume->GetPivot() : (object ? object->GetPosition() : VECTOR3(0.0f));
    for (ClipObject* candidate : s_query_candidates) {
        BaseLight* light = AsLight(candidate);
        if (!light || (object && !light->CheckRestriction(object))) continue;
        const uint32_t type = light->GetType();
        if (type != OT_POINT_LIGHT && type != OT_SPOT_LIGHT) continue;
        if (dynamic_only && !light->IsDynamicLight()) continue;
        bool linked = false;
        for (const LinkData& link : light->GetLinkList()) linked = linked || (object && link.linked_id == object->GetID());
        const float range = static_cast<ProjectedLight*>(light)->GetRange();
        light->SetSortDistance(linked ? 0.0f : mtLength(light->GetPosition() - centre) / range);
        out->Add(light);
    }
    SortByDistance(*out);
    s_query_candidates.Clear();
}
