// Config.h: named byte sections packed into one blob and back.
//
// `Config` is the container of every profile file ("settings.dat", "stats.dat", "game.dat",
// "profiles.dat") and of the committed copy of the player's settings, `g_config`. A section is a
// name and a run of bytes that the store does not interpret. Names compare without regard to case
// and keep the spelling they were created with.
//
// Packed form: the records follow each other with nothing before, between or after them, each
//   name (n >= 1 bytes) and its NUL | data length L (32-bit little-endian) | L data bytes
// in list order. New sections go to the front of the list, so packing writes them newest first,
// and unpacking puts every record it reads at the front: unpacking and packing again reverses the
// records.
//
// A blob is outside input: unpacking never reads past the given size, and a record with an empty
// name, a negative length, or a length or name that runs past the end fails it. The records read
// before the failure stay in the store.
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"

struct ConfigItem {
    std::unique_ptr<char[]> name;
    std::unique_ptr<uint8_t[]> data;
    int32_t length = 0;
    ConfigItem* next = nullptr;  // owned by the Config's list
};

// The packed blob of a Config: owned by it, valid until its next GetPackedData, Initialize or
// destruction.
struct ConfigPackedData {
    uint8_t* data = nullptr;
    int32_t size = 0;
};

class Config {
public:
    Config() = default;
    ~Config() { Initialize(); }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Deletes every section and the packed blob.
    void Initialize();

    // The first section of that name, ignoring case; null when none.
    ConfigItem* FindSection(const char* name) const;
    // Finds or creates (at the front) the section and replaces its data with a copy of the bytes.
    // False, changing nothing, for a null or empty name, a negative length or missing bytes.
    bool SetSectionData(const char* name, const void* data, int32_t length);
    // -1 when the section is missing; 0 when a positive capacity is below its length (nothing
    // copied); otherwise copies the whole section and returns its length. A capacity of 0 or less
    // copies without checking: the caller vouches for the room.
    int32_t GetSectionData(const char* name, void* out, int32_t capacity) const;
    void RemoveSection(const char* name);

    // Takes ownership of a block of `length` bytes as the section's data (no copy); the same
    // answers as SetSectionData.
    bool AdoptSectionData(const char* name, std::unique_ptr<uint8_t[]> data, int32_t length);

    // Packs every section into a new blob that replaces the previous one; null when the sections
    // are too large together for a 32-bit size.
    const ConfigPackedData* GetPackedData();
    // Packs every section into a new block handed to the caller: its size, or -1 (and no block)
    // when the sections are too large together.
    int32_t PackInto(std::unique_ptr<uint8_t[]>& out) const;
    // The same into a vector the caller keeps from one packing to the next (its memory is reused).
    int32_t PackInto(std::vector<uint8_t>& out) const;
    // Empties the store, then reads records until the bytes are used up; true when they fill the
    // size exactly (size 0 is a valid empty blob).
    bool UnpackData(const void* bytes, int32_t size);

    ConfigItem* GetFirstSection() const { return m_first; }
    int32_t GetSectionCount() const;

private:
    ConfigItem* m_first = nullptr;
    ConfigPackedData m_packed;
    std::unique_ptr<uint8_t[]> m_packed_storage;
};

namespace tvk {

// One record of a packed blob, viewed in place.
struct PackedRecord {
    const char* name;  // NUL-terminated inside the blob
    const uint8_t* data;
    int32_t length;
};

// Walks the records of a packed blob in order, calling `visit` for each; false when the blob is
// malformed (after visiting the records before the fault). The one reader of the packed form.
template <class Visit>
bool ForEachPackedRecord(const void* bytes, int32_t size, Visit&& visit);

// The section a Config unpacked from the blob would find by that name (the last record of it,
// since unpacking puts each record in front), viewed in place; false when the blob is malformed
// or has no such section.
bool FindPackedSection(const void* bytes, int32_t size, const char* name, PackedRecord& record);

}  // namespace tvk

// The last committed copy of the player's settings sections, against which the options menus
// compare, cancel and commit.
extern Config g_config;

#include <cstring>

#include "base/ByteOrder.h"

template <class Visit>
bool tvk::ForEachPackedRecord(const void* bytes, int32_t size, Visit&& visit)
{
    if (size < 0 || (size > 0 && !bytes)) return false;
    ByteReader reader(bytes, size_t(size));
    while (reader.remaining() > 0) {
        const uint8_t* name = reader.data() + reader.position();
        const void* nul = std::memchr(name, 0, reader.remaining());
        if (!nul) return false;
        size_t name_length = size_t(static_cast<const uint8_t*>(nul) - name);
        if (name_length == 0) return false;
        int32_t length = 0;
        if (!reader.skip(name_length + 1) || !reader.i32(length) || length < 0) return false;
        const uint8_t* data = reader.view(size_t(length));
        if (!data) return false;
        visit(PackedRecord{reinterpret_cast<const char*>(name), data, length});
    }
    return true;
}
