// ObjectCreator.h: the factory through which platform-neutral code makes platform objects.
//
// Code of every layer that needs an object whose class depends on the platform (the media player
// of GUI videos, the storage side of saved-game images) asks the one installed creator,
// `g_object_creator`, which the platform's game core installs when it is constructed (the PC
// creator is ObjectCreatorPC, core/pc/ObjectCreatorPC.h). Every operation answers a new object
// that the caller owns and deletes (the classes belong to higher layers than this interface, so
// it hands out plain pointers; callers take them into a std::unique_ptr at once), or null; this
// base answers null for all of them. Operations for classes of later subsystems join this
// interface when those classes exist.
#pragma once

#include "base/Types.h"

class GeometrySet;
class MediaPlayer;
class ReadWriteFile;
class StaticLightingContainer;
class VoiceEngine;

class ObjectCreator {
public:
    ObjectCreator() = default;
    virtual ~ObjectCreator() = default;
    ObjectCreator(const ObjectCreator&) = delete;
    ObjectCreator& operator=(const ObjectCreator&) = delete;

    virtual MediaPlayer* CreateMediaPlayer();
    // A saved-game file image with that name; mode 0 writing, 1 reading (ReadWriteFile::MODE_*).
    virtual ReadWriteFile* CreateReadWriteFile(const char* name, uint32_t mode);
    virtual VoiceEngine* CreateVoiceEngine();
    // A new empty geometry set, and a copy of one with its own chain of levels or none.
    virtual GeometrySet* CreateGeometrySet();
    virtual GeometrySet* CreateGeometrySet(const GeometrySet& from, bool withLODs);
    // A level's static lighting for the platform (0 PC, 1 Wii).
    virtual StaticLightingContainer* CreateStaticLightingContainer(int32_t platform);
};

// The installed creator (not owned here: the game core that installs it owns it); null when none.
extern ObjectCreator* g_object_creator;
