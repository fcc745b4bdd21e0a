// BaseObject: the level-object record of an "Object" chunk.
//
// Arrays, in order, after the type id the world writes ahead of the record: type id (u32), id
// (u32), name (zero-terminated; a single zero byte when unnamed), link count N (i32), links
// (12 x N bytes: linked id u32, helper id i32, direction i8, 3 bytes padding), and, for versions
// above 36, property count M (u32) followed by M triples: name, type code (u32), value text.
// Derived classes append their own arrays behind these.
#include <cstring>
#include <memory>
#include <vector>

#include "base/Log.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "objects/BaseObject.h"

namespace {

constexpr int32_t kLinkRecordSize = 12;

// What one record reads, kept until the record is applied: strings and byte arrays in a block on
// the stack while they fit, each further one in a heap buffer of its own. Reading a record then
// allocates nothing in the common case.
class RecordArrays {
public:
    RecordArrays() = default;
    RecordArrays(const RecordArrays&) = delete;
    RecordArrays& operator=(const RecordArrays&) = delete;

    // The next array as a whole string, however long (its first zero ends it); null when the
    // array is missing.
    const char* String(UChunkFile& file)
    {
        const int32_t length = file.GetCurrentArrayLength();
        if (length >= 0 && size_t(length) < kLocal - m_used) {
            char* text = m_local + m_used;
            if (file.GetNextString(text, length + 1) < 0) return nullptr;
            m_used += size_t(length) + 1;
            return text;
        }
        char* raw = nullptr;
        if (!file.GetNextString(raw)) return nullptr;
        m_heap.emplace_back(raw);
        return raw;
    }

    // The next array, which must be `length` bytes long; null when it is missing or differs.
    const uint8_t* Bytes(UChunkFile& file, int32_t length)
    {
        uint8_t* bytes = nullptr;
        if (length >= 0 && size_t(length) <= kLocal - m_used) {
            bytes = reinterpret_cast<uint8_t*>(m_local + m_used);
            m_used += size_t(length);
        } else {
            m_heap.emplace_back(new char[size_t(length > 0 ? length : 0)]);
            bytes = reinterpret_cast<uint8_t*>(m_heap.back().get());
        }
        return file.GetNextArray(bytes, length) ? bytes : nullptr;
    }

private:
    static constexpr size_t kLocal = 2048;
    char m_local[kLocal];
    size_t m_used = 0;
    std::vector<std::unique_ptr<char[]>> m_heap;
};

}  // namespace

