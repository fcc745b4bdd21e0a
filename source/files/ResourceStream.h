// ResourceStream.h: `Stream`, the in-memory index of one stream-capture file.
//
// A resource stream lets a group of resources be read from one capture file instead of from many
// files. Its index holds packages (one per load group or level part), and each package holds one
// record per resource: where in the capture the resource's reading begins (the header offset of
// the block and the offset inside its decoded bytes) and its position number, which orders the
// resources in capture order. Records are filed by the CRC-32 of their normalized name.
//
// The index file is XML: a root `stream` with `package` children (attribute `id`) holding empty
// `resource` elements with the attributes id, name, nameCrc, blockStart, blockOffset and size, in
// that order. `save` writes it in one fixed layout; `load` reads it back (see ResourceStream.cpp
// for what it accepts). Numbers are unsigned 32-bit decimal and read back with wrap-around, so
// every value written reads back unchanged.
//
// Names looked up or added are normalized into a 260-byte buffer first: a name of 260 characters
// or more is never found and never added. Streams are made by StreamManager::createNew only. Not
// thread-safe: the index is read and changed by one thread at a time.
#pragma once

#include <memory>

#include "files/BlockPool.h"
#include "foundation/Map.h"
#include "base/Types.h"

class StreamManager;

class Stream {
public:
    // One resource of the stream.
    struct ResourceInfo {
        uint32_t id = 0;  // position number in the stream (capture order), from 1
        std::unique_ptr<char[]> name;  // normalized; null for a record never used
        uint32_t nameCrc = 0;
        uint32_t blockStart = 0;   // file offset of the header of the block where the reading begins
        uint32_t blockOffset = 0;  // offset within that block's decoded bytes
        uint32_t size = 0;         // bytes, 0 when the capture does not record it
    };

    static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
    static constexpr size_t kNameBufferSize = 260;

    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    uint32_t getStreamId() const { return m_id; }
    const char* getStreamName() const { return m_name.get(); }
    const char* getStreamPath() const { return m_path.get(); }
    // The stream has at least one package.
    bool isValid() const { return !m_packages.IsEmpty(); }

    // Reads the index file named by the index path and adds its packages and records; the last
    // package of the file becomes the active one. False when the file is missing, does not parse
    // or its root element is not `stream` (nothing is added then).
    bool load();
    // Writes the index file; false when it cannot be created or was not written whole.
    bool save(const char* path) const;
    // Releases every record and package; numbering starts at 1 again.
    void reset();

    void addPackage(uint32_t id);
    // The active package := that package, or none when it does not exist.
    void setActivePackage(uint32_t id);
    // A new record for the name (normalized) with the next position number and zero positions,
    // in the active package or in the given one; null when the package does not exist or the name
    // is too long.
    ResourceInfo* addResource(const char* name);
    ResourceInfo* addResource(const char* name, uint32_t packageId);

    // Whether a record exists, in the active package or in the given one.
    bool isResource(const char* name) const;
    bool isResource(uint32_t nameCrc) const;
    bool isResource(const char* name, uint32_t packageId) const;
    bool isResource(uint32_t nameCrc, uint32_t packageId) const;
    // The record's position number, kNoPosition when the package or the record does not exist.
    uint32_t getResourcePos(const char* name, uint32_t packageId) const;
    uint32_t getResourcePos(uint32_t nameCrc, uint32_t packageId) const;

    // Positions the capture reader at the record of the name in the active package (nothing when
    // the name is not there).
    void prepareResource(const char* name) const;

private:
    friend class StreamManager;

    // The resource records of one package, by nameCrc (equal names keep the first record found).
    struct Package {
        uint32_t id = 0;
        Map<uint32_t, ResourceInfo*> resources;
    };

    static constexpr int32_t kRecordsPerBlock = 32;
    static constexpr int32_t kPackageNodesPerChunk = 10;

    Stream(const char* name, const char* indexPath);

    Package* findPackage(uint32_t id) const;
    ResourceInfo* newRecord(Package* package, uint32_t nameCrc);
    ResourceInfo* addResourceTo(Package* package, const char* name);
    static ResourceInfo* getResInfo(const Package* package, uint32_t nameCrc);
    static ResourceInfo* getResInfo(const Package* package, const char* name);

    uint32_t m_id;
    std::unique_ptr<char[]> m_name;
    std::unique_ptr<char[]> m_path;
    Map<uint32_t, Package*> m_packages;
    Package* m_active_package = nullptr;
    BlockPool<ResourceInfo, kRecordsPerBlock> m_records;
    BlockPool<Package, 1> m_package_pool;
    uint32_t m_next_id = 1;
};
