// DiscoveryPackets.h: the datagrams of LAN discovery, a search's request and a host's answer.
//
// Both start with the same 17-byte header, little-endian, field by field:
//   protocol id  uint32  kDiscoveryProtocolId ("TVKD" as bytes)
//   kind         uint8   1 request, 2 answer
//   title id     uint32  the game's online title id
//   nonce        uint64  chosen by the searching client for one search; an answer repeats it
// A request is the header alone. An answer follows it with the game's session record
// (`GameInfoBase::serialize` and the game's fields) in a type-checked bit buffer that fills the
// rest of the datagram; a whole answer is at most kMaxDiscoveryDatagram bytes.
//
// Datagrams come from anyone on the network: decoding checks the size, the protocol id, the kind,
// the title id and (for answers) the search's nonce before a record is read, and a record that
// does not read whole is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/SessionRecords.h"

namespace tvk::net {

constexpr uint32_t kDiscoveryProtocolId = 0x444B5654u;
constexpr size_t kDiscoveryHeaderBytes = 17;
constexpr size_t kMaxDiscoveryDatagram = 1024;

enum class DiscoveryKind : uint8_t { Request = 1, Answer = 2 };

struct DiscoveryHeader {
    DiscoveryKind kind = DiscoveryKind::Request;
    uint32_t title_id = 0;
    uint64_t nonce = 0;
};

void EncodeDiscoveryRequest(uint32_t title_id, uint64_t nonce, std::vector<uint8_t>& datagram);
// False when the game's record does not fit one datagram.
bool EncodeDiscoveryAnswer(uint32_t title_id, uint64_t nonce, const GameInfoBase& game, std::vector<uint8_t>& datagram);

// The header of a datagram of our protocol and of a known kind; false for anything else. A
// request must be the header alone.
bool DecodeDiscoveryHeader(const uint8_t* data, size_t size, DiscoveryHeader& header);
// The game of an answer to the search (`title_id`, `nonce`), made by the kit's factory of session
// records; null when the datagram is not such an answer, its record does not read whole, its
// record names another title, or no factory is registered.
std::shared_ptr<GameInfoBase> DecodeDiscoveryAnswer(const uint8_t* data, size_t size, uint32_t title_id,
                                                    uint64_t nonce);

}  // namespace tvk::net
