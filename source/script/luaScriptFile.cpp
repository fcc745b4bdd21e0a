/*
 * Reads one script's chunk file into memory, or copies a text given by the caller, and keeps the
 * bytes with their size. A load from disk needs the name first, because the chunk file's path is
 * derived from it; `CreateLoaded` runs that whole sequence. Both ways of filling build a new
 * buffer and hand it to the object only when it is complete.
 */
#include "script/luaScriptFile.h"

#include <cstring>
#include <new>

#include "files/FileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

luaScriptFile::luaScriptFile(Resource::Category category) : Resource(false, category) {}

luaScriptFile::~luaScriptFile() = default;

std::unique_ptr<luaScriptFile> luaScriptFile::CreateLoaded(const char* name, Resource::Category category)
{
    baseString normalised(GetSafeString(name));
    NormalizePath(normalised);
    auto file = std::make_unique<luaScriptFile>(category);
    file->SetName(normalised.c_str());
    file->onStartLoading();
    // On failure the unique_ptr deletes the half-loaded file, so the caller gets either a finished
    // file or null.
    if (!file->LoadFromFile()) return nullptr;
    file->onFinishedLoading();
    return file;
}

baseString luaScriptFile::ChunkFileName(const char* name)
{
    baseString path(GetSafeString(name));
    ReplaceExtension(path, baseString(kChunkExtension));
    return path;
}

bool luaScriptFile::ReadChunkFile(const char* name, std::unique_ptr<char[]>& bytes, uint32_t& size)
{
    // Cleared first, so that every failing return below leaves null and 0, not the caller's
    // earlier buffer.
    bytes.reset();
    size = 0;
    FileObject file(ChunkFileName(name).c_str(), FOM_READ);
    if (!file.IsValid()) return false;
    const uint32_t fileSize = file.GetFileSize();
    // One byte more than the file, so that an empty file still has a buffer.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(fileSize) + 1]);
    if (!buffer) return false;
    if (file.Read(buffer.get(), fileSize) != int(fileSize)) return false;
    bytes = std::move(buffer);
    size = fileSize;
    return true;
}

void luaScriptFile::SetName(const char* name)
{
    m_name = GetSafeString(name);
    m_name_hash = CalcStringCRC32(m_name.c_str());
}

bool luaScriptFile::LoadFromFile()
{
    if (m_name.empty()) return false;
    std::unique_ptr<char[]> bytes;
    uint32_t size = 0;
    if (!ReadChunkFile(m_name.c_str(), bytes, size)) {
        // A failed read also drops the bytes of an earlier load, which keeps buffer and size in
        // step.
        m_bytes.reset();
        m_chunk_size = 0;
        onError();
        return false;
    }
    m_bytes = std::move(bytes);
    m_chunk_size = size;
    setSize(size);
    return true;
}

void luaScriptFile::SetSource(const char* bytes, uint32_t length)
{
    // The copy is finished before the old buffer is freed, so `bytes` may point into the current
    // one.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size_t(length) + 1]);
    if (!copy) {
        Unload();
        return;
    }
    if (length) std::memcpy(copy.get(), bytes, length);
    copy[length] = 0;
    m_bytes = std::move(copy);
    m_chunk_size = length;
}

bool luaScriptFile::Unload()
{
    m_bytes.reset();
    m_chunk_size = 0;
    setSize(0);
    return true;
}

void luaScriptFile::OnReferenceReleased(int32_t count)
{
    // Back to the manager, which takes it out of its table before deleting it; a file that no
    // manager holds is deleted here.
    if (count == 0 && getDestroyOnRelease() && !handBack()) delete this;
}
