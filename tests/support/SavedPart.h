// SavedPart.h: one part of a saved game, as a saver writes it into the save-state stream, and
// loading it back the way the world's loader does: through a stream whose string table and flags
// were filled first (from the save's "Strings" and "Flags" chunks), whose object table has room
// for the objects the part stored, and whose readable end is the part's size.
#pragma once

#include <functional>
#include <string>
#include <vector>

class scStream;

namespace tvk::test {

struct SavedPart {
    std::vector<uint8_t> data;         // the part's bytes
    std::vector<std::string> strings;  // the stream's string table, index 1 first
    uint32_t objects = 0;              // entries of the stream's object table
    std::vector<uint8_t> flags;        // the stream's flag bytes
    uint32_t flag_count = 0;
};

// Runs the saver on a fresh stream; `ok` receives its result.
SavedPart SavePart(const std::function<bool(scStream&)>& save, bool* ok = nullptr);

// Runs the loader over `data` with the part's string table; true when it succeeds and consumes
// every byte.
bool LoadPart(const SavedPart& part, const std::vector<uint8_t>& data, const std::function<bool(scStream&)>& load);
inline bool LoadPart(const SavedPart& part, const std::function<bool(scStream&)>& load)
{
    return LoadPart(part, part.data, load);
}

// A part as one byte string, for fuzz seeds: the string count (one byte), each string as its
// length (one byte) and characters, the object count and the flag count (16 bits each), the flag
// bytes, then the data. Decoding answers false when the bytes end before the data.
std::vector<uint8_t> EncodeSavedPart(const SavedPart& part);
bool DecodeSavedPart(const uint8_t* bytes, size_t size, SavedPart& part);

}  // namespace tvk::test
