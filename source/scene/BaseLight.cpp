/*
 * Holds a light's values and keeps it linked with the renderables it lights. An assignment first
 * detaches the light from everything, then asks the world clipper for candidates, filters them
 * through the restriction test and collects the renderables of the accepted ones in m_objects. The
 * light is then entered in each renderable's dynamic or static list, as m_dynamic says at that
 * moment. A dynamic light whose volume changes is detached at once and marked dirty for a later
 * assignment.
 */
#include "scene/BaseLight.h"

#include <new>

#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "objects/GeometricObject.h"
#include "objects/OrrimProperty.h"
#include "objects/PrefabPosition.h"
#include "world/World.h"

BaseLight::LightList BaseLight::s_light_list;

namespace {

void ReleaseBaseLightProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_base_light_registry{&ReleaseBaseLightProperty};
void ReleaseBaseLightProperty(OrrimBaseProperty* property) { s_base_light_registry.Remove(property); }

BaseLight& AsBaseLight(void* object) { return *static_cast<BaseLight*>(object); }

// The candidates of one assignment (shared by every light; assignments never overlap).
WorldClipper::ClipList s_candidates;

// A global light's volume: the whole level.
constexpr float kGlobalExtent = 1e7f;

// Types a light with "Lit dynamic objects" off leaves dark.
bool IsDynamicObjectType(uint32_t type) { return type == OT_ACTOR || type == OT_ANIMAL || type == OT_WEAPON; }

}  // namespace

BaseLight::BaseLight()
{
    // The accessors go through the public setters, not the fields, so setting Intensity or Color
    // as a property also refreshes the current colour, and Global Light also reports the changed
    // box.
    OrrimPropertyTable& table = GetPropertyTable();
    s_base_light_registry.Declare<float>(
        table, "Intensity", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsBaseLight(o).SetIntensity(*v); },
        [](void* o) { return AsBaseLight(o).GetIntensity(); });
    s_base_light_registry.Declare<COLOR>(
        table, "Color", ORRIM_PROPERTY_COLOR, [](void* o, const COLOR* v) { AsBaseLight(o).SetColor(*v); },
        [](void* o) { return AsBaseLight(o).GetColor(); });
    s_base_light_registry.Declare<bool>(
        table, "Cast Shadows", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsBaseLight(o).SetCastShadows(*v); },
        [](void* o) { return AsBaseLight(o).IsCastShadows(); });
    s_base_light_registry.Declare<bool>(
        table, "Dynamic Light", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsBaseLight(o).SetDynamicLight(*v); },
        [](void* o) { return AsBaseLight(o).IsDynamicLight(); });
    s_base_light_registry.Declare<bool>(
        table, "PS2 Dynamic Light", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsBaseLight(o).SetPS2DynamicLight(*v); },
        [](void* o) { return AsBaseLight(o).IsPS2DynamicLight(); });
    s_base_light_registry.Declare<bool>(
        table, "Global Light", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsBaseLight(o).SetGlobalLight(*v); },
        [](void* o) { return AsBaseLight(o).IsGlobalLight(); });
    s_base_light_registry.Declare<bool>(
        table, "Lit dynamic objects", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { AsBaseLight(o).SetLitDynamicObjects(*v); },
        [](void* o) { return AsBaseLight(o).GetLitDynamicObjects(); });
}

BaseLight::~BaseLight()
{
    // The renderables hold this pointer in their light lists, so it has to come out of them before
    // the list that names them is freed.
    BaseLight::RemoveLightFromObjects();
    m_objects.Free();
}

BaseObject* BaseLight::createNew() { return new (std::nothrow) BaseLight(); }

BaseObject* BaseLight::DynamicCast(uint32_t type) { return type == OT_BASE_LIGHT ? this : ClipObject::DynamicCast(type); }

// ---- Values ---------------------------------------------------------------------------------------

