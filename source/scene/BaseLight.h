// BaseLight.h: the common base of the four light level objects (`BaseLight`, class number 102,
// script class "BaseLight").
//
// A light has an intensity and a colour (their product is the current colour every consumer
// uses), five switches (cast shadows, dynamic, PS2 dynamic, global, lit dynamic objects), an
// active flag, and the list of the renderable objects it is attached to. Attaching
// (`AssignLightToObjects`) goes through the world clipper for candidates and the restriction test
// for the links a designer drew: an out link refuses its object; in or none links to meshes make
// the light exclusive to them; links to cell meshes only place the light in that cell. A dynamic
// light enters the renderables' dynamic light lists, a static one their static lists, each at most
// once. Both sides are kept in step: whatever attaches a light to a renderable also puts the
// renderable in the light's list, and either side leaving takes itself out of the other.
//
// The world attaches lights when it adds one at run time (quick: the cells around its volume) and
// after a level load, checkpoint restore or clipper rebuild (full: through the portals); it
// detaches a light it removes. The closest-light queries (ClosestLights.cpp) serve renderables
// that choose their own lights.
//
// Scratch lists are shared by all lights and the queries: assignments and queries never overlap.
// Main thread, or the loading tasks while the main thread leaves the world alone.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Color.h"
#include "materials/RenderableObject.h"
#include "objects/ClipObject.h"

class BaseLight : public ClipObject {
public:
    using ObjectList = SimpleListDynamic<RenderableObject*, 4, 0>;
    using LightList = SimpleListDynamic<BaseLight*, 4, 0>;

    BaseLight();
    ~BaseLight() override;
    // A bare light (the editor's and tools'); the object factory registers only the four kinds.
    static BaseObject* createNew();

    // ---- BaseObject / ClipObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::LoadState;
    using ClipObject::SaveState;
    const char* getObjTypeName() override { return "BaseLight"; }
    void Activate() override;
    void Deactivate() override;
    void Initialize() override;
    void Reset() override;
    void LoadStatePhase2() override;
    BaseObject* DynamicCast(uint32_t type) override;
    // None for a local light (unbounded within its cells); the +-1e7 box for a global one.
    BOUNDING_VOLUME* GetBoundingVolume() override;
    void SetBoundingVolume(const BOUNDING_VOLUME& volume) override
    {
        ClipObject::SetBoundingVolume(volume);
        LightBoxChanged();
    }

    // ---- What the world clipper reads of a light
    bool IsLightActive() override { return m_active; }
    bool IsLightDirty() override { return m_dirty; }
    bool IsLightDynamic() override { return m_dynamic; }
    bool IsLightGlobal() override { return m_global; }
    float GetLightIntensity() override { return m_intensity; }

    // ---- Light operations
    // Rebuilds the light's volume and matrices from its placement; nothing here.
    virtual void RecomputeBoundingVolume() {}
    // The part shared by point and spot lights: detach, gather the candidates (quick: the cells
    // around the light's volume; full: what it reaches through portals), test the restrictions,
    // attach to the renderables of the accepted ones.
    void AssignLightToObjects(bool quick) override;
    void RemoveLightFromObjects() override;

    // Whether this light may light the object.
    bool CheckRestriction(BaseObject* object);
    // Appends the renderable (no duplicate test) / removes its first entry.
    void AddObject(RenderableObject* object) { m_objects.Add(object); }
    void RemoveObject(RenderableObject* object) { m_objects.Remove(object); }
    ObjectList& GetObjectList() { return m_objects; }

