// SessionRecords.h: the kit's base parts of the session records and of the lobby's queries.
//
// A game's session record (`GameInfoBase`) and matchmaking record (`MatchMakingInfoBase`) start
// with the kit's part, which the kit writes and reads before the game's own fields: for a game,
// the protocol version, the title id, the session's security id and key and the host's address;
// for a matchmaking record, the host's address, the session id and key, the title id and the
// player count and limit. Queries (`CustomQueryParams`) and their results (`QueryResult`) have
// no fields of the kit's. Every field is a typed value of the bit buffer.
#pragma once

#include <cstdint>

#include "platform/net/BitBuffer.h"
#include "platform/net/NetAddress.h"
#include "platform/net/NetKit.h"

namespace tvk::net {

constexpr uint16_t kSessionRecordVersion = 1;

class GameInfoBase {
public:
    virtual ~GameInfoBase() = default;
    virtual void serialize(BitBuffer& buffer) const;
    virtual bool deserialize(BitBuffer& buffer);

    uint16_t protocol_version = kSessionRecordVersion;
    uint32_t title_id = 0;
    SecurityId security_id;
    SecurityKey security_key;
    NetAddress host_address;
};

class MatchMakingInfoBase {
public:
    virtual ~MatchMakingInfoBase() = default;
    virtual void serialize(BitBuffer& buffer) const;
    virtual bool deserialize(BitBuffer& buffer);

    NetAddress host_address;
    SecurityId session_id;
    SecurityKey session_key;
    uint32_t title_id = 0;
    int32_t player_count = 0;
    int32_t player_limit = 0;
};

class CustomQueryParams {
public:
    CustomQueryParams(uint32_t query_id, uint32_t max_results) : m_query_id(query_id), m_max_results(max_results) {}
    virtual ~CustomQueryParams() = default;
    virtual void serialize(BitBuffer& buffer) const;
    virtual bool deserialize(BitBuffer&) { return false; }
    uint32_t GetMaxResults() const { return m_max_results; }

private:
    uint32_t m_query_id;
    uint32_t m_max_results;
};

class QueryResult {
public:
    virtual ~QueryResult() = default;
    virtual bool handleResult(uint32_t count, BitBuffer& buffer) = 0;
};

}  // namespace tvk::net
