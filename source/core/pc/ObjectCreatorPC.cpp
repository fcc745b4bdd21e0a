/*
 * Answers each creation request with a newly allocated object that these methods hand to the
 * caller without keeping a pointer to it.
 */
#include "core/pc/ObjectCreatorPC.h"

#include <new>

#include "anim/GeometrySet.h"
#include "core/pc/MediaPlayerPC.h"
#include "files/pc/ReadWriteFilePC.h"
#include "materials/StaticLightingContainer.h"
#include "net/VoiceEngine.h"

MediaPlayer* ObjectCreatorPC::CreateMediaPlayer()
{
    return new (std::nothrow) MediaPlayerPC;
}

ReadWriteFile* ObjectCreatorPC::CreateReadWriteFile(const char* name, uint32_t mode)
{
    return new (std::nothrow) ReadWriteFilePC(name, mode);
}

VoiceEngine* ObjectCreatorPC::CreateVoiceEngine()
{
    return new (std::nothrow) VoiceEngine;
}

GeometrySet* ObjectCreatorPC::CreateGeometrySet()
{
    return new (std::nothrow) GeometrySet;
}

GeometrySet* ObjectCreatorPC::CreateGeometrySet(const GeometrySet& from, bool withLODs)
{
    return new (std::nothrow) GeometrySet(from, withLODs);
}

StaticLightingContainer* ObjectCreatorPC::CreateStaticLightingContainer(int32_t platform)
{
    // Only the Wii value passes through; every other platform number falls back to PC, so the
    // container is built with one of these two.
    return new (std::nothrow) StaticLightingContainer(platform == SLC_PLATFORM_WII ? SLC_PLATFORM_WII : SLC_PLATFORM_PC);
}
