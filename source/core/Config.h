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

#include "foundation/Types.h"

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

    // Packs every section into a new blob that replaces the previous one; null when the sections
    // are too large together for a 32-bit size.
    const ConfigPackedData* GetPackedData();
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

// The last committed copy of the player's settings sections, against which the options menus
// compare, cancel and commit.
extern Config g_config;
