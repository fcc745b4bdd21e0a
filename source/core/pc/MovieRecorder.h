// MovieRecorder.h: the PC game core's movie recorder, of which only the shutdown exists.
//
// The recorder was a development tool that wrote the frames to a movie file; nothing in the engine
// makes one any more, but a game core that holds one (the field stays null otherwise) shuts it
// down and deletes it when it goes. Its resources are the drawing context it captured frames
// from, the movie file and the file's two streams; each is an owned object released by its own
// destructor.
#pragma once

#include <memory>

class MovieRecorder {
public:
    // One resource of a recording, released when deleted.
    class Resource {
    public:
        virtual ~Resource() = default;
    };

    MovieRecorder() = default;
    ~MovieRecorder() { Shutdown(); }
    MovieRecorder(const MovieRecorder&) = delete;
    MovieRecorder& operator=(const MovieRecorder&) = delete;

    // Releases the drawing context, then both streams, then the file (each when present, each
    // cleared), and clears the active flag. Running it again does nothing.
    void Shutdown()
    {
        m_device_context.reset();
        for (std::unique_ptr<Resource>& stream : m_streams) stream.reset();
        m_file.reset();
        m_active = false;
    }

    bool m_active = false;
    std::unique_ptr<Resource> m_device_context;
    std::unique_ptr<Resource> m_file;
    std::unique_ptr<Resource> m_streams[2];
};
