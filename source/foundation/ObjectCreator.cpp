/*
 * Gives the base creator's answer to every request for a platform object, which is null, and holds
 * the one global pointer to the installed creator, null until something sets it.
 */
#include "foundation/ObjectCreator.h"

ObjectCreator* g_object_creator = nullptr;

MediaPlayer* ObjectCreator::CreateMediaPlayer()
{
    return nullptr;
}

ReadWriteFile* ObjectCreator::CreateReadWriteFile(const char*, uint32_t)
{
    return nullptr;
}

VoiceEngine* ObjectCreator::CreateVoiceEngine()
{
    return nullptr;
}

GeometrySet* ObjectCreator::CreateGeometrySet()
{
    return nullptr;
}

GeometrySet* ObjectCreator::CreateGeometrySet(const GeometrySet&, bool)
{
    return nullptr;
}

StaticLightingContainer* ObjectCreator::CreateStaticLightingContainer(int32_t)
{
    return nullptr;
}
