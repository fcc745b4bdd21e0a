// BaseActor: its block of the save state (the object chain's state and the load-resources flag).
#include "actors/BaseActor.h"

#include "files/ResourceManager.h"
#include "foundation/scStream.h"

bool BaseActor::SaveState(scStream& stream)
{
    if (!ControllableObject::SaveState(stream)) return false;
    stream.WriteFlag(m_load_resources);
    return true;
}

bool BaseActor::LoadState(scStream& stream)
{
    if (!ControllableObject::LoadState(stream)) return false;
    bool load = false;
    if (!stream.ReadFlag(load)) return false;
    if (load) {
        LoadResources();
        m_load_resources = true;
    } else {
        if (m_load_resources) UnloadResources();
        m_load_resources = false;
    }
    return true;
}
