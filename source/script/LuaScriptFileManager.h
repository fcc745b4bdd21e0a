// LuaScriptFileManager.h: the table of loaded script files (`LuaScriptFileManager`).
//
// Names: the key is the CRC-32 of the name after `NormalizePath` (lower case, '/' turned into
// '\', runs of separators collapsed), with no length bound; the file keeps the normalized name
// (and reads the ".luo" file of it, see luaScriptFile.h). The manager keeps no reference of its
// own: a file stays in the table until the manager destroys it, or until its last reference goes
// while it is marked destroy-on-release.
//
// Destroying (`destroy`, `destroyCategory`, `destroyAll`) takes files out of the table at once; a
// file that is still referenced is deleted when its last reference goes, so no holder is left
// with a deleted file.
//
// The manager is the scripting runtime's source of script files: it registers itself with
// `tvk::SetScriptFileSource` when it is created and unregisters when it goes.
//
// Threads: no lock; the main thread (or a loading task while the main thread waits).
#pragma once

#include <cstdint>

#include "files/Resource.h"
#include "files/ResourceKindManager.h"
#include "files/SPtrReference.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "foundation/baseString.h"
#include "script/ScriptFileSource.h"
#include "script/luaScriptFile.h"

class ResourceLoader;

class LuaScriptFileManager : public Singleton<LuaScriptFileManager>,
                             public tvk::ResourceKindManager,
                             public tvk::ResourceDestroyer,
                             public tvk::ScriptFileSource {
public:
    static constexpr int32_t kNodesPerChunk = 128;

    explicit LuaScriptFileManager(ResourceLoader& loader);
    // Destroys every file (see destroyAll) and unregisters as the script file source.
    ~LuaScriptFileManager() override;
    LuaScriptFileManager(const LuaScriptFileManager&) = delete;
    LuaScriptFileManager& operator=(const LuaScriptFileManager&) = delete;

    static baseString getNormalizedName(const char* name);

    SPtrReference<luaScriptFile> get(uint32_t crc);
    SPtrReference<luaScriptFile> get(const char* name) override;
    // The file of that name, read from its chunk file when it is not registered; empty when it
    // cannot be read (nothing is registered then).
    SPtrReference<luaScriptFile> load(const char* name, Resource::Category category) override;
    // The file of that name (registered when new, not read from disk), its chunk replaced by a
    // copy of `size` bytes.
    SPtrReference<luaScriptFile> load(const char* name, const char* data, uint32_t size, Resource::Category category);
    SPtrReference<luaScriptFile> add(const char* name, const char* data, uint32_t size,
                                     Resource::Category category) override
    {
        return load(name, data, size, category);
    }

    void destroy(const char* name);
    void destroyCategory(Resource::Category category);
    void destroyAll();
    void destroyAllResources() override { destroyAll(); }

    // A registered file whose last reference went while it was marked destroy-on-release: it
    // leaves the table and is deleted.
    bool destroyAsync(Resource* resource) override;

    int32_t getCount() const { return int32_t(m_files.GetCount()); }

private:
    luaScriptFile* find(uint32_t crc);
    luaScriptFile* create(const baseString& name, Resource::Category category);
    void adopt(luaScriptFile* file);

    Map<uint32_t, luaScriptFile*> m_files;
};
