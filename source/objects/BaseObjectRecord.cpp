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

#include "core/Log.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/ByteOrder.h"
#include "objects/BaseObject.h"

namespace {

constexpr int32_t kLinkRecordSize = 12;
constexpr size_t kShortString = 256;

// The next array as a whole string, however long (its first zero ends it). Short strings are
// read into the caller's buffer; longer ones into `heap`. Null when the array is missing.
const char* ReadString(UChunkFile& file, char (&buffer)[kShortString], std::unique_ptr<char[]>& heap)
{
    if (file.GetNextString(buffer, int(sizeof buffer)) >= 0) return buffer;
    char* raw = nullptr;
    if (!file.GetNextString(raw)) return nullptr;
    heap.reset(raw);
    return raw;
}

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

    uint32_t type = 0;
    uint32_t id = 0;
    if (!tvk::ReadChunkU32(*file, type)) return refuse("no type");
    if (!tvk::ReadChunkU32(*file, id)) return refuse("no id");
    char name_buffer[kShortString];
    std::unique_ptr<char[]> name_heap;
    const char* name = ReadString(*file, name_buffer, name_heap);
    if (!name) return refuse("no name");

    uint32_t count_bits = 0;
    if (!tvk::ReadChunkU32(*file, count_bits)) return refuse("no link count");
    const int32_t link_count = int32_t(count_bits);
    const int32_t links_length = file->GetCurrentArrayLength();
    if (link_count < 0 || link_count > links_length / kLinkRecordSize || links_length != link_count * kLinkRecordSize)
        return refuse("the link count does not match the link array");
    std::vector<uint8_t> links(static_cast<size_t>(links_length));
    if (!file->GetNextArray(links.data(), links_length)) return refuse("no link array");

    tvk::PropertyValueMap values;
    if (version > LAST_VERSION_WITHOUT_PROPERTIES) {
        uint32_t property_count = 0;
        if (!tvk::ReadChunkU32(*file, property_count)) return refuse("no property count");
        if (property_count > uint32_t(file->GetArraysCountInChunk()) / 3) return refuse("property count beyond the chunk");
        for (uint32_t i = 0; i < property_count; ++i) {
            char property_buffer[kShortString];
            char text_buffer[kShortString];
            std::unique_ptr<char[]> property_heap;
            std::unique_ptr<char[]> text_heap;
            uint32_t code = 0;
            const char* property = ReadString(*file, property_buffer, property_heap);
            const char* text = property && tvk::ReadChunkU32(*file, code) ? ReadString(*file, text_buffer, text_heap) : nullptr;
            if (!text) return refuse("property arrays missing");
            OrrimPropertyValue value;
            value.type = OrrimPropertyType(code);
            value.text = text;
            values.InsertMulti(baseString(property), std::move(value));
        }
    }

    m_type = type;
    if (m_id == NO_ID) SetID(id);
    // Unnamed objects are stored with an empty name; they stay unnamed.
    const char* read_name = name[0] ? name : nullptr;
    const bool keep_unnamed = read_name && m_type == OT_PREFAB_POSITION && std::strstr(file->GetFilename(), ".fab") &&
                              CountByName(read_name) > 0;
    if (!keep_unnamed) SetName(read_name);

    m_links.Resize(link_count);
    for (int32_t i = 0; i < link_count; ++i) {
        const uint8_t* entry = links.data() + size_t(i) * kLinkRecordSize;
        LinkData& link = m_links[i];
        link.linked_id = tvk::LoadLE32(entry);
        link.helper_id = int32_t(tvk::LoadLE32(entry + 4));
        link.direction = int8_t(entry[8]);
        link.linked_object = nullptr;
        link.helper_object = nullptr;
    }
    if (version > LAST_VERSION_WITHOUT_PROPERTIES) m_properties.setValueMap(values);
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
