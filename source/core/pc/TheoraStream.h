// TheoraStream.h: the video track of an Ogg Theora file held in memory, decoded frame by frame
// into RGB pixels (libtheora's decoder through libogg).
//
// `Open` reads the headers of the first Theora stream of the file (other streams, such as a sound
// track, are passed over) and counts its frames; `NextFrame` decodes the next one. A video is
// outside data: a file that holds no Theora stream, whose headers do not decode, whose frames are
// larger than `kMaxSide` on a side or whose frame rate is not a positive fraction does not open;
// a packet that fails to decode ends the stream there (`Failed`). Any thread, one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tvk {

class TheoraStream {
public:
    static constexpr uint32_t kMaxSide = 4096;

    TheoraStream();
    ~TheoraStream();
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    bool Open(std::vector<uint8_t> bytes);
    // The next frame into `Pixels`; false at the end of the stream or when a packet fails.
    bool NextFrame();
    // Back to the first frame (the headers are read again).
    bool Rewind();

    // The picture: width x height RGB triples, top row first.
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    double FramesPerSecond() const { return m_fps; }
    // Frames in the stream (from its last granule position); the index of the last frame decoded
    // (-1 before the first).
    int32_t FrameCount() const { return m_frame_count; }
    int32_t Frame() const { return m_frame; }
    bool Failed() const { return m_failed; }

private:
    struct Codec;
    // The next packet of the Theora stream; false at the end of the data.
    bool NextPacket(void* packet);
    void Reset();
    void ConvertFrame();

    std::vector<uint8_t> m_bytes;
    size_t m_fed = 0;
    std::unique_ptr<Codec> m_codec;
    uint32_t m_width = 0, m_height = 0;
    double m_fps = 0.0;
    int32_t m_frame_count = 0;
    int32_t m_frame = -1;
    bool m_failed = false;
    std::vector<uint8_t> m_pixels;
};

}  // namespace tvk
