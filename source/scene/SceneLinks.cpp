/*
 * Gives renderable objects their access to lights and cameras, and gives the world its scene
 * frame, by implementing the two interfaces those layers call. Both implementations are static
 * objects without data of their own; InstallSceneLinks and RemoveSceneLinks put them in place and
 * take them out. For a frame, PrepareRender chooses the camera state, directional light, fog and
 * parameter blend from the world's object list, and RenderScene passes the world's render lists to
 * the renderer. The renderer is optional, so its absence is tested before each use.
 */
#include "scene/SceneLinks.h"

#include "base/Log.h"
#include "objects/ObjectTypes.h"
#include "materials/RenderableLinks.h"
#include "render/Renderer.h"
#include "scene/BaseLight.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/RenderParam.h"
#include "scene/TrackKeyPoints.h"
#include "scene/TrackObject.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// Forwards each call to the light or camera it names and keeps nothing itself. Apart from AsLight,
// the methods take their light or camera pointer as valid.
class SceneRenderables final : public RenderableLinks {
public:
    void AddObject(BaseLight* light, RenderableObject* object) override { light->AddObject(object); }
    void RemoveObject(BaseLight* light, RenderableObject* object) override { light->RemoveObject(object); }
    BaseLight* AsLight(BaseObject* object) override
    {
        // Null in gives null out, and DynamicCast yields null for an object that is not a light,
        // so callers can use this as a type test.
        return object ? static_cast<BaseLight*>(object->DynamicCast(OT_BASE_LIGHT)) : nullptr;
    }
    void RemoveFromEveryLight(RenderableObject* object) override
    {
        World* world = World::GetWorld();
        if (!world) return;
        // Every light in the world is searched, because an object does not tell here which lights
        // hold it. The inner loop repeats until Find reports no entry, so an object listed twice
        // by one light is removed twice.
        for (ClipObject* light : world->GetLightList()) {
            BaseLight::ObjectList& objects = static_cast<BaseLight*>(light)->GetObjectList();
            while (objects.Find(object) >= 0) objects.Remove(object);
        }
    }
    void GetClosestLights(RenderableObject* object, bool dynamic_only, bool reuse) override
    {
        BaseLight::GetClosestLights(object, dynamic_only, reuse);
    }
    float GetCameraFov(Camera* camera) override { return camera->GetFov(); }
    VECTOR3 GetCameraPosition(Camera* camera) override { return camera->GetPosition(); }
};

// Tells an object without a name, "(unnamed)", from no object at all, "none". The result is never
// null, as it goes straight into %s of the log lines.
const char* NameOf(BaseObject* object)
{
    const char* name = object ? object->GetName() : nullptr;
    return name && *name ? name : object ? "(unnamed)" : "none";
}

// Chooses which objects OnInitializeEnd logs. A new scene type stays out of that trace until it is
// added here.
bool IsSceneObject(uint32_t type)
{
    switch (type) {
    case OT_AMBIENT_LIGHT:
    case OT_DIRECTIONAL_LIGHT:
    case OT_POINT_LIGHT:
    case OT_SPOT_LIGHT:
    case OT_CAMERA:
    case OT_CORONA:
    case OT_FOG:
    case OT_RENDER_PARAM:
        return true;
    default:
        return false;
    }
}

// The world's scene frame asks for every pass of the render lists (grass clusters included).
constexpr uint32_t kScenePasses = 3;

class SceneFrame final : public WorldSeam {
public:
    ClipObject* CreateCamera(World&) override { return new Camera(); }

    // A level (re)starts without a running cut-scene.
    void OnInitializeBegin(World&, bool) override { TrackObject::ResetStatics(); }

    // The level's scene objects once its lights have been assigned (the trace shows what a level
    // placed and what each light reaches).
    void OnInitializeEnd(World& world) override
    {
        for (BaseObject* object : world.GetObjectList()) {
            if (!IsSceneObject(object->GetType())) continue;
            const ObjectTypeEntry* type = FindObjectType(object->GetType());
            // A type missing from the table, or listed without a class name, is logged as "?" so
            // that %s does not get a null.
            const char* kind = type && type->class_name ? type->class_name : "?";
            if (auto* light = static_cast<BaseLight*>(object->DynamicCast(OT_BASE_LIGHT)))
                LOG("scene: %s \"%s\" %s%s%s, assigned to %d renderables", kind, NameOf(object),
                    light->IsActive() ? "active" : "inactive", light->IsGlobalLight() ? ", global" : "",
                    light->IsDynamicLight() ? ", dynamic" : "", int(light->GetObjectList().GetCount()));
            else
                LOG("scene: %s \"%s\"", kind, NameOf(object));
        }
    }

    // Returns false, with nothing submitted, when the current object is not a camera or there is
    // no renderer. The object itself must not be null, since it is asked for its type first.
    bool RenderScene(World& world, ClipObject* current) override
    {
        auto* camera = static_cast<Camera*>(current->DynamicCast(OT_CAMERA));
        if (!camera || !g_renderer) return false;
        g_renderer->PrepareShadowDirectionalRenderLists(&world.GetShadowList(), 0);
        g_renderer->PrepareEnvironmentRenderLists(&world.GetEnvironmentList(), 0);
        g_renderer->RenderSceneNormal(camera, &world.GetRenderList(), kScenePasses);
        return true;
    }

