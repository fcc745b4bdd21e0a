#include "platform/net/Transport.h"

#include "foundation/ByteOrder.h"

namespace tvk::net {

bool EncodeMessage(uint8_t type, const BitBuffer& payload, std::vector<uint8_t>& packet)
{
    const size_t bytes = payload.GetDataSize();
    if (kFrameHeaderBytes + bytes > kMaxMessageBytes) return false;
    packet.resize(kFrameHeaderBytes + bytes);
    packet[0] = type;
    tvk::StoreLE32(packet.data() + 1, uint32_t(payload.GetWriteBits()));
    if (bytes) std::memcpy(packet.data() + kFrameHeaderBytes, payload.GetData(), bytes);
    return true;
}

bool DecodeMessage(const uint8_t* data, size_t size, uint8_t& type, BitBuffer& payload)
{
    if (size < kFrameHeaderBytes || size > kMaxMessageBytes) return false;
    const uint32_t bits = tvk::LoadLE32(data + 1);
    const size_t bytes = size - kFrameHeaderBytes;
    if (bits == 0 || (size_t(bits) + 7) / 8 != bytes) return false;
    type = data[0];
    payload = BitBuffer(data + kFrameHeaderBytes, bytes, bits);
    return true;
}

}  // namespace tvk::net
