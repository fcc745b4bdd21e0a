/*
 * Keeps property values in a flat list of entries, one per object name, and edits, writes and
 * reads that list. Lookups by object share one linear search on the name's CRC, and new entries go
 * in through one append helper that does not look for duplicates itself. Loading empties the list,
 * then branches on the version: newer data fills the entries, older data is only parsed through
 * the single-record class. That class owns three heap strings and edits a flag list inside its
 * value text. Both readers hand animation file names on for prefetching as they go.
 */
#include "objects/PrefabParamList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "objects/AnimationPrefetchSeam.h"

namespace {

// Each entry holds at least three arrays (CRC, name, value count), each value three (name, type,
// text), each old-format record three: a count beyond a third of the chunk's arrays cannot be.
constexpr uint32_t kArraysPerItem = 3;

// With 10 arrays in the chunk a count of 3 passes and 4 does not. This bounds the reservation and
// the loops that counts from the file drive.
bool CountFits(const UChunkFile& file, int32_t count)
{
    return count >= 0 && uint32_t(count) <= uint32_t(file.GetArraysCountInChunk()) / kArraysPerItem;
}

// Called for every value read, so other property names leave at once. Without an installed seam
// nothing is fetched. The flag passed on is false in the editor version.
void PrefetchAnimation(const char* property, const char* file)
{
    if (std::strcmp(property, PrefabParamList::ANIMATION_FILE_PROPERTY) != 0) return;
    if (tvk::AnimationPrefetchSeam* clips = tvk::AnimationPrefetchSeam::Installed())
        clips->PrefetchAnimation(file, !g_is_editor_version);
}

}  // namespace

// ---- PrefabParamList ----------------------------------------------------------------------------

PrefabParamList::PrefabParamList() = default;

PrefabParamList::~PrefabParamList() = default;

PrefabParamList::PrefabParamList(const PrefabParamList& other) : m_entries(other.m_entries) {}

PrefabParamList& PrefabParamList::operator=(const PrefabParamList& other)
{
    // Releasing first would empty the source as well if a list were assigned to itself.
    if (this != &other) {
        Release();
        m_entries = other.m_entries;
    }
    return *this;
}

PrefabParamList::ObjectValue* PrefabParamList::findObjectValue(const baseString& object)
{
    // The cast only gives back the write access this non-const method already has to its own
    // entries.
    return const_cast<ObjectValue*>(findEntry(object.c_str()));
}

const PrefabParamList::ObjectValue* PrefabParamList::findEntry(const char* object) const
{
    const uint32_t crc = CalcStringCRC32(object);
    // The first match wins, which matters when a loaded list holds two entries with one CRC.
    for (const ObjectValue& entry : m_entries)
        if (entry.crc == crc) return &entry;
    return nullptr;
}

void PrefabParamList::removeObjectValue(ObjectValue* entry)
{
    // The index is the distance from the start of the array, so the pointer must come from this
    // list and predate no reallocation.
    const int32_t index = int32_t(entry - m_entries.GetData());
    if (index < 0 || index >= m_entries.GetCount()) return;
    const int32_t free_before = m_entries.GetCapacity() - m_entries.GetCount();
    m_entries.RemoveAt(index);
    // Gives back one slot when at least two were free before the removal: with capacity 5 and 3
    // entries, 2 entries remain and the capacity becomes 4.
    if (free_before >= 2) m_entries.Resize(m_entries.GetCapacity() - 1);
}

// The caller must have checked that no entry has this CRC if it wants one entry per object. The
// reference points into the array, so it holds only until the list next grows or shrinks.
PrefabParamList::ObjectValue& PrefabParamList::AppendEntry(const char* name, uint32_t crc)
{
    ObjectValue entry;
    entry.crc = crc;
    entry.name = name;
    const int32_t index = m_entries.Add(std::move(entry));
    return m_entries.GetData()[index];
}

void PrefabParamList::addParamValue(const baseString& object, const baseString& parameter, const baseString& value,
                                    const OrrimPropertyType& type)
{
    ObjectValue* entry = findObjectValue(object);
    if (!entry) entry = &AppendEntry(object.c_str(), CalcStringCRC32(object.c_str()));
    // Inserting never replaces, so this search is what keeps a parameter from being stored twice.
    auto it = entry->values.Find(parameter);
    if (!it.IsEnd()) {
        it.GetValue().text = value;
        return;
    }
    OrrimPropertyValue typed;
    typed.type = type;
    typed.text = value;
    entry->values.InsertMulti(parameter, std::move(typed));
}

void PrefabParamList::getParamValue(const baseString& object, const baseString& parameter, baseString& out,
                                    const OrrimPropertyType&) const
{
    const ObjectValue* entry = findEntry(object.c_str());
    if (!entry) return;
    auto it = entry->values.Find(parameter);
    if (!it.IsEnd()) out = it.GetValue().text;
}

bool PrefabParamList::removeParam(const baseString& object, const baseString& parameter)
{
    ObjectValue* entry = findObjectValue(object);
    if (!entry) return false;
    auto it = entry->values.Find(parameter);
    if (it.IsEnd()) return false;
    entry->values.EraseAt(it);
    // `entry` must not be used after this, as its slot is removed or taken by the next entry.
    if (entry->values.IsEmpty()) removeObjectValue(entry);
    return true;
}