int BaseObject::LoadPhase1(UChunkFile* file, uint32_t version)
{
    if (!file) return -1;
    // The whole record is read before any of it is applied, so a record that does not read whole
    // leaves the object as it was (and the caller drops it).
    const auto refuse = [&](const char* what) {
        _LOG(0, 0, 0, "Level object record (type %u) in '%s' skipped: %s", m_type, file->GetFilename(), what);
        return -1;
    };

    RecordArrays arrays;
    uint32_t type = 0;
    uint32_t id = 0;
    if (!tvk::ReadChunkU32(*file, type)) return refuse("no type");
    // A class knows its own type: a record naming another would make the object pass for an
    // object of that class wherever the type is trusted before a cast.
    if (m_type != 0 && type != m_type) return refuse("the record's type is not the object's class");
    if (!tvk::ReadChunkU32(*file, id)) return refuse("no id");
    // Ids beyond the valid range would wrap the ids that follow them (the next free id, a merge's
    // offset): such a record is refused.
    if (id > MAX_VALID_ID) return refuse("id outside the valid range");
    const char* name = arrays.String(*file);
    if (!name) return refuse("no name");

    uint32_t count_bits = 0;
    if (!tvk::ReadChunkU32(*file, count_bits)) return refuse("no link count");
    const int32_t link_count = int32_t(count_bits);
    const int32_t links_length = file->GetCurrentArrayLength();
    if (link_count < 0 || link_count > links_length / kLinkRecordSize || links_length != link_count * kLinkRecordSize)
        return refuse("the link count does not match the link array");
    const uint8_t* links = arrays.Bytes(*file, links_length);
    if (!links) return refuse("no link array");

    // The property values by reference into `arrays`. A record's few values stay on the stack;
    // more go to the heap as they are read (the count is outside data: nothing is sized by it).
    constexpr uint32_t kLocalValues = 32;
    tvk::PropertyValueText local_values[kLocalValues];
    std::vector<tvk::PropertyValueText> heap_values;
    uint32_t property_count = 0;
    if (version > LAST_VERSION_WITHOUT_PROPERTIES) {
        if (!tvk::ReadChunkU32(*file, property_count)) return refuse("no property count");
        if (property_count > uint32_t(file->GetArraysCountInChunk()) / 3) return refuse("property count beyond the chunk");
        for (uint32_t i = 0; i < property_count; ++i) {
            uint32_t code = 0;
            const char* property = arrays.String(*file);
            const char* text = property && tvk::ReadChunkU32(*file, code) ? arrays.String(*file) : nullptr;
            if (!text) return refuse("property arrays missing");
            const tvk::PropertyValueText value{property, OrrimPropertyType(code), text};
            if (i < kLocalValues) {
                local_values[i] = value;
                continue;
            }
            if (heap_values.empty()) heap_values.assign(local_values, local_values + kLocalValues);
            heap_values.push_back(value);
        }
    }
    tvk::PropertyValueText* values = heap_values.empty() ? local_values : heap_values.data();

    m_type = type;
    if (m_id == NO_ID) SetID(id);
    // Unnamed objects are stored with an empty name; they stay unnamed.
    const char* read_name = name[0] ? name : nullptr;
    const bool keep_unnamed = read_name && m_type == OT_PREFAB_POSITION && std::strstr(file->GetFilename(), ".fab") &&
                              CountByName(read_name) > 0;
    if (!keep_unnamed) SetName(read_name);

    m_links.Resize(link_count);
    for (int32_t i = 0; i < link_count; ++i) {
        const uint8_t* entry = links + size_t(i) * kLinkRecordSize;
        LinkData& link = m_links[i];
        link.linked_id = tvk::LoadLE32(entry);
        link.helper_id = int32_t(tvk::LoadLE32(entry + 4));
        link.direction = int8_t(entry[8]);
        link.linked_object = nullptr;
        link.helper_object = nullptr;
    }
    if (version > LAST_VERSION_WITHOUT_PROPERTIES) m_properties.setValues(values, property_count);
    return 0;
}

int BaseObject::LoadPhase2()
{
    ResolveLinkPointers();
    return 0;
}

int BaseObject::Save(UChunkFile* file, uint32_t, WorldSaveOptions*)
{
    if (!file) return 0;
    tvk::WriteChunkU32(*file, m_type);
    tvk::WriteChunkU32(*file, m_id);
    file->WriteString(GetSafeString(GetName()));

    const int32_t link_count = m_links.GetCount();
    tvk::WriteChunkU32(*file, uint32_t(link_count));
    std::vector<uint8_t> bytes(static_cast<size_t>(link_count) * kLinkRecordSize, 0);
    for (int32_t i = 0; i < link_count; ++i) {
        uint8_t* entry = bytes.data() + size_t(i) * kLinkRecordSize;
        tvk::StoreLE32(entry, m_links[i].linked_id);
        tvk::StoreLE32(entry + 4, uint32_t(m_links[i].helper_id));
        entry[8] = uint8_t(m_links[i].direction);
    }
    file->WriteArray(bytes.data(), int(bytes.size()));

    tvk::PropertyValueMap values;
    m_properties.getValueMap(values);
    tvk::WriteChunkU32(*file, values.GetCount());
    for (auto it = values.Begin(); !it.IsEnd(); ++it) {
        file->WriteString(it.GetKey().c_str());
        tvk::WriteChunkU32(*file, uint32_t(it.GetValue().type));
        file->WriteString(it.GetValue().text.c_str());
    }
    return 0;
}
