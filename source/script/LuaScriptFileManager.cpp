/*
 * Keeps loaded script files in a map from name hash to raw pointer and hands them out as counted
 * references. Names are normalized and hashed before a lookup; a miss in `load` creates a file,
 * fills it from disk or memory and adopts it. The destroy calls erase entries and pass the files
 * to Retire, while destroyAsync, called on the manager as a file's destroyer, drops one given
 * file.
 */
#include "script/LuaScriptFileManager.h"

#include "files/ResourceManager.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace {

// Deletes a file that has left the table now, or when its last reference goes.
void Retire(luaScriptFile* file)
{
    // Detached first: the file has left the table, so its last release must not come back to the
    // manager, which may be gone by then.
    file->setDestroyer(nullptr);
    if (file->GetReferenceCount() == 0) delete file;
    else file->setDestroyOnRelease(true);
}

}  // namespace

LuaScriptFileManager* ResourceManager::getLuaScriptFileManager() const
{
    return static_cast<LuaScriptFileManager*>(getKindManager(Kind::LuaScriptFile));
}

LuaScriptFileManager::LuaScriptFileManager(ResourceLoader& /*loader*/) : m_files(kNodesPerChunk)
{
    tvk::SetScriptFileSource(this);
}

LuaScriptFileManager::~LuaScriptFileManager()
{
    destroyAll();
    // Another source may have been registered since; only this manager's own registration is
    // cleared.
    if (tvk::GetScriptFileSource() == this) tvk::SetScriptFileSource(nullptr);
}

baseString LuaScriptFileManager::getNormalizedName(const char* name)
{
    baseString normalized(GetSafeString(name));
    NormalizePath(normalized);
    return normalized;
}

luaScriptFile* LuaScriptFileManager::find(uint32_t crc)
{
    auto it = m_files.Find(crc);
    return it.IsEnd() ? nullptr : it.GetValue();
}

luaScriptFile* LuaScriptFileManager::create(const baseString& name, Resource::Category category)
{
    auto* file = new luaScriptFile(category);
    file->SetName(name.c_str());
    return file;
}

// The key comes from the file itself, so GetNameHash must equal the CRC-32 of the normalized name,
// or `find` would miss the entry.
void LuaScriptFileManager::adopt(luaScriptFile* file)
{
    file->setDestroyer(this);
    m_files.Insert(file->GetNameHash(), file);
}

SPtrReference<luaScriptFile> LuaScriptFileManager::get(uint32_t crc) { return SPtrReference<luaScriptFile>(find(crc)); }

SPtrReference<luaScriptFile> LuaScriptFileManager::get(const char* name)
{
    return get(CalcStringCRC32(getNormalizedName(name).c_str()));
}

SPtrReference<luaScriptFile> LuaScriptFileManager::load(const char* name, Resource::Category category)
{
    const baseString normalized = getNormalizedName(name);
    // A hit keeps its own category; the argument counts only for a new file.
    if (luaScriptFile* hit = find(CalcStringCRC32(normalized.c_str()))) return SPtrReference<luaScriptFile>(hit);
    luaScriptFile* file = create(normalized, category);
    file->onStartLoading();
    if (!file->LoadFromFile()) {
        // Not adopted yet, so the table has no entry to remove.
        delete file;
        return {};
    }
    file->onFinishedLoading();
    adopt(file);
    return SPtrReference<luaScriptFile>(file);
}

SPtrReference<luaScriptFile> LuaScriptFileManager::load(const char* name, const char* data, uint32_t size,
                                                        Resource::Category category)
{
    const baseString normalized = getNormalizedName(name);
    luaScriptFile* file = find(CalcStringCRC32(normalized.c_str()));
    if (!file) {
        file = create(normalized, category);
        adopt(file);
    }
    // A file already in the table is refilled in place, so its holders keep the same object.
    file->Unload();
    file->SetSource(data, size);
    file->onFinishedLoading();
    return SPtrReference<luaScriptFile>(file);
}

void LuaScriptFileManager::destroy(const char* name)
{
    auto it = m_files.Find(CalcStringCRC32(getNormalizedName(name).c_str()));
    if (it.IsEnd()) return;
    luaScriptFile* file = it.GetValue();
    m_files.EraseAt(it);
    Retire(file);
}

void LuaScriptFileManager::destroyCategory(Resource::Category category)
{
    for (auto it = m_files.Begin(); !it.IsEnd();) {
        luaScriptFile* file = it.GetValue();
        if (file->GetResourceCategory() != category) {
            ++it;
            continue;
        }
        // EraseAt gives the following entry, so this branch must not advance again.
        it = m_files.EraseAt(it);
        Retire(file);
    }
}

void LuaScriptFileManager::destroyAll()
{
    for (auto it = m_files.Begin(); !it.IsEnd(); ++it) Retire(it.GetValue());
    m_files.Clear();
}

bool LuaScriptFileManager::destroyAsync(Resource* resource)
{
    auto* file = static_cast<luaScriptFile*>(resource);
    // Walks the entries sharing the hash until the pointer matches, so another file under the same
    // key stays. False means the file was not in the table and was not deleted.
    for (auto it = m_files.Find(file->GetNameHash()); !it.IsEnd() && it.GetKey() == file->GetNameHash(); ++it) {
        if (it.GetValue() != file) continue;
        m_files.EraseAt(it);
        file->setDestroyer(nullptr);
        delete file;
        return true;
    }
    return false;
}