void PrefabParamList::getPropertiesValueMapForObject(const char* object, tvk::PropertyValueMap& out) const
{
    if (const ObjectValue* entry = findEntry(object)) out = entry->values;
}

void PrefabParamList::setPropertiesValueMapForObject(const char* object, const tvk::PropertyValueMap& values)
{
    if (findEntry(object)) return;
    AppendEntry(GetSafeString(object), CalcStringCRC32(object)).values = values;
}

const tvk::PropertyValueMap* PrefabParamList::findValues(const char* object) const
{
    const ObjectValue* entry = findEntry(object);
    return entry ? &entry->values : nullptr;
}

void PrefabParamList::Release() { m_entries.Free(); }

bool PrefabParamList::Save(UChunkFile* file) const
{
    if (!file) return true;
    tvk::WriteChunkU32(*file, uint32_t(m_entries.GetCount()));
    for (const ObjectValue& entry : m_entries) {
        tvk::WriteChunkU32(*file, entry.crc);
        file->WriteString(entry.name.c_str());
        tvk::WriteChunkU32(*file, entry.values.GetCount());
        // Equal names come out in insertion order and the reader inserts them in file order, so
        // their relative order survives a save and load.
        for (auto it = entry.values.Begin(); !it.IsEnd(); ++it) {
            file->WriteString(it.GetKey().c_str());
            tvk::WriteChunkU32(*file, uint32_t(it.GetValue().type));
            file->WriteString(it.GetValue().text.c_str());
        }
    }
    return true;
}

