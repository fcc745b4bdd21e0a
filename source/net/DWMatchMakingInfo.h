// DWMatchMakingInfo.h: the session record of the online lobby, its search and the search's
// results.
//
// `DWMatchMakingInfo` follows the kit's part with the game type (Int32), the map name index
// (Int32) and the session name (a Blob of 2 * length + 2 bytes: the UTF-16 little-endian units
// and the terminator). A name holds at most 32 characters; a received name blob of more than 66
// bytes fails the read, and a received name is always terminated. `FindSessionsByGameType` is a
// search of the lobby's sessions (record: Int32 game type, Int32 third filter, Int32 second
// filter); its results hold up to 25 records (`FindSessionsByGameTypeResult`), a search by id one
// (`FindSessionByIDResult`). Warnings and errors go to the kit's log channels.
#pragma once

#include "base/Types.h"
#include "net/NetQuantize.h"
#include "platform/net/SessionRecords.h"

class DWMatchMakingInfo : public tvk::net::MatchMakingInfoBase {
public:
    static constexpr int32_t SESSION_NAME_LENGTH = 32;
    static constexpr uint32_t SESSION_NAME_MAX_BYTES = 2 * SESSION_NAME_LENGTH + 2;

    DWMatchMakingInfo() = default;

    // A null text changes nothing; a longer one is cut to 32 characters, with a warning.
    void setSessionName(const wchar16* text);
    // Copies the name into `out` of `size` units, cut (with a warning) when it does not fit.
    void getSessionName(wchar16* out, int32_t size) const;
    void SetGameType(int32_t type) { m_game_type = type; }
    int32_t GetGameType() const { return m_game_type; }
    void SetMapNameIndex(int32_t index) { m_map_name_index = index; }
    int32_t GetMapNameIndex() const { return m_map_name_index; }

    void serialize(bdBitBuffer& buffer) const override;
    bool deserialize(bdBitBuffer& buffer) override;

private:
    wchar16 m_session_name[SESSION_NAME_LENGTH + 2] = {};
    int32_t m_game_type = 0;
    int32_t m_map_name_index = 0;
};

class FindSessionsByGameType : public tvk::net::CustomQueryParams {
public:
    static constexpr uint32_t MAX_RESULTS = 25;

    FindSessionsByGameType(uint32_t num_results, int32_t game_type, int32_t second_filter, int32_t third_filter);
    void serialize(bdBitBuffer& buffer) const override;

    int32_t m_game_type;
    int32_t m_second_filter;
    int32_t m_third_filter;
};

class FindSessionsByGameTypeResult : public tvk::net::QueryResult {
public:
    static constexpr uint32_t MAX_RESULTS = 25;
    bool handleResult(uint32_t count, bdBitBuffer& buffer) override;

    uint32_t m_count = 0;
    DWMatchMakingInfo m_results[MAX_RESULTS];
};

class FindSessionByIDResult : public tvk::net::QueryResult {
public:
    bool handleResult(uint32_t count, bdBitBuffer& buffer) override;

    uint32_t m_count = 0;
    DWMatchMakingInfo m_result;
};
