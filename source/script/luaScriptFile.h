// luaScriptFile.h: the resource holding the bytes of one script.
//
// A script file holds a compiled chunk read from the file system, or text handed over in memory
// (`SetSource`, kept with one zero byte after it that the size does not count). Every request
// for a script name reads the file of that name with its extension replaced by "luo"
// (scripts\x.lua reads scripts\x.luo; a name without '.' is read as it is); the file may hold
// script text, a chunk in this build's layout or a chunk with a 4-byte size_t (see
// ChunkLoader.h), and what it holds is kept as read.
//
// The script file manager creates, names, loads and caches these resources; `CreateLoaded`
// is the load step it uses, and lets a caller load a file on its own. References are
// `SPtrReference<luaScriptFile>`: when the last one goes and the file is marked destroy-on-release,
// it goes back to its manager (or, without one, is deleted at once).
//
// Loaded on the main thread or by a loading task; the reference count is atomic.
#pragma once

#include <memory>

#include "files/Resource.h"
#include "base/Types.h"
#include "foundation/baseString.h"

class luaScriptFile : public Resource {
public:
    static constexpr const char* kChunkExtension = "luo";

    explicit luaScriptFile(Resource::Category category);
    ~luaScriptFile() override;
    luaScriptFile(const luaScriptFile&) = delete;
    luaScriptFile& operator=(const luaScriptFile&) = delete;

    // A new file named `name` (normalised) and loaded from its chunk file, ready to use; null
    // when the file does not open or cannot be read whole.
    static std::unique_ptr<luaScriptFile> CreateLoaded(const char* name, Resource::Category category);

    // The file name that holds the chunk of a script name.
    static baseString ChunkFileName(const char* name);
    // Reads the chunk file of a script name through the virtual file system. False when it does
    // not open or cannot be read whole.
    static bool ReadChunkFile(const char* name, std::unique_ptr<char[]>& bytes, uint32_t& size);

    // Copies the name and stores its hash.
    void SetName(const char* name);
    // Reads the chunk file of the name. False (and the error state) with an empty name, a file
    // that does not open or a short read.
    bool LoadFromFile();
    // Replaces the bytes with a copy of `length` bytes followed by a zero byte.
    void SetSource(const char* bytes, uint32_t length);
    // Frees the bytes; chunk and resource size become 0.
    bool Unload();
    // Nothing to do when a resource this file waits for has loaded.
    virtual void ResourceLoaded(ResourceOwner*) {}

    const baseString& GetName() const { return m_name; }
    uint32_t GetNameHash() const { return m_name_hash; }
    const char* GetBuffer() const { return m_bytes.get(); }
    uint32_t GetBufferSize() const { return m_chunk_size; }

    // `SPtrReference<luaScriptFile>`.
    volatile int32_t* GetReferenceCountPtr() { return &m_reference_count; }
    int32_t GetReferenceCount() const { return m_reference_count; }
    void OnReferenceReleased(int32_t count);

private:
    baseString m_name;
    uint32_t m_name_hash = 0;
    uint32_t m_chunk_size = 0;
    std::unique_ptr<char[]> m_bytes;
    volatile int32_t m_reference_count = 0;
};