    // ---- Values
    float GetIntensity() const { return m_intensity; }
    void SetIntensity(float intensity);
    // Copies: a caller holding a colour must not hold on to the light.
    COLOR GetColor() const { return m_color; }
    void SetColor(const COLOR& color);
    COLOR GetCurrentColor() const { return m_current_color; }
    void UpdateCurrentColor();
    bool IsCastShadows() const { return m_cast_shadows; }
    void SetCastShadows(bool on) { m_cast_shadows = on; }
    bool IsDynamicLight() const { return m_dynamic; }
    void SetDynamicLight(bool on) { m_dynamic = on; }
    bool IsPS2DynamicLight() const { return m_ps2_dynamic; }
    void SetPS2DynamicLight(bool on) { m_ps2_dynamic = on; }
    bool IsGlobalLight() const { return m_global; }
    // A global light has a box, a local one none.
    void SetGlobalLight(bool on)
    {
        m_global = on;
        LightBoxChanged();
    }
    bool GetLitDynamicObjects() const { return m_lit_dynamic_objects; }
    void SetLitDynamicObjects(bool on) { m_lit_dynamic_objects = on; }
    bool IsActive() const { return m_active; }
    // Stores the value, then activates or deactivates the object.
    void SetActive(bool active);
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    AVERAGE_LIGHT& GetAverageLight() { return m_average_light; }
    void SetAverageLight(const AVERAGE_LIGHT& light) { m_average_light = light; }
    float GetSortDistance() const { return m_sort_distance; }
    void SetSortDistance(float distance) { m_sort_distance = distance; }
    int32_t GetDebugColor() const { return m_debug_color; }
    void SetDebugColor(int32_t color) { m_debug_color = color; }

    // ---- Property-change callbacks (nothing calls them; the name is ignored)
    static void OnIntensityChange(void* light, const char* name);
    static void OnColorChange(void* light, const char* name);
    static void OnRestrictionTypeChange(void* light, const char* name);

    // ---- The closest-light queries (ClosestLights.cpp)
    // Chooses the lights of a renderable: one ambient, one directional and the point and spot
    // lights in range; attaches them (unless `reuse`, which re-evaluates the stored ones), and
    // fills its averaged lighting and ambient colour.
    static void GetClosestLights(RenderableObject* object, bool dynamic_only, bool reuse);
    // The summed colour of the lights around an object (particles).
    static COLOR GetClosestLightsAverageColor(ClipObject* object, bool dynamic_only);
    // The point and spot lights around the volume, nearest first.
    static void GetClosestLightsForParticles(ClipObject* object, BOUNDING_VOLUME* volume, LightList* out,
                                             bool dynamic_only);

    // Frees the scratch lists (the world's teardown).
    static void DestroyAllTemporaryLists();
    // Declares the script class "BaseLight" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // Ambient and directional lights: a renderable has at most one of each, held in a slot.
    enum class Slot { Ambient, Directional };
    // The slot lights' assignment: the renderables of the light's cells (of the whole level for a
    // global light); a local light takes a renderable over from the light it had, a global one
    // never does.
    void AssignToSlot(Slot slot);
    // Every renderable of the list leaves the slot; the list is emptied.
    void ClearSlot(Slot slot);
    // A dynamic light that moved or changed its volume outside level loading: detached, its volume
    // rebuilt, marked dirty for the next quick assignment. A static light keeps all.
    void OnVolumeChanged();
    // The point and spot lights' assignment: a full one rebuilds the volume first, a quick one
    // does nothing unless dirty; the base assignment, then every renderable `reaches` refuses
    // (given the renderable and whether the assignment is quick) is detached.
    template <class Reaches>
    void AssignWithinReach(bool quick, Reaches&& reaches)
    {
        if (!quick) RecomputeBoundingVolume();
        else if (!IsDirty()) return;
        BaseLight::AssignLightToObjects(quick);
        ObjectList& objects = GetObjectList();
        for (int32_t i = 0; i < objects.GetCount();) {
            if (reaches(objects[i], quick)) {
                ++i;
                continue;
            }
            DetachFrom(objects[i]);
            objects.RemoveAtUnordered(i);
        }
        SetDirty(false);
    }
    // The renderable objects of the candidates that pass the restrictions, into the object list;
    // the light into their light lists.
    void GatherAndAttach(bool quick);
    // The renderable leaves this light: the light leaves its dynamic and static lists.
    void DetachFrom(RenderableObject* object);

    static LightList s_light_list;

private:
    // The closest-light queries' own scratch (ClosestLights.cpp).
    static void FreeQueryLists();

    float m_intensity = 1.0f;
    COLOR m_color{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_current_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_cast_shadows = true;
    bool m_dynamic = true;
    bool m_ps2_dynamic = false;
    bool m_global = false;
    bool m_lit_dynamic_objects = true;
    ObjectList m_objects;
    bool m_active = true;
    bool m_dirty = false;
    AVERAGE_LIGHT m_average_light;
    float m_sort_distance = 0.0f;
    int32_t m_debug_color = 0;
};
