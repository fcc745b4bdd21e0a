/*
 * Splits an Ogg file in memory into packets with libogg, decodes its first Theora stream with
 * libtheora and converts the pictures to packed RGB. NextPacket is the single source of packets
 * for both Open and NextFrame. Open has to read one packet past the headers to know they have
 * ended, so it keeps that packet for the first NextFrame. Codec owns the library state; a failed
 * Open drops it, and NextFrame then answers false.
 */
#include "core/pc/TheoraStream.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>

namespace tvk {

namespace {

// Bytes handed to the Ogg reader at a time.
constexpr size_t kFeedSize = 4096;

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

struct TheoraStream::Codec {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool stream_open = false;
    int serial = 0;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    // The first data packet, read while the headers were looked for.
    std::vector<uint8_t> pending;
    ogg_packet pending_packet{};
    bool has_pending = false;

    Codec()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Codec()
    {
        if (decoder) th_decode_free(decoder);
        if (setup) th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (stream_open) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
};

TheoraStream::TheoraStream() = default;
TheoraStream::~TheoraStream() = default;

void TheoraStream::Reset()
{
    m_codec.reset();
    m_fed = 0;
    m_width = m_height = 0;
    m_fps = 0.0;
    m_frame_count = 0;
    m_frame = -1;
    m_failed = false;
    m_pixels.clear();
}

// The packet's bytes belong to libogg and can be relied on only until the next call, so a caller
// has to use or copy them first.
bool TheoraStream::NextPacket(void* out)
{
    ogg_packet* packet = static_cast<ogg_packet*>(out);
    Codec& c = *m_codec;
    for (;;) {
        if (c.stream_open) {
            const int got = ogg_stream_packetout(&c.stream, packet);
            if (got == 1) return true;
            if (got < 0) continue;  // a gap in the data: the next packet follows
        }
        ogg_page page;
        while (ogg_sync_pageout(&c.sync, &page) != 1) {
            if (m_fed >= m_bytes.size()) return false;
            // A 10000-byte file goes in as 4096, 4096 and 1808 bytes.
            const size_t size = std::min(kFeedSize, m_bytes.size() - m_fed);
            char* buffer = ogg_sync_buffer(&c.sync, long(size));
            if (!buffer) return false;
            std::memcpy(buffer, m_bytes.data() + m_fed, size);
            ogg_sync_wrote(&c.sync, long(size));
            m_fed += size;
        }
        if (!c.stream_open) {
            // Looking for the Theora stream among the streams that begin here.
            if (!ogg_page_bos(&page)) continue;
            // The page is tried on a scratch stream with scratch headers, so a sound track that
            // begins first leaves the codec's own state untouched.
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page));
            ogg_packet first;
            th_info info;
            th_comment comment;
            th_info_init(&info);
            th_comment_init(&comment);
            th_setup_info* setup = nullptr;
            const bool theora = ogg_stream_pagein(&candidate, &page) == 0 &&
                                ogg_stream_packetout(&candidate, &first) == 1 &&
                                th_decode_headerin(&info, &comment, &setup, &first) > 0;
            th_comment_clear(&comment);
            th_info_clear(&info);
            if (setup) th_setup_free(setup);
            if (!theora) {
                ogg_stream_clear(&candidate);
                continue;
            }
            // Read the stream again from this page: its first packet is the first header.
            ogg_stream_clear(&candidate);
            c.serial = ogg_page_serialno(&page);
            ogg_stream_init(&c.stream, c.serial);
            c.stream_open = true;
        }
        // Pages of other streams are dropped. A page may not complete a packet, so the loop asks
        // again and reads on if needed.
        if (ogg_page_serialno(&page) == c.serial) ogg_stream_pagein(&c.stream, &page);
    }
}

bool TheoraStream::Open(std::vector<uint8_t> bytes)
{
    Reset();
    m_bytes = std::move(bytes);
    m_codec = std::make_unique<Codec>();
    Codec& c = *m_codec;
    ogg_packet packet;
    int headers = 0;
    while (NextPacket(&packet)) {
        // Positive for a header, 0 for the first data packet, negative for an error; stopping
        // before the third header is caught by the count below.
        const int result = th_decode_headerin(&c.info, &c.comment, &c.setup, &packet);
        if (result < 0) break;
        if (result > 0) {
            ++headers;
            continue;
        }
        // The first data packet: kept for the first frame.
        c.pending.assign(packet.packet, packet.packet + std::max(packet.bytes, 0L));
        c.pending_packet = packet;
        // Points at our own copy, since libogg's memory is reused when more pages are read.
        c.pending_packet.packet = c.pending.data();
        c.has_pending = true;
        break;
    }
    const th_info& info = c.info;
    // The sums are taken in 64 bits: pic_x 4294967295 plus a width of 16 would wrap to 15 in 32
    // bits and pass. ConvertFrame relies on the picture lying inside the frame.
    const bool sized = info.frame_width > 0 && info.frame_height > 0 && info.frame_width <= kMaxSide &&
                       info.frame_height <= kMaxSide && info.pic_width > 0 && info.pic_height > 0 &&
                       uint64_t(info.pic_x) + info.pic_width <= info.frame_width &&
                       uint64_t(info.pic_y) + info.pic_height <= info.frame_height;
    if (headers < 3 || !c.setup || !sized || info.fps_numerator == 0 || info.fps_denominator == 0) {
        Reset();
        return false;
    }
    c.decoder = th_decode_alloc(&c.info, c.setup);
    if (!c.decoder) {
        Reset();
        return false;
    }
    // The visible picture, not the coded frame, whose sides are multiples of 16: a 1920x1080 video
    // is coded as 1920x1088.
    m_width = info.pic_width;
    m_height = info.pic_height;
    m_fps = double(info.fps_numerator) / double(info.fps_denominator);

    // The frame count, from the last granule position of the stream's pages.
    ogg_sync_state scan;
    ogg_sync_init(&scan);
    char* buffer = ogg_sync_buffer(&scan, long(m_bytes.size()));
    ogg_int64_t last = -1;
    if (buffer) {
        std::memcpy(buffer, m_bytes.data(), m_bytes.size());
        ogg_sync_wrote(&scan, long(m_bytes.size()));
        ogg_page page;
        // An answer of -1 means bytes were skipped to find a page, so only 0 ends the scan. A
        // negative granule position means no packet ends on that page.
        for (int got; (got = ogg_sync_pageout(&scan, &page)) != 0;)
            if (got == 1 && ogg_page_serialno(&page) == c.serial && ogg_page_granulepos(&page) >= 0)
                last = std::max(last, ogg_page_granulepos(&page));
    }
    ogg_sync_clear(&scan);
    // Frame indexes start at 0, so a last index of 299 means 300 frames.
    const ogg_int64_t frames = last >= 0 ? th_granule_frame(c.decoder, last) + 1 : 0;
    m_frame_count = int32_t(std::clamp<ogg_int64_t>(frames, 0, INT32_MAX));
    return true;
}

bool TheoraStream::Rewind()
{
    std::vector<uint8_t> bytes = std::move(m_bytes);
    return Open(std::move(bytes));
}

bool TheoraStream::NextFrame()
{
    if (!m_codec || !m_codec->decoder || m_failed) return false;
    Codec& c = *m_codec;
    ogg_packet packet;
    if (c.has_pending) {
        packet = c.pending_packet;
        c.has_pending = false;
    } else if (!NextPacket(&packet)) {
        return false;
    }
    ogg_int64_t granule = 0;
    const int result = th_decode_packetin(c.decoder, &packet, &granule);
    // TH_DUPFRAME repeats the previous picture: it counts as a frame, but the pixels are left
    // alone unless none were made yet.
    if (result != 0 && result != TH_DUPFRAME) {
        m_failed = true;
        return false;
    }
    ++m_frame;
    if (result == 0 || m_pixels.empty()) ConvertFrame();
    return true;
}

void TheoraStream::ConvertFrame()
{
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(m_codec->decoder, planes) != 0) return;
    const th_info& info = m_codec->info;
    m_pixels.resize(size_t(m_width) * m_height * 3);
    // Chroma planes may be half size in either direction; with a shift of 1, frame column 5 reads
    // chroma column 2.
    const int xshift = planes[1].width < planes[0].width ? 1 : 0;
    const int yshift = planes[1].height < planes[0].height ? 1 : 0;
    for (uint32_t y = 0; y < m_height; ++y) {
        const uint32_t fy = info.pic_y + y;
        // The stride is signed, and without ptrdiff_t the unsigned row would turn a negative one
        // into a huge offset.
        const uint8_t* luma = planes[0].data + ptrdiff_t(fy) * planes[0].stride;
        const uint8_t* cb = planes[1].data + ptrdiff_t(fy >> yshift) * planes[1].stride;
        const uint8_t* cr = planes[2].data + ptrdiff_t(fy >> yshift) * planes[2].stride;
        uint8_t* out = &m_pixels[size_t(y) * m_width * 3];
        for (uint32_t x = 0; x < m_width; ++x, out += 3) {
            const uint32_t fx = info.pic_x + x;
            // Fixed point in steps of 1/256, with luma 16 as black: luma 235 with neutral chroma
            // 128 gives 298 * 219 = 65262, and (65262 + 128) >> 8 = 255.
            const int Y = 298 * (int(luma[fx]) - 16);
            const int U = int(cb[fx >> xshift]) - 128, V = int(cr[fx >> xshift]) - 128;
            // Adding 128 rounds to nearest. Some colours leave the byte range: luma 81, cb 90, cr
            // 240 give a blue of -1, which Clamp makes 0.
            out[0] = Clamp((Y + 409 * V + 128) >> 8);
            out[1] = Clamp((Y - 100 * U - 208 * V + 128) >> 8);
            out[2] = Clamp((Y + 516 * U + 128) >> 8);
        }
    }
}

}  // namespace tvk
