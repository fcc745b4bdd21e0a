/*
 * Turns values, strings, object references and flags into bytes and back. Typed reads and writes
 * all go through ReadArray or WriteArray, which check the bounds and share one position. The
 * tables live beside the buffer and survive Initialize and Reset, so one set of indices can serve
 * many buffers. While saving, an object needs its index from StoreObject or AddObject before
 * WriteObject can refer to it; while loading, the tables are sized first, RestoreObject fills
 * slots and ReadObject resolves them.
 */
#include "foundation/scStream.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "foundation/StringHash.h"

namespace {

constexpr uint32_t kBitsPerByte = 8;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffer and position

void scStream::Initialize(void* buffer, int capacity, int readable)
{
    m_buffer = static_cast<uint8_t*>(buffer);
    m_position = 0;
    if (!m_buffer) {
        m_capacity = m_readable_end = 0;
        return;
    }
    m_capacity = capacity > 0 ? uint32_t(capacity) : 0;
    // Reads never pass the buffer, whatever readable length is claimed.
    m_readable_end = readable > 0 ? std::min(uint32_t(readable), m_capacity) : 0;
}

// Writing does not raise the readable end, so Reset(GetDataSize()) makes the bytes just written
// readable.
void scStream::Reset(uint32_t n)
{
    m_position = 0;
    m_readable_end = std::min(n, m_capacity);
}

bool scStream::Seek(uint32_t position)
{
    // The limit itself is a legal position: with a readable end of 10, Seek(10) succeeds and
    // Seek(11) fails.
    uint32_t limit = m_readable_end ? m_readable_end : m_capacity;
    if (limit == 0 || position > limit) return false;
    m_position = position;
    return true;
}

void* scStream::WriteArray(const void* data, uint32_t size)
{
    // Seek, Reset and the size checks keep the position within the capacity, so the subtraction in
    // FitsWrite cannot wrap. A size of 0 succeeds and returns the current address.
    if (!m_buffer || !FitsWrite(size)) return nullptr;
    uint8_t* at = m_buffer + m_position;
    if (size) std::memcpy(at, data, size);
    m_position += size;
    return at;
}

bool scStream::WriteByte(uint8_t v) { return WriteArray(&v, 1) != nullptr; }

bool scStream::WriteWord(uint16_t v)
{
    uint8_t bytes[2];
    tvk::StoreLE16(bytes, v);
    return WriteArray(bytes, sizeof bytes) != nullptr;
}

bool scStream::WriteDWord(uint32_t v)
{
    uint8_t bytes[4];
    tvk::StoreLE32(bytes, v);
    return WriteArray(bytes, sizeof bytes) != nullptr;
}

bool scStream::WriteFloat(float v)
{
    uint8_t bytes[4];
    tvk::StoreLEFloat(bytes, v);
    return WriteArray(bytes, sizeof bytes) != nullptr;
}

bool scStream::WriteDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t bytes[8];
    tvk::StoreLE32(bytes, uint32_t(bits));
    tvk::StoreLE32(bytes + 4, uint32_t(bits >> 32));
    return WriteArray(bytes, sizeof bytes) != nullptr;
}

bool scStream::WritePackedWord(uint32_t v)
{
    if (v > MAX_INDEX) return false;
    // 254 becomes the single byte FE, 255 becomes FF FF 00 and 300 becomes FF 2C 01. The three
    // bytes go out in one WriteArray, so a full buffer never keeps a lone escape.
    if (v < PACKED_ESCAPE) return WriteByte(uint8_t(v));
    uint8_t bytes[3] = {PACKED_ESCAPE, 0, 0};
    tvk::StoreLE16(bytes + 1, uint16_t(v));
    return WriteArray(bytes, sizeof bytes) != nullptr;
}

const void* scStream::ReadArray(void* out, uint32_t size)
{
    if (!m_buffer || !FitsRead(size)) return nullptr;
    const uint8_t* at = m_buffer + m_position;
    if (size) std::memcpy(out, at, size);
    m_position += size;
    return at;
}

const void* scStream::ReadByte(uint8_t& v) { return ReadArray(&v, 1); }