bool PrefabParamList::Load(UChunkFile* file, const uint32_t& version)
{
    Release();
    if (!file) return false;
    if (version > LAST_OLD_FORMAT_VERSION) {
        if (LoadCurrent(*file)) return true;
        // The reader appends as it goes, so a failure midway leaves entries behind that have to be
        // dropped here.
        Release();
        _LOG(0, 0, 0, "Prefab parameter list in '%s' refused: it does not read whole", file->GetFilename());
        return false;
    }
    // The older lists are read and dropped: their records no longer mean anything.
    uint32_t bits = 0;
    if (!tvk::ReadChunkU32(*file, bits)) return false;
    const int32_t count = int32_t(bits);
    if (count <= 0) return true;
    if (!CountFits(*file, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        PrefabParam record;
        // The record is discarded, yet reading it can still ask for an animation prefetch.
        if (!record.Load(file, version)) return false;
    }
    return true;
}

bool PrefabParamList::LoadCurrent(UChunkFile& file)
{
    uint32_t bits = 0;
    if (!tvk::ReadChunkU32(file, bits)) return false;
    const int32_t count = int32_t(bits);
    // A zero or negative count is an empty list, not a failure: 0xFFFFFFFF reads as -1 and
    // succeeds. A negative value count inside an entry, in contrast, is refused by `CountFits`.
    if (count <= 0) return true;
    // Room for every entry at once, for a count the chunk can hold.
    if (!CountFits(file, count)) return false;
    m_entries.Resize(count);

    char name[MAX_TEXT + 1];
    char property[MAX_TEXT + 1];
    char text[MAX_TEXT + 1];
    for (int32_t i = 0; i < count; ++i) {
        uint32_t crc = 0;
        uint32_t value_bits = 0;
        if (!tvk::ReadChunkU32(file, crc) || file.GetNextString(name, sizeof name) < 0 ||
            !tvk::ReadChunkU32(file, value_bits) || !CountFits(file, int32_t(value_bits)))
            return false;
        // The stored CRC is taken as it is and no search is made, so the entries match the file
        // one for one. The reference is used only until the next append.
        ObjectValue& entry = AppendEntry(name, crc);
        for (uint32_t j = 0; j < value_bits; ++j) {
            uint32_t type = 0;
            if (file.GetNextString(property, sizeof property) < 0 || !tvk::ReadChunkU32(file, type) ||
                file.GetNextString(text, sizeof text) < 0)
                return false;
            OrrimPropertyValue value;
            // The code is kept without a range check; the enum has a fixed 32-bit base, so a
            // number outside the table is stored unchanged.
            value.type = OrrimPropertyType(type);
            value.text = text;
            entry.values.InsertMulti(baseString(property), std::move(value));
            // Asked for at once, before the rest of the list is known to read.
            PrefetchAnimation(property, text);
        }
    }
    return true;
}

// ---- PrefabParam --------------------------------------------------------------------------------

PrefabParam::~PrefabParam()
{
    delete[] m_param_name;
    delete[] m_param_value;
    delete[] m_object_name;
}

PrefabParam::PrefabParam(const PrefabParam& other)
{
    // The fields start out null through their initializers, so the delete inside `SetText` has
    // nothing to free here.
    SetText(m_param_name, other.m_param_name);
    SetText(m_param_value, other.m_param_value);
    SetText(m_object_name, other.m_object_name);
    m_param_name_crc = other.m_param_name_crc;
    m_object_name_crc = other.m_object_name_crc;
}

PrefabParam& PrefabParam::operator=(const PrefabParam& other)
{
    if (this != &other) {
        SetText(m_param_name, other.m_param_name);
        SetText(m_param_value, other.m_param_value);
        SetText(m_object_name, other.m_object_name);
        m_param_name_crc = other.m_param_name_crc;
        m_object_name_crc = other.m_object_name_crc;
    }
    return *this;
}

// The copy is made before the old text is freed, so `text` may be the field's own current string.
void PrefabParam::SetText(char*& field, const char* text)
{
    char* copy = nullptr;
    if (text) {
        const size_t length = std::strlen(text);
        copy = new char[length + 1];
        std::memcpy(copy, text, length + 1);
    }
    delete[] field;
    field = copy;
}

void PrefabParam::CalcCRC()
{
    m_param_name_crc = CalcStringCRC32(m_param_name);
    m_object_name_crc = CalcStringCRC32(m_object_name);
}

bool PrefabParam::Save(UChunkFile* file) const
{
    if (!file) return false;
    file->WriteString(GetSafeString(m_param_name));
    file->WriteString(GetSafeString(m_param_value));
    if (m_object_name) file->WriteString(m_object_name);
    else file->WriteArray(nullptr, 0);
    return true;
}

bool PrefabParam::Load(UChunkFile* file, const uint32_t&)
{
    if (!file) return false;
    char name[MAX_TEXT + 1];
    char value[MAX_TEXT + 1];
    if (file->GetNextString(name, sizeof name) < 0 || file->GetNextString(value, sizeof value) < 0) return false;
    // Checked before the length is asked for, so that a missing third array is refused and not
    // taken for an empty one.
    if (file->IsArraysFinished()) return false;
    SetParamName(name);
    SetParamValue(value);
    PrefetchAnimation(name, value);
    if (file->GetCurrentArrayLength() == 0) {
        file->SkipNextArray();
        SetObjectName(nullptr);
    } else {
        char object[MAX_TEXT + 1];
        if (file->GetNextString(object, sizeof object) < 0) return false;
        SetObjectName(object);
    }
    // The setters leave the CRCs alone, so they are computed once all the texts are in place.
    CalcCRC();
    return true;
}

void PrefabParam::AddFlag(const char* flag, bool add)
{
    if (!flag) return;
    if (!m_param_value) {
        const std::string text = add ? "(" + std::string(flag) + ")" : std::string("()");
        SetParamValue(text.c_str());
        return;
    }
    std::string text(m_param_value, std::min<size_t>(std::strlen(m_param_value), MAX_TEXT));
    const std::string word(flag);
    // The delimiters make only whole words match: "ab" is not found in "(abc)". The index of the
    // matching pattern tells the removal below where the word stands: first, last, in the middle
    // or alone.
    const std::string patterns[] = {"(" + word + " ", " " + word + ")", " " + word + " ", "(" + word + ")"};
    size_t at = std::string::npos;
    int found = -1;
    for (int i = 0; i < 4 && found < 0; ++i) {
        at = text.find(patterns[i]);
        if (at != std::string::npos) found = i;
    }
    // From "(a b c)", removing "a" cuts "a " and gives "(b c)", while removing "b" cuts " b" and
    // gives "(a c)". Only the first match is removed.
    if (found >= 0 && !add) {
        // The word goes with one neighbouring blank: after it when it opens the list, before it
        // otherwise; alone in the list it leaves "()".
        if (found == 0) text.erase(at + 1, word.size() + 1);
        else if (found == 3) text.erase(at + 1, word.size());
        else text.erase(at, word.size() + 1);
    } else if (found < 0 && add) {
        // The last character is taken to be the closing parenthesis and is put back after the
        // word: "(a b)" plus "c" becomes "(a b c)". For "()" only "(" remains, so no blank is
        // added and the result is "(c)".
        if (!text.empty()) text.pop_back();
        if (text != "(") text += ' ';
        text += word;
        text += ')';
        // The list is edited in a buffer of MAX_TEXT characters: a longer result is not taken.
        if (text.size() > MAX_TEXT) return;
    } else {
        // The list is already as asked, so the stored text is not replaced.
        return;
    }
    SetParamValue(text.c_str());
}

void PrefabParam::AddFlags(const char* flags, bool add)
{
    if (!flags) return;
    // Working on a copy lets `flags` be this record's own value, which `AddFlag` frees while the
    // loop runs.
    std::string list(flags);
    if (!list.empty() && list.front() == '(') list.erase(0, 1);
    // "(a b)" has become "a b)" and now turns into "a b ", from which the loop takes "a" and then
    // "b".
    if (!list.empty() && list.back() == ')') list.back() = ' ';
    size_t start = 0;
    while (start < list.size()) {
        const size_t blank = list.find(' ', start);
        const size_t end = blank == std::string::npos ? list.size() : blank;
        // Repeated blanks give an empty word, which is skipped. Each word is a separate edit, so
        // one that would make the list too long is left out while a shorter one after it can still
        // go in.
        if (end > start) AddFlag(list.substr(start, end - start).c_str(), add);
        start = end + 1;
    }
}
