/*
 * Writes a fixed group of scene objects to one stream and reads them back, and builds named seed
 * inputs from two such saves. Save and Load both walk the list from All, so that list's order is
 * the stream's layout. The seeds hold one save of untouched objects and one with altered
 * properties.
 */
#include "support/SceneStates.h"

#include "support/SavedPart.h"

namespace tvk::test {

std::vector<BaseObject*> SceneStateObjects::All()
{
    // These point at the struct's own members, so the list must not outlive the struct.
    return {&ambient, &directional, &point, &spot, &camera, &corona, &fog, &volume};
}

bool SceneStateObjects::Save(scStream& stream)
{
    for (BaseObject* object : All())
        if (!object->SaveState(stream)) return false;
    return true;
}

bool SceneStateObjects::Load(scStream& stream)
{
    // Objects ahead of the failing one keep the state they have already loaded.
    for (BaseObject* object : All())
        if (!object->LoadState(stream)) return false;
    return true;
}

std::vector<NamedInput> SceneStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        SceneStateObjects defaults;
        seeds.push_back({"defaults.bin", EncodeSavedPart(SavePart([&](scStream& s) { return defaults.Save(s); }))});
    }
    {
        SceneStateObjects changed;
        changed.ambient.SetIntensity(0.25f);
        changed.directional.SetActive(false);
        changed.point.SetRange(12.0f);
        changed.spot.SetAngle(30.0f);
        changed.spot.SetColor(COLOR(1.0f, 0.5f, 0.25f, 1.0f));
        changed.camera.SetFov(1.0471976f);
        changed.camera.SetPosition(VECTOR3(0.0f, 3.0f, -8.0f));
        changed.corona.SetSize(0.6f);
        changed.fog.SetRange(250.0f);
        changed.fog.SetColor(COLOR(0.5f, 0.6f, 0.7f, 1.0f));
        changed.volume.SetRange(20.0f);
        changed.volume.SetDOFIntensity(0.4f);
        seeds.push_back({"changed.bin", EncodeSavedPart(SavePart([&](scStream& s) { return changed.Save(s); }))});
    }
    return seeds;
}

}  // namespace tvk::test