const void* scStream::ReadWord(uint16_t& v, bool)
{
    uint8_t bytes[2];
    const void* at = ReadArray(bytes, sizeof bytes);
    if (at) v = tvk::LoadLE16(bytes);
    return at;
}

const void* scStream::ReadDWord(uint32_t& v, bool)
{
    uint8_t bytes[4];
    const void* at = ReadArray(bytes, sizeof bytes);
    if (at) v = tvk::LoadLE32(bytes);
    return at;
}

const void* scStream::ReadPackedWord(uint16_t& v, bool)
{
    uint32_t start = m_position;
    uint8_t first = 0;
    const void* at = ReadByte(first);
    if (!at) return nullptr;
    if (first != PACKED_ESCAPE) {
        v = first;
        return at;
    }
    uint16_t wide = 0;
    if (!ReadWord(wide)) {
        // The escape byte was already consumed; stepping back keeps the failed read from moving
        // the position.
        m_position = start;
        return nullptr;
    }
    v = wide;
    return at;
}

bool scStream::ReadFloat(float& v)
{
    uint8_t bytes[4];
    if (!ReadArray(bytes, sizeof bytes)) return false;
    v = tvk::LoadLEFloat(bytes);
    return true;
}

bool scStream::ReadDouble(double& v)
{
    uint8_t bytes[8];
    if (!ReadArray(bytes, sizeof bytes)) return false;
    uint64_t bits = tvk::LoadLE64(bytes);
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Strings

uint32_t scStream::AddString(const char* text, bool findExisting)
{
    if (!text) return 0;
    uint32_t hash = 0;
    if (findExisting) {
        hash = tvk::scStringHash(text);
        const StringInfo* entries = m_strings.GetDataPtr();
        // An entry added without findExisting has hash 0, so this search misses it unless the text
        // itself hashes to 0.
        for (uint32_t i = 0; i < m_strings.GetCount(); ++i)
            if (entries[i].hash == hash && entries[i].text && std::strcmp(entries[i].text, text) == 0) return i + 1;
    }
    return m_strings.Add(StringInfo{text, uint32_t(std::strlen(text)), hash}) + 1;
}

const char* scStream::GetString(uint32_t index) const
{
    return index == 0 ? nullptr : m_strings.Get(index - 1).text;
}

bool scStream::InsertString(uint32_t slot, const char* text)
{
    if (slot >= m_strings.GetCount()) return false;
    StringInfo info;
    // A null text stores an empty entry, which GetString answers as null. The hash is filled in so
    // that AddString can find the text later.
    if (text) info = StringInfo{text, uint32_t(std::strlen(text)), tvk::scStringHash(text)};
    return m_strings.Replace(slot, info);
}

void scStream::SetNumStrings(uint32_t n) { m_strings.SetCount(n); }

uint32_t scStream::CalcStringsSize() const
{
    uint32_t size = 0;
    const StringInfo* entries = m_strings.GetDataPtr();
    for (uint32_t i = 0; i < m_strings.GetCount(); ++i) size += entries[i].length + 1;
    return size;
}

bool scStream::DumpStrings(std::unique_ptr<char[]>& out, uint32_t& size) const
{
    size = CalcStringsSize();
    out = std::make_unique<char[]>(size ? size : 1);
    char* at = out.get();
    const StringInfo* entries = m_strings.GetDataPtr();
    for (uint32_t i = 0; i < m_strings.GetCount(); ++i) {
        // An empty entry still gets its terminator, matching the length + 1 counted by
        // CalcStringsSize: "ab", an unfilled slot and "c" give 3 + 1 + 2 = 6 bytes.
        if (entries[i].length) std::memcpy(at, entries[i].text, entries[i].length);
        at[entries[i].length] = '\0';
        at += entries[i].length + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Objects and processes

void scStream::IndexObject(const scClass* object, uint32_t index)
{
    auto [it, added] = m_object_index.try_emplace(object, index);
    // One object may be restored into two slots; the lower index wins, so indices 5 and 2 leave 2
    // in the map, whichever came first.
    if (!added && index < it->second) it->second = index;
}

uint32_t scStream::AddObject(const scClass* object)
{
    if (!object) return 0;
    auto it = m_object_index.find(object);
    if (it != m_object_index.end()) return it->second;
    uint32_t index = m_objects.Add(object) + 1;
    IndexObject(object, index);
    return index;
}

bool scStream::WriteIndex(uint32_t index)
{
    if (index > MAX_INDEX) return false;
    return WriteWord(uint16_t(index));
}

bool scStream::StoreObject(const scClass* object)
{
    // Space is checked before AddObject, so a full buffer does not add an object whose index was
    // never written.
    if (!object || !FitsWrite(2)) return false;
    return WriteIndex(AddObject(object));
}

bool scStream::WriteObject(const scClass* object)
{
    if (!object) return WriteIndex(0);
    auto it = m_object_index.find(object);
    return it != m_object_index.end() && WriteIndex(it->second);
}

bool scStream::ReadObject(const scClass** out)
{
    uint16_t index = 0;
    if (!ReadWord(index)) return false;
    const scClass* object = index ? GetObjectA(index) : nullptr;
    if (out) *out = object;
    return index == 0 || object != nullptr;
}

bool scStream::RestoreObject(const scClass* object)
{
    uint16_t index = 0;
    if (!object || !ReadWord(index)) return false;
    // GetObjectA answers null both for an empty slot and past the table, hence the separate range
    // test below.
    const scClass* held = GetObjectA(index);
    if (index == 0 || index > m_objects.GetCount() || (held && held != object)) return false;
    m_objects.Replace(index - 1u, object);
    IndexObject(object, index);
    return true;
}

const scClass* scStream::GetObjectA(uint32_t index) const
{
    return index == 0 ? nullptr : m_objects.Get(index - 1);
}

void scStream::SetNumObjects(uint32_t n)
{
    m_objects.SetCount(n);
    // The old indices belong to the discarded table; if kept, AddObject would return them for
    // objects the new one does not hold.
    m_object_index.clear();
}

uint32_t scStream::AddProcess(const scProcess* process)
{
    if (!process) return 0;
    uint32_t found = m_processes.GetIndex(process);
    return (found != scArray<const scProcess*>::kNotFound ? found : m_processes.Add(process)) + 1;
}

const scProcess* scStream::GetProcess(uint32_t index) const
{
    return index == 0 ? nullptr : m_processes.Get(index - 1);
}

// ---------------------------------------------------------------------------------------------
// Flags

void scStream::WriteFlag(bool value)
{
    uint32_t byte = m_flag_cursor / kBitsPerByte;
    while (m_flags.GetCount() <= byte) m_flags.Add(0);
    uint8_t bit = uint8_t(1u << (m_flag_cursor % kBitsPerByte));
    // Fetched only after the loop above, since Add may replace the block. At cursor 10 this is
    // byte 1 and the bit is 4.
    uint8_t& slot = m_flags.GetDataPtr()[byte];
    slot = value ? uint8_t(slot | bit) : uint8_t(slot & ~bit);
    ++m_flag_cursor;
}

bool scStream::ReadFlag(bool& out)
{
    out = false;
    uint32_t byte = m_flag_cursor / kBitsPerByte;
    // WriteFlag does not raise m_flag_count, so flags become readable only through SetNumFlags. A
    // failed read leaves the cursor where it is.
    if (m_flag_cursor >= m_flag_count || byte >= m_flags.GetCount()) return false;
    out = (m_flags.GetDataPtr()[byte] >> (m_flag_cursor % kBitsPerByte)) & 1u;
    ++m_flag_cursor;
    return true;
}

void scStream::SetNumFlags(uint32_t n)
{
    m_flag_count = n;
    // The sum is taken in 64 bits because n + 7 would wrap for n near 2^32 and give too few bytes.
    // For n = 10 it is 17 / 8 = 2. The bytes start zeroed, so the saved bits must be copied in
    // afterwards through GetFlagsPtr.
    m_flags.SetCount(uint32_t((uint64_t(n) + kBitsPerByte - 1) / kBitsPerByte));
    m_flag_cursor = 0;
}
