#include "files/CaptureBlock.h"

#include <lzo/lzo1x.h>

#include <cstddef>
#include <cstring>

#include "base/ByteOrder.h"

static_assert(offsetof(WRITE_BUFFER, encoded) == offsetof(WRITE_BUFFER, header) + tvk::kCaptureHeaderSize,
              "header and payload must be contiguous");
// LZO1X-1's worst case for one block (input + input / 16 + 64 + 3) must fit the encoded area.
static_assert(tvk::kCaptureBlockSize + tvk::kCaptureBlockSize / 16 + 64 + 3 <= tvk::kCaptureEncodedCapacity);

namespace tvk {
namespace {

// lzo_init checks that the library matches the header it was compiled against; it must run
// once before the first call into the library.
bool LzoReady()
{
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

void Store(WRITE_BUFFER& buffer)
{
    std::memcpy(buffer.encoded, buffer.raw, buffer.raw_length);
    buffer.encoded_length = buffer.raw_length;
    StoreLE32(buffer.header, buffer.raw_length | kCaptureStoredFlag);
}

}  // namespace

uint32_t CaptureWorkMemorySize() { return LZO1X_1_MEM_COMPRESS; }

void EncodeCaptureBlock(WRITE_BUFFER& buffer, bool compress, void* work_memory)
{
    if (!compress || !work_memory || !LzoReady()) return Store(buffer);
    lzo_uint encoded = kCaptureEncodedCapacity;
    int result = lzo1x_1_compress(buffer.raw, buffer.raw_length, buffer.encoded, &encoded, work_memory);
    if (result != LZO_E_OK || encoded > kCaptureBlockSize) return Store(buffer);
    buffer.encoded_length = uint32_t(encoded);
    StoreLE32(buffer.header, buffer.encoded_length);
}

bool DecodeCaptureBlock(uint32_t header, const uint8_t* payload, uint8_t* out, uint32_t* decoded_length)
{
    *decoded_length = 0;
    if (!CaptureLengthValid(header)) return false;
    uint32_t length = CapturePayloadLength(header);
    if (header & kCaptureStoredFlag) {
        std::memcpy(out, payload, length);
        *decoded_length = length;
        return true;
    }
    if (!LzoReady()) return false;
    lzo_uint produced = kCaptureBlockSize;
    // The safe decompressor checks every input and output bound; anything but an exact decode
    // (input left over, output overrun, a match reaching before the start) is a damaged block.
    if (lzo1x_decompress_safe(payload, length, out, &produced, nullptr) != LZO_E_OK || produced == 0) return false;
    *decoded_length = uint32_t(produced);
    return true;
}

}  // namespace tvk
