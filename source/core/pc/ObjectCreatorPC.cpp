#include "core/pc/ObjectCreatorPC.h"

#include <new>

#include "core/pc/MediaPlayerPC.h"
#include "files/pc/ReadWriteFilePC.h"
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
