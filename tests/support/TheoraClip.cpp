/*
 * Builds a short Ogg Theora file in memory: flat grey frames go through libtheora's encoder, its
 * packets go into one libogg stream, and finished pages are appended to the returned bytes. Header
 * packets come first, then the frames in order, and a final flush writes what still waits in the
 * stream.
 */
#include "support/TheoraClip.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstring>

namespace tvk::test {

namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

uint8_t TheoraClipLuma(const TheoraClipSpec& spec, uint32_t index)
{
    // With 12 frames the divisor is 11: index 0 gives 16, index 5 gives 16 + 1095 / 11 = 115,
    // index 11 gives 235. A clip of one frame divides by 1 and stays at 16.
    return uint8_t(16 + (219 * index) / (spec.frames > 1 ? spec.frames - 1 : 1));
}

std::vector<uint8_t> TheoraClip(const TheoraClipSpec& spec)
{
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 blocks, so the coded size is rounded up (50 becomes 64) while the
    // picture size keeps what the spec asked for.
    info.frame_width = (spec.width + 15) & ~15u;
    info.frame_height = (spec.height + 15) & ~15u;
    info.pic_width = spec.width;
    info.pic_height = spec.height;
    info.pic_x = info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.fps_numerator = spec.fps_numerator;
    info.fps_denominator = spec.fps_denominator;
    info.quality = 48;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    std::vector<uint8_t> out;
    // The encoder refuses settings it cannot code, such as a zero size; the caller then gets an
    // empty vector.
    if (!encoder) return out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E57);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The first header alone on the stream's first page.
        while (ogg_stream_flush(&stream, &page)) Append(out, page);
    }
    std::vector<uint8_t> luma(size_t(info.frame_width) * info.frame_height);
    // 4:2:0 halves both chroma dimensions, and 128 is the neutral value that keeps the picture
    // grey.
    std::vector<uint8_t> chroma(size_t(info.frame_width / 2) * (info.frame_height / 2), 128);
    th_ycbcr_buffer planes;
    planes[0] = {int(info.frame_width), int(info.frame_height), int(info.frame_width), luma.data()};
    planes[1] = {int(info.frame_width / 2), int(info.frame_height / 2), int(info.frame_width / 2), chroma.data()};
    // Both chroma planes can share one buffer, since the encoder only reads it.
    planes[2] = planes[1];
    for (uint32_t frame = 0; frame < spec.frames; ++frame) {
        std::memset(luma.data(), TheoraClipLuma(spec, frame), luma.size());
        th_encode_ycbcr_in(encoder, planes);
        const int last = frame + 1 == spec.frames;
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            std::vector<uint8_t> broken;
            if (int32_t(frame) == spec.broken_frame && packet.bytes > 0) {
                broken.assign(packet.packet, packet.packet + packet.bytes);
                // The top bit of a packet's first byte marks a Theora header; a copy is changed,
                // so the encoder's own buffer stays as it was.
                broken[0] |= 0x80;
                packet.packet = broken.data();
            }
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) Append(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page)) Append(out, page);
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

}  // namespace tvk::test
