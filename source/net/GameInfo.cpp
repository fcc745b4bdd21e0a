/*
 * Fills a session's game record and turns it into bits and back. `serialize` and `deserialize`
 * each run the base part first and then the same fields in the same order, so a change to one
 * needs the same change in the other.
 */
#include "net/GameInfo.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "net/NetString.h"

GameInfo::GameInfo() = default;

const char* GameInfo::SetMapFile(const char* text)
{
    if (!text) {
        m_map_file[0] = 0;
        return nullptr;
    }
    const size_t length = std::strlen(text);
    // One place is kept for the terminator. A 200-character name keeps 127 characters, yet the
    // result is still `text + 201`, past the whole source string.
    const size_t kept = length < MAP_FILE_SIZE - 1 ? length : MAP_FILE_SIZE - 1;
    std::memcpy(m_map_file, text, kept);
    m_map_file[kept] = 0;
    return text + length + 1;
}

void GameInfo::SetHostName(const wchar16* text)
{
    size_t i = 0;
    // A null `text` ends the loop at once and leaves an empty name.
    for (; text && i < HOST_NAME_UNITS - 1 && text[i]; ++i) m_host_name[i] = text[i];
    m_host_name[i] = 0;
}

void GameInfo::serialize(bdBitBuffer& buffer) const
{
    GameInfoBase::serialize(buffer);
    buffer.writeUChar8(m_game_mode);
    NetWriteString(buffer, m_map_file, int(MAP_FILE_SIZE));
    uint8_t host[HOST_NAME_BYTES];
    for (size_t i = 0; i < HOST_NAME_UNITS; ++i) tvk::StoreLE16(host + 2 * i, m_host_name[i]);
    buffer.writeBlob(host, HOST_NAME_BYTES);
    // The game server's live counts take the place of these once it exists.
    buffer.writeChar8(int8_t(m_free_public_slots));
    buffer.writeChar8(int8_t(m_public_slots));
    buffer.writeInt16(int16_t(m_map_name_index));
}

bool GameInfo::deserialize(bdBitBuffer& buffer)
{
    if (!GameInfoBase::deserialize(buffer)) return false;
    buffer.readUChar8(m_game_mode);
    NetReadString(buffer, m_map_file, MAP_FILE_SIZE);
    uint8_t host[HOST_NAME_BYTES] = {};
    uint32_t size = 0;
    if (buffer.readBlob(host, HOST_NAME_BYTES, size)) {
        // Only units with both bytes present are taken: a blob of 5 bytes fills units 0 and 1 and
        // zeroes the rest.
        for (size_t i = 0; i < HOST_NAME_UNITS; ++i) m_host_name[i] = i * 2 + 1 < size ? tvk::LoadLE16(host + 2 * i) : 0;
        m_host_name[HOST_NAME_UNITS - 1] = 0;
    }
    int8_t free_slots = 0, slots = 0;
    if (buffer.readChar8(free_slots)) m_free_public_slots = uint8_t(free_slots);
    if (buffer.readChar8(slots)) m_public_slots = uint8_t(slots);
    int16_t index = 0;
    // The signed trip keeps the bits: 65535 is sent as -1 and comes back as 65535.
    if (buffer.readInt16(index)) m_map_name_index = uint16_t(index);
    return !buffer.HasReadError();
}