void BaseLight::UpdateCurrentColor()
{
    // Alpha is scaled too and nothing is clamped: intensity 2 with colour (0.5, 0.25, 1, 1) gives
    // (1, 0.5, 2, 2).
    m_current_color = COLOR(m_color.r * m_intensity, m_color.g * m_intensity, m_color.b * m_intensity,
                            m_color.a * m_intensity);
}

void BaseLight::SetIntensity(float intensity)
{
    m_intensity = intensity;
    UpdateCurrentColor();
}

void BaseLight::SetColor(const COLOR& color)
{
    m_color = color;
    UpdateCurrentColor();
}

void BaseLight::SetActive(bool active)
{
    m_active = active;
    if (active) Activate();
    else Deactivate();
}

void BaseLight::OnIntensityChange(void* light, const char*) { static_cast<BaseLight*>(light)->UpdateCurrentColor(); }

void BaseLight::OnColorChange(void* light, const char*) { static_cast<BaseLight*>(light)->UpdateCurrentColor(); }

void BaseLight::OnRestrictionTypeChange(void* light, const char*)
{
    static_cast<BaseLight*>(light)->AssignLightToObjects(false);
}

// ---- Life -----------------------------------------------------------------------------------------

void BaseLight::Activate()
{
    ClipObject::Activate();
    m_active = true;
}

void BaseLight::Deactivate()
{
    ClipObject::Deactivate();
    m_active = false;
}

void BaseLight::Initialize()
{
    ClipObject::Initialize();
    m_dirty = false;
}

void BaseLight::Reset()
{
    ClipObject::Reset();
    m_active = true;
}

void BaseLight::LoadStatePhase2()
{
    ClipObject::LoadStatePhase2();
    RecomputeBoundingVolume();
    // The mark matters to AssignWithinReach, whose quick form returns at once for a light that is
    // not dirty.
    m_dirty = true;
}

BOUNDING_VOLUME* BaseLight::GetBoundingVolume()
{
    if (!m_global) return nullptr;
    // The global box is written afresh into the base class's volume on each call, and the returned
    // pointer is to that storage.
    BOUNDING_VOLUME* box = ClipObject::GetBoundingVolume();
    *box = BOUNDING_VOLUME(VECTOR3(-kGlobalExtent), VECTOR3(kGlobalExtent));
    return box;
}

// ---- Restrictions and assignment ------------------------------------------------------------------

bool BaseLight::CheckRestriction(BaseObject* object)
{
    if (!object) return false;
    // Tested before the links, so even a link that names the actor, animal or weapon cannot let it
    // through.
    if (!m_lit_dynamic_objects && IsDynamicObjectType(object->GetType())) return false;
    // A prefab's parts answer to the prefab's placement: a link to it covers them all.
    uint32_t tested = object->GetID();
    if (object->IsPrefab())
        if (PrefabPosition* owner = object->GetOwnerPrefab()) tested = owner->GetID();
    bool exclusive = false;
    // The first link that names the tested ID decides. With in links to meshes 7 and 9, object 9
    // gets past link 7, which sets exclusive, and is accepted at link 9; object 12 reaches the end
    // and is refused. Without such links exclusive stays false and an object that got this far is
    // accepted.
    for (const LinkData& link : GetLinkList()) {
        if (link.direction == CONST_LINK_DIR_OUT) {
            if (link.linked_id == tested) return false;
            continue;
        }
        BaseObject* linked = GetObjectFromID(link.linked_id);
        // A link whose object is not found or is no mesh is skipped before exclusive is set, so it
        // cannot shut out other objects.
        if (!linked || linked->GetType() != OT_MESH) continue;
        auto* mesh = static_cast<ClipObject*>(linked->DynamicCast(OT_CLIP_OBJECT));
        // A link to a cell mesh puts the light in that cell; it restricts nothing.
        if (!mesh || (mesh->GetMeshFlags() & MESH_FLAG_CELL)) continue;
        if (link.linked_id == tested) return true;
        exclusive = true;
    }
    return !exclusive;
}

