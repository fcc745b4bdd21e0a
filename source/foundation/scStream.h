// scStream.h: the save-state stream every saveable class writes itself to and reads itself from.
//
// A byte buffer supplied by the caller (never freed here) plus three tables that grow while
// objects write and that span the whole save:
//   - strings: each text is stored once and written as its 1-based index (0 = null); the texts
//     are NOT copied, so they must outlive the stream;
//   - objects (and processes): references between objects are written as 16-bit 1-based indices
//     (0 = null), so a stream holds at most 65535 objects;
//   - flags: booleans packed one bit each, least significant bit first.
// The save file stores the tables after the data as the "Strings" and "Flags" chunks; a loader
// fills the tables first (SetNumObjects / SetNumStrings + InsertString / SetNumFlags) and then
// reads each data chunk through the buffer (Reset with the chunk's size).
//
// Multi-byte values are little-endian. Packed words are one byte for values up to 254, else the
// byte 255 and the 16-bit value.
//
// A stream being loaded holds outside input: a read that would pass the readable end fails
// without moving (null or false), an index that the tables do not hold resolves to null with
// failure, and a flag past the flag count reads as false with failure. Every operation reports failure by
// its result and leaves the stream usable. One thread at a time; a stream is never copied.
#pragma once

#include <memory>
#include <unordered_map>

#include "base/Types.h"
#include "foundation/scArray.h"

class scClass;
class scProcess;

class scStream {
public:
    struct StringInfo {
        const char* text = nullptr;  // borrowed
        uint32_t length = 0;
        uint32_t hash = 0;  // the save-state string hash; 0 when added without de-duplication
    };

    static constexpr uint32_t MAX_INDEX = 0xFFFF;  // indices are written as 16 bits
    static constexpr uint8_t PACKED_ESCAPE = 255;

    scStream() = default;
    virtual ~scStream() = default;
    scStream(const scStream&) = delete;
    scStream& operator=(const scStream&) = delete;

    // ---- Buffer and position
    // Position 0; readable end and capacity as given (both 0 for a null buffer or negative sizes).
    void Initialize(void* buffer, int capacity, int readable);
    // Position 0, readable end min(n, capacity).
    void Reset(uint32_t n);
    // Within the readable end, or the capacity while the readable end is 0.
    bool Seek(uint32_t position);

    // The address written, or null (nothing written) when it does not fit the capacity.
    void* WriteArray(const void* data, uint32_t size);
    bool WriteByte(uint8_t v);
    bool WriteWord(uint16_t v);
    bool WriteDWord(uint32_t v);
    bool WriteFloat(float v);
    bool WriteDouble(double v);
    // Refuses values above 0xFFFF.
    bool WritePackedWord(uint32_t v);

    // The address read, or null (nothing read, position unchanged) past the readable end. The
    // bool arguments are kept for callers and have no effect.
    const void* ReadArray(void* out, uint32_t size);
    const void* ReadByte(uint8_t& v);
    const void* ReadWord(uint16_t& v, bool = false);
    const void* ReadDWord(uint32_t& v, bool = false);
    const void* ReadPackedWord(uint16_t& v, bool = false);
    bool ReadFloat(float& v);
    bool ReadDouble(double& v);

    uint8_t* GetData() const { return m_buffer; }
    uint32_t GetDataSize() const { return m_position; }
    uint32_t GetMaxReadDataSize() const { return m_readable_end; }
    uint32_t GetCapacity() const { return m_capacity; }

    // ---- String table (1-based indices, 0 = null)
    // With findExisting, the index of an equal text already in the table (case-sensitive).
    uint32_t AddString(const char* text, bool findExisting);
    // Null for 0, for an index beyond the table and for a slot not filled.
    const char* GetString(uint32_t index) const;
    // Fills the 0-based slot of a pre-sized table; false beyond the count.
    bool InsertString(uint32_t slot, const char* text);
    // n empty entries.
    void SetNumStrings(uint32_t n);
    uint32_t GetNumStrings() const { return m_strings.GetCount(); }
    // The bytes of all texts with their terminators.
    uint32_t CalcStringsSize() const;
    // One new buffer holding every text with its terminator, in index order.
    bool DumpStrings(std::unique_ptr<char[]>& out, uint32_t& size) const;
    const char* TranslateStringPtr(const char* text) const { return text; }

    // ---- Object table (1-based indices, 0 = null)
    // The object's index, appending it when new; 0 for null.
    uint32_t AddObject(const scClass* object);
    // AddObject, then the index as 16 bits. False for null, an index above 0xFFFF, a full buffer.
    bool StoreObject(const scClass* object);
    // A reference: 0 for null, otherwise the index of an object ALREADY in the table.
    bool WriteObject(const scClass* object);
    // Resolves a reference: null and true for 0; null and false for an index the table does not
    // hold or whose slot is not restored yet; false without reading when the data ends.
    bool ReadObject(const scClass** out);
    // Reads the index written by StoreObject and puts the object in that slot, which must be
    // empty or hold this object already. False for null, missing data, index 0 or beyond the table.
    bool RestoreObject(const scClass* object);
    const scClass* GetObjectA(uint32_t index) const;
    uint32_t GetNumObjects() const { return m_objects.GetCount(); }
    // n empty slots.
    void SetNumObjects(uint32_t n);

    // ---- Process table (same rules as the object table)
    uint32_t AddProcess(const scProcess* process);
    const scProcess* GetProcess(uint32_t index) const;
    uint32_t GetNumProcesses() const { return m_processes.GetCount(); }

    // ---- Flags
    // Sets the bit at the flag cursor and advances it, growing the flag bytes as needed.
    void WriteFlag(bool value);
    // False (and out = false) once the cursor has reached the flag count.
    bool ReadFlag(bool& out);
    // For reading: flag count n, exactly ceil(n / 8) zeroed bytes, cursor 0.
    void SetNumFlags(uint32_t n);
    uint32_t GetNumFlags() const { return m_flag_count; }
    uint32_t GetFlagCursor() const { return m_flag_cursor; }
    // ceil(flag cursor / 8): the bytes that hold the flags written so far.
    uint32_t GetFlagsSize() const { return uint32_t((uint64_t(m_flag_cursor) + 7) / 8); }
    uint8_t* GetFlagsPtr() { return m_flags.GetDataPtr(); }
    const uint8_t* GetFlagsPtr() const { return m_flags.GetDataPtr(); }

private:
    bool FitsWrite(uint32_t size) const { return size <= m_capacity - m_position; }
    bool FitsRead(uint32_t size) const { return m_position <= m_readable_end && size <= m_readable_end - m_position; }
    bool WriteIndex(uint32_t index);
    void IndexObject(const scClass* object, uint32_t index);

    uint8_t* m_buffer = nullptr;
    uint32_t m_position = 0;
    uint32_t m_readable_end = 0;
    uint32_t m_capacity = 0;
    uint32_t m_flag_cursor = 0;
    uint32_t m_flag_count = 0;
    scArray<StringInfo> m_strings;
    scArray<const scClass*> m_objects;
    scArray<const scProcess*> m_processes;
    scArray<uint8_t> m_flags;
    // Object -> its first 1-based index, so that looking an object up does not scan the table.
    std::unordered_map<const scClass*, uint32_t> m_object_index;
};
