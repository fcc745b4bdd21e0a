/*
 * Moves lobby session records between the game and the kit's bit buffers. A search writes its
 * filters after the base query's part, and the result classes read the returned records through
 * DWMatchMakingInfo::deserialize. Reading and writing must keep the same field order, base part
 * first. The stored name must stay terminated, because its length is found by scanning for the
 * zero.
 */
#include "net/DWMatchMakingInfo.h"

#include "base/ByteOrder.h"
#include "platform/net/NetLog.h"

namespace {

constexpr const char* kInfoCategory = "MM Info";
constexpr const char* kQueryCategory = "MM Queries";
// The query id of a search by game type.
constexpr uint32_t kFindByGameTypeQuery = 1;

}  // namespace

void DWMatchMakingInfo::setSessionName(const wchar16* text)
{
    if (!text) return;
    int32_t i = 0;
    for (; i < SESSION_NAME_LENGTH && text[i]; ++i) m_session_name[i] = text[i];
    m_session_name[i] = 0;
    // Exactly 32 characters pass silently; a 33rd one triggers the warning.
    if (text[i] && i == SESSION_NAME_LENGTH) TVK_NET_WARN(kInfoCategory, "Session name truncated.");
}

void DWMatchMakingInfo::getSessionName(wchar16* out, int32_t size) const
{
    if (!out || size <= 0) return;
    int32_t length = 0;
    while (m_session_name[length]) ++length;
    // Leaves one unit for the terminator: a name of 10 units into a size of 8 keeps 7.
    const int32_t kept = length < size ? length : size - 1;
    for (int32_t i = 0; i < kept; ++i) out[i] = m_session_name[i];
    out[kept] = 0;
    if (kept < length) TVK_NET_WARN(kInfoCategory, "Session name truncated");
}

void DWMatchMakingInfo::serialize(bdBitBuffer& buffer) const
{
    MatchMakingInfoBase::serialize(buffer);
    buffer.writeInt32(m_game_type);
    buffer.writeInt32(m_map_name_index);
    uint32_t length = 0;
    while (m_session_name[length]) ++length;
    uint8_t bytes[SESSION_NAME_MAX_BYTES];
    // The loop includes the terminator, so "Host" takes 10 bytes and a full name exactly fills the
    // 66.
    for (uint32_t i = 0; i <= length; ++i) tvk::StoreLE16(bytes + 2 * i, m_session_name[i]);
    buffer.writeBlob(bytes, 2 * length + 2);
}

bool DWMatchMakingInfo::deserialize(bdBitBuffer& buffer)
{
    if (!MatchMakingInfoBase::deserialize(buffer)) return false;
    if (!buffer.readInt32(m_game_type) || !buffer.readInt32(m_map_name_index)) return false;
    uint8_t bytes[SESSION_NAME_MAX_BYTES] = {};
    uint32_t size = 0;
    // On failure here the old name survives, but the game type and map index have already been
    // replaced.
    if (!buffer.readBlob(bytes, SESSION_NAME_MAX_BYTES, size)) return false;
    // A unit counts only if both its bytes arrived: 5 bytes give two units, and the rest become
    // zero.
    for (uint32_t i = 0; i < SESSION_NAME_LENGTH + 2; ++i)
        m_session_name[i] = 2 * i + 1 < size ? tvk::LoadLE16(bytes + 2 * i) : 0;
    // Needed when all 33 received units are non-zero.
    m_session_name[SESSION_NAME_LENGTH] = 0;
    return true;
}

FindSessionsByGameType::FindSessionsByGameType(uint32_t num_results, int32_t game_type, int32_t second_filter,
                                               int32_t third_filter)
    : CustomQueryParams(kFindByGameTypeQuery, num_results),
      m_game_type(game_type),
      m_second_filter(second_filter),
      m_third_filter(third_filter)
{
    if (num_results > MAX_RESULTS)
        TVK_NET_WARN(kQueryCategory, "Results class can only store %u results, %u requested.", MAX_RESULTS, num_results);
}

void FindSessionsByGameType::serialize(bdBitBuffer& buffer) const
{
    CustomQueryParams::serialize(buffer);
    buffer.writeInt32(m_game_type);
    // The third filter goes before the second, unlike the constructor's parameter order.
    buffer.writeInt32(m_third_filter);
    buffer.writeInt32(m_second_filter);
}

bool FindSessionsByGameTypeResult::handleResult(uint32_t count, bdBitBuffer& buffer)
{
    m_count = 0;
    uint32_t wanted = count;
    if (wanted > MAX_RESULTS) {
        TVK_NET_WARN(kQueryCategory, "Received %u results but can only store %u.", count, MAX_RESULTS);
        // Records beyond the limit are left unread in the buffer.
        wanted = MAX_RESULTS;
    }
    bool ok = true;
    for (uint32_t i = 0; i < wanted; ++i) {
        ok = m_results[i].deserialize(buffer);
        if (!ok) break;
        // Counts only complete records: if the third of three fails, the count is 2 and the call
        // returns false.
        ++m_count;
    }
    return ok;
}

bool FindSessionByIDResult::handleResult(uint32_t count, bdBitBuffer& buffer)
{
    m_count = 0;
    // Only logged; the first record is still read.
    if (count > 1) TVK_NET_ERROR(kQueryCategory, "Only expecting 1 or 0 results.");
    if (count == 0) return true;
    const bool ok = m_result.deserialize(buffer);
    if (ok) m_count = 1;
    return ok;
}
