/*
 * Turns LAN discovery requests and answers into datagrams and back. Both encoders share one header
 * writer, and an answer appends the game's serialized record to it. Decoding goes from cheap to
 * costly: the header check comes first, then title and nonce are matched, and only then is a game
 * object created and its record read.
 */
#include "platform/net/DiscoveryPackets.h"

#include "base/ByteOrder.h"
#include "platform/net/NetKit.h"

namespace tvk::net {

namespace {

void PutHeader(DiscoveryKind kind, uint32_t title_id, uint64_t nonce, std::vector<uint8_t>& datagram)
{
    datagram.assign(kDiscoveryHeaderBytes, 0);
    uint8_t* p = datagram.data();
    tvk::StoreLE32(p, kDiscoveryProtocolId);
    p[4] = uint8_t(kind);
    tvk::StoreLE32(p + 5, title_id);
    tvk::StoreLE32(p + 9, uint32_t(nonce));
    // Low half first, so the two stores form the little-endian 64-bit value that LoadLE64 reads
    // back at offset 9.
    tvk::StoreLE32(p + 13, uint32_t(nonce >> 32));
}

}  // namespace

void EncodeDiscoveryRequest(uint32_t title_id, uint64_t nonce, std::vector<uint8_t>& datagram)
{
    PutHeader(DiscoveryKind::Request, title_id, nonce, datagram);
}

bool EncodeDiscoveryAnswer(uint32_t title_id, uint64_t nonce, const GameInfoBase& game, std::vector<uint8_t>& datagram)
{
    // The record may take 1024 - 17 = 1007 bytes. It is serialized before the header is written,
    // so a failure leaves `datagram` as it was.
    BitBuffer record(true, kMaxDiscoveryDatagram - kDiscoveryHeaderBytes);
    game.serialize(record);
    if (record.HasWriteError()) return false;
    PutHeader(DiscoveryKind::Answer, title_id, nonce, datagram);
    datagram.insert(datagram.end(), record.GetData(), record.GetData() + record.GetDataSize());
    return true;
}

bool DecodeDiscoveryHeader(const uint8_t* data, size_t size, DiscoveryHeader& header)
{
    if (!data || size < kDiscoveryHeaderBytes || size > kMaxDiscoveryDatagram) return false;
    if (tvk::LoadLE32(data) != kDiscoveryProtocolId) return false;
    const uint8_t kind = data[4];
    // A request is exactly 17 bytes and an answer at least 18.
    if (kind == uint8_t(DiscoveryKind::Request)) {
        if (size != kDiscoveryHeaderBytes) return false;
    } else if (kind != uint8_t(DiscoveryKind::Answer) || size == kDiscoveryHeaderBytes) {
        return false;
    }
    header.kind = DiscoveryKind(kind);
    header.title_id = tvk::LoadLE32(data + 5);
    header.nonce = tvk::LoadLE64(data + 9);
    return true;
}

std::shared_ptr<GameInfoBase> DecodeDiscoveryAnswer(const uint8_t* data, size_t size, uint32_t title_id,
                                                    uint64_t nonce)
{
    DiscoveryHeader header;
    if (!DecodeDiscoveryHeader(data, size, header) || header.kind != DiscoveryKind::Answer ||
        header.title_id != title_id || header.nonce != nonce)
        return nullptr;
    std::shared_ptr<GameInfoBase> game = NetFactory<GameInfoBase>::Create();
    if (!game) return nullptr;
    // The subtraction cannot wrap: an answer that passed the header check has at least one record
    // byte.
    BitBuffer record(data + kDiscoveryHeaderBytes, size - kDiscoveryHeaderBytes);
    // The record must be written type-checked, as every host writes it.
    if (!record.IsTypeChecked() || !game->deserialize(record) || record.HasReadError()) return nullptr;
    // The record carries its own title id, apart from the header's, and both must match.
    if (game->title_id != title_id) return nullptr;
    return game;
}

}  // namespace tvk::net
