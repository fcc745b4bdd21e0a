// LuaScriptFileManager.h: the table of loaded script files (`LuaScriptFileManager`, an instance
// of `tvk::BasicLuaScriptFileManager` over the scripting runtime's `luaScriptFile`).
//
// Names: the key is the CRC-32 of the name after `NormalizePath` (lower case, '/' turned into
// '\', runs of separators collapsed), with no length bound; the file keeps the normalized name.
// The manager keeps no reference of its own: a file stays in the table until the manager
// destroys it, or until its last reference goes while it is marked destroy-on-release.
//
// Destroying (`destroy`, `destroyCategory`, `destroyAll`) takes files out of the table at once; a
// file that is still referenced is deleted when its last reference goes, so no holder is left
// with a deleted file.
//
// Threads: no lock; the main thread (or a loading task while the main thread waits).
//
// What `F` provides (the scripting runtime's `luaScriptFile`, a `Resource`):
//   explicit F(Resource::Category);  void SetName(const char*);  uint32_t GetNameHash() const;
//   bool LoadFromFile();  void SetSource(const char* bytes, uint32_t length);  bool Unload();
//   volatile int32_t* GetReferenceCountPtr();  int32_t GetReferenceCount() const;
// and, when its count reaches 0 while marked destroy-on-release, hands itself back through
// `Resource::handBack` or, without a manager, deletes itself.
#pragma once

#include <cstdint>

#include "files/Resource.h"
#include "files/ResourceKindManager.h"
#include "files/SPtrReference.h"
#include "foundation/CRC32.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "foundation/StringUtils.h"
#include "foundation/baseString.h"

class ResourceLoader;

namespace tvk {

template <class F>
class BasicLuaScriptFileManager : public Singleton<BasicLuaScriptFileManager<F>>,
                                  public ResourceKindManager,
                                  public ResourceDestroyer {
public:
    static constexpr int32_t kNodesPerChunk = 128;

    explicit BasicLuaScriptFileManager(ResourceLoader& /*loader*/) : m_files(kNodesPerChunk) {}
    ~BasicLuaScriptFileManager() override { destroyAll(); }
    BasicLuaScriptFileManager(const BasicLuaScriptFileManager&) = delete;
    BasicLuaScriptFileManager& operator=(const BasicLuaScriptFileManager&) = delete;

    static baseString getNormalizedName(const char* name)
    {
        baseString normalized(GetSafeString(name));
        NormalizePath(normalized);
        return normalized;
    }

    SPtrReference<F> get(uint32_t crc) { return SPtrReference<F>(find(crc)); }
    SPtrReference<F> get(const char* name) { return get(CalcStringCRC32(getNormalizedName(name).c_str())); }
    // The file of that name, read from its chunk file when it is not registered; empty when it
    // cannot be read (nothing is registered then).
    SPtrReference<F> load(const char* name, Resource::Category category);
    // The file of that name (registered when new, not read from disk), its chunk replaced by a
    // copy of `size` bytes.
    SPtrReference<F> load(const char* name, const char* data, uint32_t size, Resource::Category category);

    void destroy(const char* name);
    void destroyCategory(Resource::Category category);
    void destroyAll();
    void destroyAllResources() override { destroyAll(); }

    // A registered file whose last reference went while it was marked destroy-on-release: it
    // leaves the table and is deleted.
    bool destroyAsync(Resource* resource) override;

    int32_t getCount() const { return int32_t(m_files.GetCount()); }

private:
    F* find(uint32_t crc)
    {
        auto it = m_files.Find(crc);
        return it.IsEnd() ? nullptr : it.GetValue();
    }
    F* create(const baseString& name, Resource::Category category)
    {
        F* file = new F(category);
        file->SetName(name.c_str());
        return file;
    }
    void adopt(F* file)
    {
        file->setDestroyer(this);
        m_files.Insert(file->GetNameHash(), file);
    }
    // Deletes an unregistered file now, or when its last reference goes.
    static void retire(F* file)
    {
        file->setDestroyer(nullptr);
        if (file->GetReferenceCount() == 0) delete file;
        else file->setDestroyOnRelease(true);
    }

    Map<uint32_t, F*> m_files;
};

template <class F>
SPtrReference<F> BasicLuaScriptFileManager<F>::load(const char* name, Resource::Category category)
{
    const baseString normalized = getNormalizedName(name);
    if (F* hit = find(CalcStringCRC32(normalized.c_str()))) return SPtrReference<F>(hit);
    F* file = create(normalized, category);
    file->onStartLoading();
    if (!file->LoadFromFile()) {
        delete file;
        return {};
    }
    file->onFinishedLoading();
    adopt(file);
    return SPtrReference<F>(file);
}

template <class F>
SPtrReference<F> BasicLuaScriptFileManager<F>::load(const char* name, const char* data, uint32_t size,
                                                    Resource::Category category)
{
    const baseString normalized = getNormalizedName(name);
    F* file = find(CalcStringCRC32(normalized.c_str()));
    if (!file) {
        file = create(normalized, category);
        adopt(file);
    }
    file->Unload();
    file->SetSource(data, size);
    file->onFinishedLoading();
    return SPtrReference<F>(file);
}

template <class F>
void BasicLuaScriptFileManager<F>::destroy(const char* name)
{
    auto it = m_files.Find(CalcStringCRC32(getNormalizedName(name).c_str()));
    if (it.IsEnd()) return;
    F* file = it.GetValue();
    m_files.EraseAt(it);
    retire(file);
}

template <class F>
void BasicLuaScriptFileManager<F>::destroyCategory(Resource::Category category)
{
    for (auto it = m_files.Begin(); !it.IsEnd();) {
        F* file = it.GetValue();
        if (file->GetResourceCategory() != category) {
            ++it;
            continue;
        }
        it = m_files.EraseAt(it);
        retire(file);
    }
}

template <class F>
void BasicLuaScriptFileManager<F>::destroyAll()
{
    for (auto it = m_files.Begin(); !it.IsEnd(); ++it) retire(it.GetValue());
    m_files.Clear();
}

template <class F>
bool BasicLuaScriptFileManager<F>::destroyAsync(Resource* resource)
{
    auto* file = static_cast<F*>(resource);
    for (auto it = m_files.Find(file->GetNameHash()); !it.IsEnd() && it.GetKey() == file->GetNameHash(); ++it) {
        if (it.GetValue() != file) continue;
        m_files.EraseAt(it);
        file->setDestroyer(nullptr);
        delete file;
        return true;
    }
    return false;
}

}  // namespace tvk

class luaScriptFile;
using LuaScriptFileManager = tvk::BasicLuaScriptFileManager<luaScriptFile>;
