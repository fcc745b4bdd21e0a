// MediaPlayerPC.h: the PC media player: the video track of Ogg Theora files.
//
// `Open` reads the file named by `SetFileName` through the file layer (a data path; ".ogv" is
// added to a name without an extension) and fails for a missing file or one whose video track
// does not decode (tvk::TheoraStream). After `Play`, `Update` decodes the frames that are due by
// the time played and answers false once the last frame has played, or when the stream fails to
// decode (a looping play starts again instead); `GetFrame` and `GetFrameCount` follow the stream.
// `Render` draws the current frame, uploaded to one texture of its own, into the four corners
// with the colour and blend mode. A sound track is ignored. Main thread (the renderer's texture
// and drawing).
#pragma once

#include <memory>

#include "foundation/MediaPlayer.h"

struct TEXTURE_STRUCT;

namespace tvk {
class TheoraStream;
}

class MediaPlayerPC final : public MediaPlayer {
public:
    // The extension of a file name given without one.
    static constexpr const char* kDefaultExtension = ".ogv";

    MediaPlayerPC();
    ~MediaPlayerPC() override;

    bool Open() override;
    void Play(uint32_t flags) override;
    void Stop() override;
    void Close() override;
    int32_t GetFrameCount() override;
    int32_t GetFrame() override;
    bool Update(float seconds) override;
    void Render(const VECTOR2 (&corners)[4], const COLOR& colour, int32_t blend) override;

    bool IsPlaying() const { return m_playing; }

private:
    std::unique_ptr<tvk::TheoraStream> m_stream;
    bool m_playing = false;
    bool m_looping = false;
    bool m_ended = false;
    double m_time = 0.0;
    TEXTURE_STRUCT* m_texture = nullptr;
    // A frame was decoded since the texture was filled.
    bool m_dirty = false;
};
