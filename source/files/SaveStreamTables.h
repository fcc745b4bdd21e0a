// SaveStreamTables.h: the save-state stream's tables as the chunks "Strings" and "Flags".
//
// A save writes its data chunks first and these two last; a load reads these two first, so that
// the data chunks find the tables filled.
//   "Strings": packed word object count, packed word string count n, then strings 1..n each with
//              its terminating zero.
//   "Flags":   packed word flag count f (the flags written), then ceil(f / 8) bytes, flag k being
//              bit k mod 8 of byte k / 8.
// Counts above 65535 cannot be stored: such a save fails.
//
// Loading checks the chunks as outside input: both must be present, the strings' chunk must hold
// exactly n terminated strings and nothing after them, and the flags' chunk exactly ceil(f / 8)
// bytes after its count; otherwise the load fails.
#pragma once

#include <memory>

class SavedGame;
class scStream;

namespace tvk {

inline constexpr const char* kStringsChunk = "Strings";
inline constexpr const char* kFlagsChunk = "Flags";

bool SaveStreamTables(SavedGame& save, const scStream& stream);

// Pre-sizes the object table (empty slots), fills the string table and the flags. The string
// table points into `strings`, which receives the block: keep it as long as the stream is used.
bool LoadStreamTables(SavedGame& save, scStream& stream, std::unique_ptr<char[]>& strings);

}  // namespace tvk
