/*
 * Keeps a fixed table of texture records that are looked up by normalized name, and drives their
 * loading and destruction through the renderer. A load first searches the table, then takes a free
 * record, fills it and either runs the load at once or queues a job for the resource loader. The
 * lock covers each search together with the change that follows it, so two threads cannot take the
 * same free record. Methods that hold the lock call others that take it again, so it must admit
 * the thread that already owns it.
 */
#include "files/TextureManager.h"

#include <cstring>

#include "files/FileObject.h"
#include "files/ResourceJobs.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace {

constexpr const char* kTextureExtensions[] = {".dds", ".pst", ".wit"};
constexpr const char* kDefaultExtension = ".dds";
// The saving platform whose texture files carry the extension "pst".
constexpr uint32_t kPstPlatform = 2;
// The group of a load run at once.
constexpr uint32_t kImmediateGroup = 0;
// The file-existence test of a synchronous load looks at no stream.
constexpr uint32_t kNoStream = 0xFFFFFFFFu;

// The comparison ignores case. A name with a different extension counts as having none, so "a.tga"
// is registered as "a.tga.dds".
bool HasTextureExtension(const baseString& name)
{
    for (const char* extension : kTextureExtensions)
        if (tvk::EndsWithNoCase(name.c_str(), extension)) return true;
    return false;
}

}  // namespace

// The table gets its full size here and is not regrown, so record pointers handed out do not move.
TextureManager::TextureManager(ResourceLoader& loader) : m_loader(loader), m_records(new TEXTURE_STRUCT[kRecordCount]()) {}

TextureManager::~TextureManager() = default;

void TextureManager::getNormalizedPath(const char* name, baseString& out)
{
    out = GetSafeString(name);
    NormalizePath(out);
    if (!HasTextureExtension(out)) out += kDefaultExtension;
}

TEXTURE_STRUCT* TextureManager::get(const char* name)
{
    baseString normalized;
    getNormalizedPath(name, normalized);
    // While a stream is created for that platform, the lookup uses the "pst" name. This comes
    // after normalization, which guarantees an extension to replace.
    if (g_is_creating_stream && g_saving_platform == kPstPlatform) ReplaceExtension(normalized, "pst");
    SpinMutexGuard guard(&m_lock);
    return find(normalized);
}

TEXTURE_STRUCT* TextureManager::get(int32_t index)
{
    // Checks the range alone: the record returned may be a free one.
    return index >= 0 && index < kRecordCount ? &m_records[index] : nullptr;
}

void TextureManager::init(TEXTURE_STRUCT* record, uint32_t level, const char* name, bool flag)
{
    if (!record) return;
    if (name && *name) {
        getNormalizedPath(name, record->name);
        // The checksum must be taken from the normalized name, as find computes it the same way.
        record->nameCrc = CalcStringCRC32(record->name.c_str());
    } else {
        record->name = baseString();
        record->nameCrc = 0;
    }
    record->loaderFlag = flag ? 1 : 0;
    record->useCount = 0;
    record->level = level;
}

void TextureManager::clear(TEXTURE_STRUCT* record)
{
    if (!record) return;
    TextureManager* manager = getInstance();
    // The guard gets a null mutex when there is no manager instance.
    SpinMutexGuard guard(manager ? &manager->m_lock : nullptr);
    record->width = 0;
    record->height = 0;
    clearOwnFields(record);
}

void TextureManager::clearOwnFields(TEXTURE_STRUCT* record)
{
    if (!record) return;
    TextureManager* manager = getInstance();
    SpinMutexGuard guard(manager ? &manager->m_lock : nullptr);
    // The level marks the record as free. The use count and loader flag keep their values until
    // init sets them again.
    record->level = TEXTURE_STRUCT::kFreeLevel;
    record->name = baseString();
    record->nameCrc = 0;
}

TEXTURE_STRUCT* TextureManager::claim(uint32_t level, const char* name, bool flag)
{
    SpinMutexGuard guard(&m_lock);
    TEXTURE_STRUCT* record = firstFree();
    if (record) init(record, level, name, flag);
    return record;
}

void TextureManager::releaseUse(TEXTURE_STRUCT* record, bool immediate, tvk::TextureRenderer& renderer)
{
    SpinMutexGuard guard(&m_lock);
    // Uses are counted down for level 1 alone; records of other levels stay until they are
    // destroyed explicitly. A count of 2 survives one release and is destroyed by the second.
    if (!record || record->level != 1) return;
    record->useCount -= 1;
    if (record->useCount < 1) renderer.DestroyTexture(record, immediate);
}

bool TextureManager::loaderName(const char* name, baseString& out) const
{
    if (!name || std::strlen(name) <= kShortestRefusedName) return false;
    out = name;
    NormalizePath(out);
    // Uses the renderer without a test, so callers check m_renderer before they call this.
    m_renderer->ModifyTexturePlatformExtension(out);
    return true;
}

TEXTURE_STRUCT* TextureManager::find(const baseString& normalized)
{
    const uint32_t crc = CalcStringCRC32(normalized.c_str());
    for (int32_t i = 0; i < kRecordCount; ++i) {
        TEXTURE_STRUCT& record = m_records[i];
        // The checksum rules out most records cheaply; the string comparison settles names that
        // share one. The caller must hold the lock.
        if (record.isUsed() && record.nameCrc == crc && record.name == normalized) return &record;
    }
    return nullptr;
}

TEXTURE_STRUCT* TextureManager::firstFree()
{
    // A record whose release is still pending is passed over although it is unused. Null means the
    // table has no record to give.
    for (int32_t i = 0; i < kRecordCount; ++i)
        if (!m_records[i].isUsed() && !m_records[i].isReleasePending()) return &m_records[i];
    return nullptr;
}