void BaseLight::DetachFrom(RenderableObject* object)
{
    // Both lists are searched because m_dynamic may have changed since the light was attached.
    // m_objects is left alone: the callers walk it around this call and take the entries out
    // themselves.
    object->GetDynamicLightList().Remove(this);
    object->GetStaticLightList().Remove(this);
}

void BaseLight::RemoveLightFromObjects()
{
    for (RenderableObject* object : m_objects) DetachFrom(object);
    m_objects.Clear();
}

void BaseLight::GatherAndAttach(bool quick)
{
    s_candidates.Clear();
    if (World* world = World::GetWorld()) {
        WorldClipper& clipper = world->GetWorldClipper();
        if (quick) clipper.GetObjectsFromCells(0, GetBoundingVolume(), this, s_candidates);
        else clipper.ClipObjectsToLight(this, s_candidates);
    }
    for (ClipObject* candidate : s_candidates) {
        auto* geometric = static_cast<GeometricObject*>(candidate->DynamicCast(OT_GEOMETRIC_OBJECT));
        if (geometric && CheckRestriction(geometric)) geometric->GetRenderableObjects(&m_objects, true);
    }
    s_candidates.Clear();
    s_renderable_object_list.Clear();
}

void BaseLight::AssignLightToObjects(bool quick)
{
    // Detaching comes before the editor's platform test, so a light that fails the test ends up
    // attached to nothing instead of keeping its old objects.
    RemoveLightFromObjects();
    if (g_is_editor_version && !IsForEditorPlatform(true)) return;
    GatherAndAttach(quick);
    for (RenderableObject* object : m_objects) {
        RenderableObject::LightList& list = m_dynamic ? object->GetDynamicLightList() : object->GetStaticLightList();
        // The search keeps the light from being listed twice when a renderable occurs more than
        // once in m_objects.
        if (list.Find(this) < 0) list.Add(this);
    }
}

void BaseLight::OnVolumeChanged()
{
    // During loading nothing is done here; LoadStatePhase2 rebuilds the volume and marks the light
    // dirty itself.
    if (!m_dynamic || IsLoading()) return;
    RemoveLightFromObjects();
    RecomputeBoundingVolume();
    m_dirty = true;
}

void BaseLight::DestroyAllTemporaryLists()
{
    s_light_list.Free();
    s_candidates.Free();
    FreeQueryLists();
}

// ---- Save state -----------------------------------------------------------------------------------

bool BaseLight::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    // LoadState reads in exactly this order: intensity, r, g, b, a, then the six flags, so a
    // change here needs the same change there. The current colour is not written, as it follows
    // from these values.
    if (!stream.WriteFloat(m_intensity) || !stream.WriteFloat(m_color.r) || !stream.WriteFloat(m_color.g) ||
        !stream.WriteFloat(m_color.b) || !stream.WriteFloat(m_color.a))
        return false;
    for (bool flag : {m_cast_shadows, m_dynamic, m_ps2_dynamic, m_global, m_lit_dynamic_objects, m_active})
        stream.WriteFlag(flag);
    return true;
}

bool BaseLight::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    if (!stream.ReadFloat(m_intensity) || !stream.ReadFloat(m_color.r) || !stream.ReadFloat(m_color.g) ||
        !stream.ReadFloat(m_color.b) || !stream.ReadFloat(m_color.a))
        return false;
    // Read into a local because the state has to be applied through Activate or Deactivate, which
    // do more than set m_active.
    bool active = true;
    LightBoxChanged();  // the global flag is read next
    for (bool* flag : {&m_cast_shadows, &m_dynamic, &m_ps2_dynamic, &m_global, &m_lit_dynamic_objects, &active})
        if (!stream.ReadFlag(*flag)) return false;
    if (active) Activate();
    else Deactivate();
    UpdateCurrentColor();
    return true;
}
