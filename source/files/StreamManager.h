// StreamManager.h: the named resource streams and the one that is active.
//
// The manager keeps every `Stream` by the CRC-32 of its name and knows the active stream, the one
// the resource loader is reading a group from. Before the file layer's users open a resource file
// they call `PrepareResource`: while a capture is played back the active stream positions the
// capture reader on the resource; while one is recorded the manager notes, in the active stream's
// active package, where the resource's reading begins in the capture.
//
// The manager is also the stream side of the resource loader's load groups: a group tied to a
// stream makes that stream and its package active when it starts, and opens the stream's capture
// for reading unless a capture is being recorded; a group that finishes clears the active stream
// and closes the capture streamer. The engine core registers it with the loader
// (`ResourceLoader::setGroupStreams`).
//
// The id 0xFFFFFFFF (and a name whose CRC-32 is 0xFFFFFFFF) stands for the active stream. The
// manager is a singleton created and deleted by the engine core; it owns its streams. Not
// thread-safe: used by one thread at a time (the loading thread while a group loads).
#pragma once

#include <memory>

#include "files/ResourceLoader.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "base/Types.h"

class Stream;

class StreamManager final : public Singleton<StreamManager>, public tvk::LoadGroupStreams {
public:
    // The named streams (each id is the CRC-32 of the name).
    static constexpr uint32_t MAP_STREAM_ID = 0x7F7A9A79;              // "MapStream"
    static constexpr uint32_t ACTOR_STREAM_ID = 0xDF6533F5;            // "ActorStream"
    static constexpr uint32_t WEAPON_STREAM_ID = 0x48F67C2B;           // "WeaponStream"
    static constexpr uint32_t ANIMATION_STREAM_ID = 0xD6F30048;        // "AnimationStream"
    static constexpr uint32_t MAP_STREAM_DYNAMIC_R_ID = 0x4BCA9BEC;    // "MapStreamDynamicR"
    static constexpr uint32_t ACTIVE_STREAM_ID = 0xFFFFFFFFu;
    static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

    StreamManager();
    ~StreamManager();

    // Creates and registers a stream (the caller loads it). A stream already registered under the
    // same name is destroyed first, so one name never stands for two streams.
    Stream* createNew(const char* name, const char* indexPath);

    // The stream, or null; ACTIVE_STREAM_ID gives the active stream.
    Stream* get(uint32_t id) const;
    Stream* get(const char* name) const;
    Stream* getActive() const { return m_active; }

    // The active stream := get(id); ACTIVE_STREAM_ID keeps it, an unknown id (0) leaves none.
    void PrepareStream(uint32_t id);
    void PrepareStream(const char* name);

    // The position number of a resource in a package of a stream (ACTIVE_STREAM_ID: the active
    // stream); kNoPosition when the stream, the package or the resource does not exist.
    uint32_t getResourcePos(uint32_t streamId, uint32_t packageId, uint32_t nameCrc) const;
    uint32_t getResourcePos(uint32_t streamId, uint32_t packageId, const char* name) const;
    // Whether the active stream's active package holds the name.
    bool isResource(const char* name) const;

    // Called before a resource file is opened; see the header comment. Nothing happens unless the
    // capture streamer is active. Recording skips the stream "MapStream", names already in the
    // index, and everything while the recording switch is off.
    void PrepareResource(const char* name);

    // Load groups (see the header comment). A group whose stream does not exist leaves no active
    // stream and opens nothing. Closing answers the streamer's answer (0 when there is none).
    void OpenGroupStream(uint32_t streamId, uint32_t packageId) override;
    int32_t CloseGroupStream(bool force) override;

    void destroy(uint32_t id);
    void destroy(Stream* stream);
    void destroyAll();

private:
    Map<uint32_t, Stream*> m_streams;  // owned streams
    Stream* m_active = nullptr;
};
