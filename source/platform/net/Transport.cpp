/*
 * Turns a message into packet bytes and back, checking the length claim before a payload is built.
 */
#include "platform/net/Transport.h"

#include "base/ByteOrder.h"

namespace tvk::net {

void EncodeMessageInto(uint8_t type, const BitBuffer& payload, uint8_t* out)
{
    out[0] = type;
    tvk::StoreLE32(out + 1, uint32_t(payload.GetWriteBits()));
    if (payload.GetDataSize()) std::memcpy(out + kFrameHeaderBytes, payload.GetData(), payload.GetDataSize());
}

bool EncodeMessage(uint8_t type, const BitBuffer& payload, std::vector<uint8_t>& packet)
{
    const size_t size = EncodedMessageSize(payload);
    if (size > kMaxMessageBytes) return false;
    packet.resize(size);
    EncodeMessageInto(type, payload, packet.data());
    return true;
}

bool DecodeMessage(const uint8_t* data, size_t size, uint8_t& type, BitBuffer& payload)
{
    if (size < kFrameHeaderBytes || size > kMaxMessageBytes) return false;
    const uint32_t bits = tvk::LoadLE32(data + 1);
    const size_t bytes = size - kFrameHeaderBytes;
    // The bit count must round up to exactly the bytes present: 11 bits need (11 + 7) / 8 = 2, so
    // that packet is 7 bytes long.
    if (bits == 0 || (size_t(bits) + 7) / 8 != bytes) return false;
    // Set only after the checks, so a refused packet leaves both outputs alone.
    type = data[0];
    payload = BitBuffer(data + kFrameHeaderBytes, bytes, bits);
    return true;
}

}  // namespace tvk::net
