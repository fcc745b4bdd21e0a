/*
 * Writes and reads the kit's part of each record as a fixed sequence of values. Reading has to
 * follow the order of writing exactly, so a change to a serialize needs the same change in its
 * deserialize. The helpers at the top keep the layout of ids, keys and addresses the same in both
 * kinds of record.
 */
#include "platform/net/SessionRecords.h"

namespace tvk::net {

namespace {

void WriteIdAndKey(BitBuffer& buffer, const SecurityId& id, const SecurityKey& key)
{
    buffer.writeBlob(id.bytes, sizeof id.bytes);
    buffer.writeBlob(key.bytes, sizeof key.bytes);
}

bool ReadIdAndKey(BitBuffer& buffer, SecurityId& id, SecurityKey& key)
{
    uint32_t size = 0;
    // Both blobs must have exactly the expected length, 8 bytes for the id and 16 for the key.
    return buffer.readBlob(id.bytes, sizeof id.bytes, size) && size == sizeof id.bytes &&
           buffer.readBlob(key.bytes, sizeof key.bytes, size) && size == sizeof key.bytes;
}

void WriteAddress(BitBuffer& buffer, const NetAddress& address)
{
    buffer.writeUInt32(address.ip);
    buffer.writeUInt16(address.port);
}

bool ReadAddress(BitBuffer& buffer, NetAddress& address)
{
    return buffer.readUInt32(address.ip) && buffer.readUInt16(address.port);
}

}  // namespace

void GameInfoBase::serialize(BitBuffer& buffer) const
{
    buffer.writeUInt16(protocol_version);
    buffer.writeUInt32(title_id);
    WriteIdAndKey(buffer, security_id, security_key);
    WriteAddress(buffer, host_address);
}

bool GameInfoBase::deserialize(BitBuffer& buffer)
{
    // The version is checked before the rest is read, so another layout is not taken for this one.
    // Reading stops at the first failure, and fields read before it keep their new values.
    return buffer.readUInt16(protocol_version) && protocol_version == kSessionRecordVersion &&
           buffer.readUInt32(title_id) && ReadIdAndKey(buffer, security_id, security_key) &&
           ReadAddress(buffer, host_address);
}

void MatchMakingInfoBase::serialize(BitBuffer& buffer) const
{
    WriteAddress(buffer, host_address);
    WriteIdAndKey(buffer, session_id, session_key);
    buffer.writeUInt32(title_id);
    buffer.writeInt32(player_count);
    buffer.writeInt32(player_limit);
}

bool MatchMakingInfoBase::deserialize(BitBuffer& buffer)
{
    return ReadAddress(buffer, host_address) && ReadIdAndKey(buffer, session_id, session_key) &&
           buffer.readUInt32(title_id) && buffer.readInt32(player_count) && buffer.readInt32(player_limit);
}

void CustomQueryParams::serialize(BitBuffer& buffer) const
{
    buffer.writeUInt32(m_query_id);
    buffer.writeUInt32(m_max_results);
}

}  // namespace tvk::net
