/*
 * Holds named byte blocks in a singly linked list that the Config owns, and turns that list into
 * one flat blob and back. SetSectionData copies the caller's bytes and passes the copy to
 * AdoptSectionData, which replaces the data of a matching item or links a new one at the head.
 * Packing takes two passes, PackedSize to measure and PackSections to write, so a single block of
 * the right size is enough. Both UnpackData and FindPackedSection read through
 * ForEachPackedRecord; the first copies records into items, the second searches without building a
 * store.
 */
#include "core/Config.h"

#include <strings.h>

#include <cstring>
#include <limits>

#include "base/ByteOrder.h"

Config g_config;

namespace {

constexpr size_t kLengthField = 4;

// The spare byte gives a zero-length section a real block too. It is left uninitialised, so it is
// no terminator. Callers have already ruled out a negative length.
std::unique_ptr<uint8_t[]> CopyOf(const void* data, int32_t length)
{
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(size_t(length) + 1);
    if (length) std::memcpy(copy.get(), data, size_t(length));
    return copy;
}

// The item comes back unlinked; the caller must put it on a list, which then owns it.
ConfigItem* NewItem(const char* name, size_t nameLength, std::unique_ptr<uint8_t[]> data, int32_t length)
{
    auto* item = new ConfigItem;
    item->name = std::make_unique<char[]>(nameLength + 1);
    std::memcpy(item->name.get(), name, nameLength);
    item->name[nameLength] = '\0';
    item->data = std::move(data);
    item->length = length;
    return item;
}

}  // namespace

void Config::Initialize()
{
    while (m_first) {
        ConfigItem* next = m_first->next;
        delete m_first;
        m_first = next;
    }
    m_packed_storage.reset();
    m_packed = {};
}

ConfigItem* Config::FindSection(const char* name) const
{
    if (!name) return nullptr;
    for (ConfigItem* item = m_first; item; item = item->next)
        if (::strcasecmp(item->name.get(), name) == 0) return item;
    return nullptr;
}

bool Config::SetSectionData(const char* name, const void* data, int32_t length)
{
    if (length < 0 || (length > 0 && !data)) return false;
    return AdoptSectionData(name, CopyOf(data, length), length);
}

bool Config::AdoptSectionData(const char* name, std::unique_ptr<uint8_t[]> data, int32_t length)
{
    if (!name || !*name || length < 0 || (length > 0 && !data)) return false;
    // A null block is accepted for length 0 and replaced here, so an item's data pointer is not
    // left null.
    if (!data) data = std::make_unique<uint8_t[]>(1);
    // An existing section keeps its place in the list and the spelling of its name.
    if (ConfigItem* item = FindSection(name)) {
        item->data = std::move(data);
        item->length = length;
        return true;
    }
    ConfigItem* item = NewItem(name, std::strlen(name), std::move(data), length);
    item->next = m_first;
    m_first = item;
    return true;
}

int32_t Config::GetSectionData(const char* name, void* out, int32_t capacity) const
{
    const ConfigItem* item = FindSection(name);
    if (!item) return -1;
    if (capacity > 0 && capacity < item->length) return 0;
    if (item->length && out) std::memcpy(out, item->data.get(), size_t(item->length));
    return item->length;
}

void Config::RemoveSection(const char* name)
{
    if (!name) return;
    // Walking the links instead of the items lets the head be unlinked like any other item. Only
    // the first match goes, so an older duplicate from an unpacked blob becomes visible again.
    for (ConfigItem** link = &m_first; *link; link = &(*link)->next) {
        if (::strcasecmp((*link)->name.get(), name) != 0) continue;
        ConfigItem* gone = *link;
        *link = gone->next;
        delete gone;
        return;
    }
}

int32_t Config::GetSectionCount() const
{
    int32_t count = 0;
    for (const ConfigItem* item = m_first; item; item = item->next) ++count;
    return count;
}

namespace {

// The packed size of the sections, or -1 when it does not fit 32 bits.
int64_t PackedSize(const ConfigItem* first)
{
    size_t total = 0;
    for (const ConfigItem* item = first; item; item = item->next) {
        // A section "ab" with 3 data bytes counts 2 + 1 + 4 + 3 = 10.
        total += std::strlen(item->name.get()) + 1 + kLengthField + size_t(item->length);
        if (total > size_t(std::numeric_limits<int32_t>::max())) return -1;
    }
    return int64_t(total);
}

// The caller must provide at least PackedSize bytes at `at`; nothing is checked here.
void PackSections(const ConfigItem* first, uint8_t* at)
{
    for (const ConfigItem* item = first; item; item = item->next) {
        size_t nameSize = std::strlen(item->name.get()) + 1;
        std::memcpy(at, item->name.get(), nameSize);
        at += nameSize;
        tvk::StoreLE32(at, uint32_t(item->length));
        at += kLengthField;
        if (item->length) std::memcpy(at, item->data.get(), size_t(item->length));
        at += item->length;
    }
}

}  // namespace

int32_t Config::PackInto(std::unique_ptr<uint8_t[]>& out) const
{
    out.reset();
    int64_t total = PackedSize(m_first);
    if (total < 0) return -1;
    out = std::make_unique_for_overwrite<uint8_t[]>(size_t(total) + 1);
    PackSections(m_first, out.get());
    return int32_t(total);
}

int32_t Config::PackInto(std::vector<uint8_t>& out) const
{
    out.clear();
    int64_t total = PackedSize(m_first);
    if (total < 0) return -1;
    out.resize(size_t(total));
    PackSections(m_first, out.data());
    return int32_t(total);
}

const ConfigPackedData* Config::GetPackedData()
{
    // Cleared first because PackInto frees the old block, and a failure must not leave m_packed
    // pointing at it.
    m_packed = {};
    int32_t size = PackInto(m_packed_storage);
    if (size < 0) return nullptr;
    m_packed.data = m_packed_storage.get();
    m_packed.size = size;
    return &m_packed;
}

bool Config::UnpackData(const void* bytes, int32_t size)
{
    // This also frees the packed blob, so `bytes` must not point into this store's own.
    Initialize();
    return tvk::ForEachPackedRecord(bytes, size, [this](const tvk::PackedRecord& record) {
        ConfigItem* item = NewItem(record.name, std::strlen(record.name), CopyOf(record.data, record.length), record.length);
        item->next = m_first;
        m_first = item;
    });
}

bool tvk::FindPackedSection(const void* bytes, int32_t size, const char* name, PackedRecord& record)
{
    bool found = false;
    bool whole = name && ForEachPackedRecord(bytes, size, [&](const PackedRecord& r) {
        if (::strcasecmp(r.name, name) != 0) return;
        // Later matches overwrite earlier ones, leaving the last. The record may be filled even
        // when the result is false.
        record = r;
        found = true;
    });
    return whole && found;
}
