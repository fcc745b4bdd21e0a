// LZSSClass.h: the LZSS codec of packed archive blocks.
//
// LZSS with a binary search tree over a 4,096-byte window: matches of 3 to 18 bytes are sent as
// two bytes (12-bit window position, 4-bit length - 3), anything shorter as a literal byte; a
// flag byte announces each group of eight items, least significant bit first (1 = literal). The
// window starts with 4,078 bytes of 0x20 and the first write position is 4,078.
//
// The window and the literals hold masked bytes (tvk::archive::kMask): the encoder masks every
// input byte before it enters the window, the decoder unmasks every byte it outputs. So the preset
// 0x20 bytes stand for 0x20 XOR mask in the plain data.
//
// Decoding is bounded: the decoder is given its output capacity and never writes past it.
#pragma once

#include "base/Types.h"

class LZSSClass {
public:
    static constexpr int kWindowSize = 4096;
    static constexpr int kMaxMatch = 18;
    static constexpr int kThreshold = 2;  // matches this long or shorter are sent as literals

    LZSSClass() = default;
    virtual ~LZSSClass() = default;
    LZSSClass(const LZSSClass&) = delete;
    LZSSClass& operator=(const LZSSClass&) = delete;

    // Decodes `inLength` code bytes until the input is exhausted. Returns the bytes written, or
    // 0xFFFFFFFF when the code would produce more than `outCapacity` bytes.
    uint32_t Decode(uint8_t* out, uint32_t outCapacity, const uint8_t* in, uint32_t inLength);
    // Encodes; `out` must hold EncodeBound(inLength) bytes. Returns the code bytes written.
    uint32_t Encode(uint8_t* out, const uint8_t* in, uint32_t inLength);
    // The most code that `inLength` input bytes can give: 9 code bytes for every 8, plus 1.
    static constexpr uint32_t EncodeBound(uint32_t inLength) { return inLength + (inLength + 7) / 8 + 1; }
    // The most output that `inLength` code bytes can give: a flag byte and eight longest matches
    // (17 code bytes) make 144 bytes; in a last, shorter group an odd byte can be one literal.
    static constexpr uint64_t DecodeBound(uint32_t inLength)
    {
        constexpr uint32_t kGroupCode = 1 + 8 * 2;
        const uint32_t rest = inLength % kGroupCode;
        const uint64_t last = rest > 1 ? uint64_t((rest - 1) / 2) * kMaxMatch + (rest - 1) % 2 : 0;
        return uint64_t(inLength / kGroupCode) * 8 * kMaxMatch + last;
    }
    // Encodes a whole file from one FileIO handle to another, masked like Encode, as one stream.
    // Returns the code size (0 for an empty input or a failed write).
    uint32_t EncodeFile(void* outHandle, void* inHandle);

private:
    template <class Source, class Sink>
    uint32_t EncodeStream(Source& source, Sink& sink);
    void pInitTree();
    void pInsertNode(int r);
    void pDeleteNode(int p);
    uint32_t pFillInBuffer(void* handle, uint8_t* buffer);
    bool pWriteBuffer(void* handle, const uint8_t* buffer, uint32_t length);

    static constexpr int kNil = kWindowSize;  // the null node of the trees

    uint8_t m_window[kWindowSize + kMaxMatch - 1];
    int32_t m_lson[kWindowSize + 1];
    int32_t m_rson[kWindowSize + 257];  // 4,097 to 4,352 are the roots for the first byte values
    int32_t m_dad[kWindowSize + 1];
    int m_match_position = 0;
    int m_match_length = 0;
};
