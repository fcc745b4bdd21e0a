// GameInfo.h: a multiplayer session's game record, exchanged by LAN discovery and on joining.
//
// After the kit's part (`tvk::net::GameInfoBase`: protocol version, title id, security id and key,
// host address and port) the record holds, in order: the game mode (UChar8), the map file name
// (String of at most 128), the host name (a Blob of all 128 bytes of the 64-unit field, UTF-16
// little-endian, whatever the name's length), the free public slots and the public slots (Char8
// each) and the map name index (Int16). The two slot bytes come from the game server's live
// counts once the server exists; until then the record sends the fields.
//
// Reading is outside input: a host-name blob longer than 128 bytes fails the read, and the host
// and map names are always terminated, whatever the peer sent.
#pragma once

#include "base/Types.h"
#include "net/NetQuantize.h"
#include "platform/net/SessionRecords.h"

class GameInfo : public tvk::net::GameInfoBase {
public:
    static constexpr size_t MAP_FILE_SIZE = 128;
    static constexpr size_t HOST_NAME_UNITS = 64;
    static constexpr uint32_t HOST_NAME_BYTES = HOST_NAME_UNITS * 2;

    GameInfo();

    // Copies at most 127 characters; answers the position just after the text's terminator in the
    // source.
    const char* SetMapFile(const char* text);
    const char* GetMapFile() const { return m_map_file; }
    // Copies at most 63 characters.
    void SetHostName(const wchar16* text);
    const wchar16* GetHostName() const { return m_host_name; }

    void serialize(bdBitBuffer& buffer) const override;
    bool deserialize(bdBitBuffer& buffer) override;

    uint8_t m_game_mode = 0;
    uint8_t m_free_public_slots = 0;
    uint8_t m_public_slots = 0;
    uint16_t m_map_name_index = 0;

private:
    char m_map_file[MAP_FILE_SIZE] = {};
    wchar16 m_host_name[HOST_NAME_UNITS] = {};
};