void TextureManager::loadNow(TEXTURE_STRUCT* record)
{
    rmAsyncJob job{};
    // The job can live on the stack because both steps run here, one after the other, before the
    // function returns.
    job.Init(nullptr, nullptr, nullptr, record, kImmediateGroup, rmAsyncJob::ORDER_LAST, 0);
    m_renderer->DoLoadTextureFromFile(&job);
    m_renderer->DoFinalizeLoadTextureFromFile(&job);
}

TEXTURE_STRUCT* TextureManager::load(const char* name, uint32_t level, bool flag)
{
    baseString normalized;
    if (!m_renderer || !loaderName(name, normalized)) return nullptr;
    SpinMutexGuard guard(&m_lock);
    // A texture already registered just gains a use; the level and flag of this call are ignored.
    if (TEXTURE_STRUCT* registered = find(normalized)) {
        ++registered->useCount;
        return registered;
    }
    TEXTURE_STRUCT* record = firstFree();
    // The file is tested before init, so a missing file leaves the free record untouched.
    if (!record || !FileObject::FileExists(normalized.c_str(), kNoStream, kNoStream)) return nullptr;
    init(record, level, normalized.c_str(), flag);
    loadNow(record);
    return record;
}

TEXTURE_STRUCT* TextureManager::loadAsync(const char* name, uint32_t level, uint32_t groupId, bool flag)
{
    baseString normalized;
    if (!m_renderer || !loaderName(name, normalized)) return nullptr;
    SpinMutexGuard guard(&m_lock);
    if (TEXTURE_STRUCT* registered = find(normalized)) {
        ++registered->useCount;
        return registered;
    }
    TEXTURE_STRUCT* record = firstFree();
    if (!record || !tvk::FileExistsInGroup(m_loader, groupId, normalized.c_str())) return nullptr;
    init(record, level, normalized.c_str(), flag);
    record->useCount = 1;
    // Needs the checksum that init has just stored, so it cannot move above that call.
    const uint32_t order = tvk::GroupResourcePos(m_loader, groupId, record->nameCrc);
    if (!tvk::PushRecordLoadJob(m_loader, record, &doLoadTextureFromFile, &doFinalizeLoadTextureFromFile, groupId,
                                order)) {
        // Without a queued job nothing would ever fill the record, so it goes back to the free
        // ones.
        clear(record);
        return nullptr;
    }
    return record;
}

TEXTURE_STRUCT* TextureManager::load(const char* name, uint32_t level, const void* data, uint32_t size)
{
    SpinMutexGuard guard(&m_lock);
    // No search by name takes place: loading the same name twice from memory uses two records, and
    // find returns the one with the lower index.
    TEXTURE_STRUCT* record = firstFree();
    if (!m_renderer || !record) return nullptr;
    init(record, level, name, false);
    m_renderer->FinalizeLoadTextureFromMemory(record, data, size, level);
    return record;
}

TEXTURE_STRUCT* TextureManager::update(const char* name, uint32_t level)
{
    baseString normalized;
    if (!m_renderer || !loaderName(name, normalized)) return nullptr;
    SpinMutexGuard guard(&m_lock);
    TEXTURE_STRUCT* record = find(normalized);
    if (!record) return nullptr;
    // Saved because init sets the count to 0. The texture is rebuilt in the same record, so
    // holders of the pointer keep their uses.
    const int32_t use_count = record->useCount;
    const bool flag = record->loaderFlag != 0;
    // Must precede the destruction, so that an older queued load cannot write into the record
    // being rebuilt.
    m_loader.forgetResource(record);
    m_renderer->DestroyTexture(record, true);
    init(record, level, normalized.c_str(), flag);
    record->useCount = use_count;
    loadNow(record);
    return record;
}

void TextureManager::destroyLevel(uint32_t level, bool immediate)
{
    // Free records carry this level, so without the test the loop would destroy every one of them.
    if (level == TEXTURE_STRUCT::kFreeLevel) return;
    SpinMutexGuard guard(&m_lock);
    for (int32_t i = 0; i < kRecordCount; ++i) {
        TEXTURE_STRUCT& record = m_records[i];
        if (record.level != level) continue;
        destroyRecord(record, immediate);
    }
}

void TextureManager::destroyAll(bool immediate)
{
    SpinMutexGuard guard(&m_lock);
    for (int32_t i = 0; i < kRecordCount; ++i) {
        TEXTURE_STRUCT& record = m_records[i];
        if (!record.isUsed()) continue;
        destroyRecord(record, immediate);
    }
}

void TextureManager::destroyRecord(TEXTURE_STRUCT& record, bool immediate)
{
    // A load still pending would fill the record after it was freed (or taken by another name).
    m_loader.forgetResource(&record);
    if (m_renderer) m_renderer->DestroyTexture(&record, immediate);
    else clear(&record);
}

// Static, so that it can serve as a job callback; it reaches the renderer through the instance.
// loadAsync queues no job while the renderer is missing.
void TextureManager::doLoadTextureFromFile(rmAsyncJob* job) { getInstance()->m_renderer->DoLoadTextureFromFile(job); }

void TextureManager::doFinalizeLoadTextureFromFile(rmAsyncJob* job)
{
    getInstance()->m_renderer->DoFinalizeLoadTextureFromFile(job);
}

int32_t TextureManager::getUsedCount() const
{
    // The lock keeps records from changing during the count, but the result may be outdated once
    // it is returned.
    SpinMutexGuard guard(&m_lock);
    int32_t used = 0;
    for (int32_t i = 0; i < kRecordCount; ++i) used += m_records[i].isUsed() ? 1 : 0;
    return used;
}