    // Sets the frame up in three steps: clear the choices, walk the object list once, then give
    // the renderer what was found. Without a renderer the walk still runs, so the camera's far
    // clip distance and the parameter blend are updated all the same.
    void PrepareRender(World& world, ClipObject* current) override
    {
        auto* camera = static_cast<Camera*>(current->DynamicCast(OT_CAMERA));
        if (!camera) return;
        // 2: the camera; no directional light or fog yet; no far clip distance.
        if (g_renderer) {
            g_renderer->SetViewMatrix(camera->GetViewMatrix());
            g_renderer->SetViewProjMatrix(camera->GetViewProjMatrix());
            g_renderer->SetCamera(camera);
            g_renderer->SetDirectionalLight(nullptr);
            g_renderer->SetFog(nullptr);
        }
        // Must come before the walk, which may set it again from a fog. Otherwise the range of a
        // fog that has since gone or stopped clipping would stay on the camera.
        camera->SetUserZFar(0.0f);
        // 3: the last of each in the object list.
        DirectionalLight* directional = nullptr;
        Fog* fog = nullptr;
        int32_t volumes = 0;
        // The sum is opened before the walk, takes one Sum call for each volume and is closed
        // before GetBlend is read.
        RenderParam::SumBegin();
        for (BaseObject* object : world.GetObjectList()) {
            switch (object->GetType()) {
            case OT_DIRECTIONAL_LIGHT: {
                auto* light = static_cast<DirectionalLight*>(object);
                // A light that fails one of the three tests does not displace an earlier one that
                // passed.
                if (light->IsDynamicLight() && light->IsActive() && light->GetIntensity() > 0.0f) directional = light;
                break;
            }
            case OT_FOG:
                fog = static_cast<Fog*>(object);
                // The far clip distance follows the last clipping fog, while the frame's fog is
                // simply the last one. With a clipping fog of range 100 followed by a fog that
                // does not clip, the second is the frame's fog and the distance stays 100.
                if (fog->GetClipping()) camera->SetUserZFar(fog->GetRange());
                break;
            case OT_RENDER_PARAM:
                static_cast<RenderParam*>(object)->Sum(camera->GetPosition());
                ++volumes;
                break;
            default:
                break;
            }
        }
        RenderParam::SumEnd();
        if (g_renderer) {
            g_renderer->SetDirectionalLight(directional);
            g_renderer->SetFog(fog);
        }
        const RenderParamValues& blend = RenderParam::GetBlend();
        LOG("render: camera %s, directional light %s, fog %s, %d volumes: depth of field %g %g %g, HDR %g %g %g %g %g, "
            "film %g, tint %g, soft %g, contrast %g",
            NameOf(camera), NameOf(directional), NameOf(fog), volumes, blend[RenderParamValues::DOF_MIN_DEPTH],
            blend[RenderParamValues::DOF_MAX_DEPTH], blend[RenderParamValues::DOF_INTENSITY],
            blend[RenderParamValues::HDR_AVG_INTENSITY], blend[RenderParamValues::HDR_MAX_DARKENING],
            blend[RenderParamValues::HDR_MAX_BRIGHTENING], blend[RenderParamValues::HDR_BLUR_POWER],
            blend[RenderParamValues::HDR_RAYS_POWER], blend[RenderParamValues::FILM_INTENSITY],
            blend[RenderParamValues::TINT_INTENSITY], blend[RenderParamValues::SOFT_INTENSITY],
            blend[RenderParamValues::CONTRAST_INTENSITY]);
    }

    // A new or reset world starts without the screen filters the last one left on.
    void OnWorldCreated(World&, bool) override
    {
        if (g_renderer) g_renderer->RemoveAllFilters();
    }

    void OnResetBegin(World&, bool) override
    {
        RenderParam::ActivateDOF();
        RenderParam::ActivateHDR();
        if (g_renderer) g_renderer->RemoveAllFilters();
    }

    void OnWorldDestroyed(bool full) override
    {
        // The temporary lists are shared by the classes, not held by one world, so they are freed
        // only when the destruction is a full one.
        if (!full) return;
        BaseLight::DestroyAllTemporaryLists();
        MorphKeyPoint::DestroyAllTemporaryLists();
    }
};

// Static objects, so the pointers handed to Install stay valid while the program runs.
SceneRenderables s_renderables;
SceneFrame s_frame;

}  // namespace

// Renderable links that are already installed are kept, so a caller can put its own in first; the
// world seam is installed in either case.
void InstallSceneLinks()
{
    if (!RenderableLinks::Installed()) RenderableLinks::Install(&s_renderables);
    WorldSeam::Install(&s_frame);
}

// Clears the renderable links only if they are the ones from this module, leaving another
// implementation in place.
void RemoveSceneLinks()
{
    if (RenderableLinks::Installed() == &s_renderables) RenderableLinks::Install(nullptr);
    WorldSeam::Uninstall(&s_frame);
}

}  // namespace tvk
