// ObjectCreatorPC.h: the PC object creator, installed as g_object_creator by the PC game core.
//
// Makes the PC classes of the platform objects: the media player (MediaPlayerPC), saved-game
// file images stored on disk (ReadWriteFilePC), geometry sets (the plain GeometrySet) and static
// lighting containers. An allocation failure answers null.
#pragma once

#include "foundation/ObjectCreator.h"

class ObjectCreatorPC final : public ObjectCreator {
public:
    MediaPlayer* CreateMediaPlayer() override;
    ReadWriteFile* CreateReadWriteFile(const char* name, uint32_t mode) override;
    // The PC's voice engine, which does nothing.
    VoiceEngine* CreateVoiceEngine() override;
    GeometrySet* CreateGeometrySet() override;
    GeometrySet* CreateGeometrySet(const GeometrySet& from, bool withLODs) override;
    StaticLightingContainer* CreateStaticLightingContainer(int32_t platform) override;
};
