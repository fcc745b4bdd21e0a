// CaptureBlock.h: the block format of stream-capture files (".qds").
//
// A capture file is a run of blocks followed by padding. A block is a 4-byte little-endian header
// and a payload: bits 0-30 of the header give the payload length L, bit 31 set means the payload
// is the block's raw bytes (stored), clear means it is their LZO1X-1 compressed form. Every block
// carries kCaptureBlockSize raw bytes except the last, which carries 1 to kCaptureBlockSize; L
// never exceeds kCaptureBlockSize, because a block whose compressed form would be longer is
// stored. After the last block come 1 to 2048 bytes of 0xFF, so that the file size is a multiple
// of 2048 (a file whose blocks end on a multiple of 2048 gets a whole 2048 bytes).
//
// The decoder trusts nothing: a header whose length exceeds the bound, an empty payload, or a
// compressed payload that does not decode, exactly and within the bound, into raw bytes is
// refused. Encoding and decoding are pure functions of their arguments and may run on any thread.
#pragma once

#include "base/Types.h"

namespace tvk {

// Raw bytes of a full block; a full stored block with its header takes exactly 32,768 bytes.
inline constexpr uint32_t kCaptureBlockSize = 32764;
inline constexpr uint32_t kCaptureHeaderSize = 4;
inline constexpr uint32_t kCaptureStoredFlag = 0x80000000u;
inline constexpr uint32_t kCaptureLengthMask = 0x7FFFFFFFu;
// Room for an encoded block: LZO1X-1 never grows 32,764 bytes beyond this.
inline constexpr uint32_t kCaptureEncodedCapacity = 65524;
// The file size is a multiple of this; the reader seeks to multiples of it.
inline constexpr uint32_t kCapturePadAlignment = 2048;
inline constexpr uint8_t kCapturePadByte = 0xFF;

}  // namespace tvk

// The capture writer's buffer: raw bytes gathered for the block being filled, then the block as
// it leaves for the file. The header sits directly before the encoded area so that header and
// payload go out in one write.
struct WRITE_BUFFER {
    uint8_t raw[tvk::kCaptureBlockSize];
    uint8_t header[tvk::kCaptureHeaderSize];
    uint8_t encoded[tvk::kCaptureEncodedCapacity];
    uint32_t raw_length = 0;      // bytes in `raw`
    uint32_t encoded_length = 0;  // payload bytes in `encoded`
    uint32_t total_written = 0;   // bytes written to the capture file so far

    // The block as it is written: header and payload.
    const uint8_t* Block() const { return header; }
    uint32_t BlockSize() const { return tvk::kCaptureHeaderSize + encoded_length; }
};

namespace tvk {

// Bytes of work memory the compressor needs (LZO1X-1's own figure for this platform).
uint32_t CaptureWorkMemorySize();

// Encodes the raw area of `buffer` (which must not be empty) into its header and encoded area:
// compressed when `compress` is set and the compressed form fits kCaptureBlockSize, else stored.
// `work_memory` holds CaptureWorkMemorySize() bytes. The raw area is left as it was.
void EncodeCaptureBlock(WRITE_BUFFER& buffer, bool compress, void* work_memory);

// The payload length a header announces (it may exceed the bound; DecodeCaptureBlock refuses it).
inline uint32_t CapturePayloadLength(uint32_t header) { return header & kCaptureLengthMask; }
inline bool CaptureLengthValid(uint32_t header)
{
    uint32_t length = CapturePayloadLength(header);
    return length != 0 && length <= kCaptureBlockSize;
}

// Decodes one block's payload (CapturePayloadLength(header) bytes) into `out`, which holds
// kCaptureBlockSize bytes; stores the number of raw bytes. False for a malformed block.
bool DecodeCaptureBlock(uint32_t header, const uint8_t* payload, uint8_t* out, uint32_t* decoded_length);

// Where the next recorded byte will be found, as a stream index stores it: with compression, the
// block that is being filled (its header will be at `blockStart`, the byte at `blockOffset` of its
// raw data); without, the byte offset that the writer's counters give, with `blockOffset` 0.
struct CapturePosition {
    uint32_t blockStart = 0;
    uint32_t blockOffset = 0;
};

inline CapturePosition NextCapturePosition(const WRITE_BUFFER& buffer, bool compress)
{
    if (compress) return {buffer.total_written, buffer.raw_length};
    return {buffer.total_written + buffer.raw_length, 0};
}

// The padding that follows the last block once `total_written` bytes of blocks are in the file.
inline uint32_t CapturePaddingSize(uint32_t total_written)
{
    return kCapturePadAlignment - total_written % kCapturePadAlignment;
}

}  // namespace tvk
