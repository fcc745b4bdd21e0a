// PrefabParamList.h: property values grouped by the name of the object they belong to
// (`PrefabParamList`), and the single-parameter record of the older prefab format (`PrefabParam`).
//
// What varies between the objects of a prefab and between its placements is said as property
// values (OrrimPropertyTable.h) per object name. One list type carries the origin values of a
// prefab template, the values and the removal list of a preset, and the values set on one placed
// prefab (PrefabTemplate.h, PrefabPosition.h). The empty name and "~Custom Param~" serve as group
// names there.
//
// Entries are found by the case-sensitive CRC-32 of the object name alone: two names with one CRC
// are one entry. The entry's CRC is stored in files as read and not computed again.
//
// Format inside an open chunk (version 37 and above), one array per item, little-endian:
//   entry count (i32); per entry: object name CRC (u32), object name (zero-terminated), value
//   count (i32), then per value in the map's name order: property name, type code (u32), text.
// Every text is at most 254 characters. Files of version 36 and below hold instead a count and
// that many `PrefabParam` records, which are read and dropped.
//
// Lists come from outside data: `Load` checks every count against what the chunk holds before it
// is used, and refuses (false) a list that does not read whole, leaving the list empty. Not
// thread-safe.
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/baseString.h"
#include "objects/OrrimPropertyType.h"

class UChunkFile;

class PrefabParamList {
public:
    // One object's values.
    struct ObjectValue {
        uint32_t crc = 0;
        baseString name;
        tvk::PropertyValueMap values;
    };

    // The group names of the custom parameters of a preset, and of a placement's own values.
    static constexpr const char* CUSTOM_PARAM_GROUP = "~Custom Param~";
    // The longest object name, property name or value text the reader takes.
    static constexpr uint32_t MAX_TEXT = 254;
    // Files up to this version hold the older format.
    static constexpr uint32_t LAST_OLD_FORMAT_VERSION = 36;
    // The property whose value names an animation file, which is fetched ahead when read.
    static constexpr const char* ANIMATION_FILE_PROPERTY = "2 Animation File";

    PrefabParamList();
    virtual ~PrefabParamList();
    PrefabParamList(const PrefabParamList& other);
    PrefabParamList& operator=(const PrefabParamList& other);

    // With an entry holding the parameter: only the text changes (the stored type stays). With an
    // entry without it: {type, value} goes in. Without an entry: a new entry is appended.
    void addParamValue(const baseString& object, const baseString& parameter, const baseString& value,
                       const OrrimPropertyType& type);
    // Copies the text into `out` when the object's entry holds the parameter; `out` is left as it
    // was otherwise. The type is not used.
    void getParamValue(const baseString& object, const baseString& parameter, baseString& out,
                       const OrrimPropertyType& type) const;
    // False when the entry or the parameter is missing; an entry left without values goes.
    bool removeParam(const baseString& object, const baseString& parameter);
    // `out` becomes a copy of the object's values when it has an entry; unchanged otherwise.
    void getPropertiesValueMapForObject(const char* object, tvk::PropertyValueMap& out) const;
    // A new entry with a copy of the values when the object has none; an existing entry stays as
    // it is (the first values stored for a name win).
    void setPropertiesValueMapForObject(const char* object, const tvk::PropertyValueMap& values);
    // The object's values without a copy; null when it has no entry.
    const tvk::PropertyValueMap* findValues(const char* object) const;

    bool isEmpty() const { return m_entries.GetCount() == 0; }
    int32_t getCount() const { return m_entries.GetCount(); }
    const ObjectValue& getEntry(int32_t index) const { return m_entries.GetData()[index]; }
    // Destroys every entry and frees the array.
    void Release();

    // Writes the list into the chunk being written; true.
    bool Save(UChunkFile* file) const;
    // Replaces the list by the one at the chunk's cursor (see the header comment); false, with
    // the list empty, when it cannot be read whole.
    bool Load(UChunkFile* file, const uint32_t& version);

protected:
    ObjectValue* findObjectValue(const baseString& object);
    void removeObjectValue(ObjectValue* entry);

private:
    const ObjectValue* findEntry(const char* object) const;
    ObjectValue& AppendEntry(const char* name, uint32_t crc);
    bool LoadCurrent(UChunkFile& file);

    // Grows by one entry at a time; removal keeps the order.
    SimpleListDynamic<ObjectValue, 1, 0> m_entries;
};

// One parameter of an old-format list: a parameter name, a value text and an optional object
// name, with the CRCs of the two names. Its value can hold a flag list: words in parentheses
// separated by single blanks, "(a b c)", edited with `AddFlag` and `AddFlags`.
class PrefabParam {
public:
    // The longest texts the record reader takes.
    static constexpr uint32_t MAX_TEXT = 1023;

    PrefabParam() = default;
    virtual ~PrefabParam();
    PrefabParam(const PrefabParam& other);
    PrefabParam& operator=(const PrefabParam& other);

    // Copies (null clears); the CRCs are not updated.
    void SetParamName(const char* text) { SetText(m_param_name, text); }
    void SetParamValue(const char* text) { SetText(m_param_value, text); }
    void SetObjectName(const char* text) { SetText(m_object_name, text); }
    const char* GetParamName() const { return m_param_name; }
    const char* GetParamValue() const { return m_param_value; }
    const char* GetObjectName() const { return m_object_name; }
    uint32_t GetParamNameCRC() const { return m_param_name_crc; }
    uint32_t GetObjectNameCRC() const { return m_object_name_crc; }
    // Both CRCs from the texts (0 for a null text).
    void CalcCRC();

    // The record: parameter name, value text, object name or an empty array.
    bool Save(UChunkFile* file) const;
    // False when the record does not read whole (a text beyond MAX_TEXT, a missing array).
    bool Load(UChunkFile* file, const uint32_t& version);

    // Adds or removes one word of the flag list in the value (a list that would grow beyond
    // MAX_TEXT characters stays as it is).
    void AddFlag(const char* flag, bool add);
    // The same for every blank-separated word of a list such as "(a b)".
    void AddFlags(const char* flags, bool add);

private:
    static void SetText(char*& field, const char* text);

    char* m_param_name = nullptr;
    char* m_param_value = nullptr;
    char* m_object_name = nullptr;
    uint32_t m_param_name_crc = 0;
    uint32_t m_object_name_crc = 0;
};
