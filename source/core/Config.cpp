#include "core/Config.h"

#include <strings.h>

#include <cstring>
#include <limits>

#include "foundation/ByteOrder.h"

Config g_config;

namespace {

constexpr size_t kLengthField = 4;

ConfigItem* NewItem(const char* name, size_t nameLength, const uint8_t* data, int32_t length)
{
    auto* item = new ConfigItem;
    item->name = std::make_unique<char[]>(nameLength + 1);
    std::memcpy(item->name.get(), name, nameLength);
    item->name[nameLength] = '\0';
    item->data = std::make_unique<uint8_t[]>(size_t(length) + 1);
    if (length) std::memcpy(item->data.get(), data, size_t(length));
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
    if (!name || !*name || length < 0 || (length > 0 && !data)) return false;
    ConfigItem* item = FindSection(name);
    if (!item) {
        item = NewItem(name, std::strlen(name), static_cast<const uint8_t*>(data), length);
        item->next = m_first;
        m_first = item;
        return true;
    }
    auto copy = std::make_unique<uint8_t[]>(size_t(length) + 1);
    if (length) std::memcpy(copy.get(), data, size_t(length));
    item->data = std::move(copy);
    item->length = length;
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

const ConfigPackedData* Config::GetPackedData()
{
    m_packed_storage.reset();
    m_packed = {};
    size_t total = 0;
    for (const ConfigItem* item = m_first; item; item = item->next) {
        total += std::strlen(item->name.get()) + 1 + kLengthField + size_t(item->length);
        if (total > size_t(std::numeric_limits<int32_t>::max())) return nullptr;
    }
    m_packed_storage = std::make_unique<uint8_t[]>(total + 1);
    uint8_t* out = m_packed_storage.get();
    for (const ConfigItem* item = m_first; item; item = item->next) {
        size_t nameSize = std::strlen(item->name.get()) + 1;
        std::memcpy(out, item->name.get(), nameSize);
        out += nameSize;
        tvk::StoreLE32(out, uint32_t(item->length));
        out += kLengthField;
        if (item->length) std::memcpy(out, item->data.get(), size_t(item->length));
        out += item->length;
    }
    m_packed.data = m_packed_storage.get();
    m_packed.size = int32_t(total);
    return &m_packed;
}

bool Config::UnpackData(const void* bytes, int32_t size)
{
    Initialize();
    if (size < 0 || (size > 0 && !bytes)) return false;
    tvk::ByteReader reader(bytes, size_t(size));
    while (reader.remaining() > 0) {
        const uint8_t* name = reader.data() + reader.position();
        const void* nul = std::memchr(name, 0, reader.remaining());
        if (!nul) return false;
        size_t nameLength = size_t(static_cast<const uint8_t*>(nul) - name);
        if (nameLength == 0) return false;
        int32_t length = 0;
        if (!reader.skip(nameLength + 1) || !reader.i32(length) || length < 0) return false;
        const uint8_t* data = reader.view(size_t(length));
        if (!data) return false;
        ConfigItem* item = NewItem(reinterpret_cast<const char*>(name), nameLength, data, length);
        item->next = m_first;
        m_first = item;
    }
    return true;
}
