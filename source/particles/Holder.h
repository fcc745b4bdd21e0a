// Holder.h: the value tables of particle definitions (`Holder`, `StaticHolder`, `DiscreteHolder`,
// `DynamicHolder`).
//
// A holder is a small typed table: one row (static holders) or rows keyed by the particle's
// normalised life, 0 to 1, kept sorted (keyed holders). Its concrete column class says what its
// columns are (as `ObjectParameter` descriptors) and how rows become a value for a particle. A
// holder edits itself through text for the editor (keys shown and typed in percent), saves and
// loads its own arrays of a ".ptd" chunk, and imports the matching columns of another holder when
// the editor switches a parameter to another class.
//
// Rows are packed in memory as the data columns' raw values in column order (every column of the
// holders is a 4-byte word or a four-float colour); files store every word little-endian. Loading
// checks each array's length against what the count says before anything is allocated, so a
// malformed file fails the load instead of reading past its arrays.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Types.h"

class ObjectParameter;
class UChunkFile;
class StaticHolder;
class DiscreteHolder;

namespace tvk::particles {
inline float SmoothStep(float s) { return s * s * (3.0f - 2.0f * s); }
}  // namespace tvk::particles

// The size of every text buffer the editor hands to the text operations.
constexpr int kHolderCellSize = 256;

class Holder {
public:
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    virtual ~Holder() = default;

    virtual ObjectParameter* ColumnType(int column) = 0;
    virtual int StartDataColumn() = 0;
    // Sum of the data columns' raw sizes.
    virtual int RowSize();
    virtual int ColumnCnt() = 0;
    virtual int RowCnt() = 0;
    virtual bool IsDynamic() = 0;
    virtual bool IsRandom() = 0;
    // Sorts the rows; returns the new index of the row that had index `row` (or -1).
    virtual int Update(int row) = 0;
    // Reads the payload (after the type code); 0 ok, -1 failure.
    virtual int LoadPhase1(UChunkFile* file, uint32_t version) = 0;
    virtual int LoadPhase2() = 0;
    virtual void EndLoad() {}
    virtual int GetTypeID() = 0;
    // Writes the type code, then the payload; 0.
    virtual int Save(UChunkFile* file, uint32_t version) = 0;
    virtual void SetDefault(char* row) = 0;
    virtual const char* GetName() = 0;
    virtual void Init() = 0;
    virtual bool DeleteRow(int row) = 0;
    virtual bool InsertRow(int row) = 0;
    virtual void SetRowVal(char* row, const char** texts);
    virtual void GetRowVal(char* row, char** texts);
    virtual void SetRowElement(char* row, int column, const char* text);
    virtual void GetRowElement(char* row, int column, char* text);
    virtual bool GetArrayParameter(char** grid) = 0;
    virtual bool GetArrayElement(int row, int column, char* text) = 0;
    virtual bool SetArrayParameter(const char** grid) = 0;
    virtual bool SetArrayElement(int row, int column, const char* text, int* newRow) = 0;
    virtual int GetLockStatus() { return -1; }
    virtual void SetLockStatus(int) {}
    virtual const int* GetInterdependencies(int& count)
    {
        count = 0;
        return nullptr;
    }
    virtual Holder* GetSuccessor() { return nullptr; }
    // Fills this holder from one of another class; the share of this holder's columns copied.
    virtual float Import(Holder& other) = 0;
    // Replaces `holder` by its successor (none of the value holders has one).
    virtual void SelfUpgrade(Holder*& holder) = 0;

    // Byte offset of a data column inside a row.
    int ColumnOffset(int column);

protected:
    // Whether `other`'s column `theirs` carries the same value as this holder's column `ours`.
    bool SameColumn(Holder& other, int ours, int theirs);
};

class StaticHolder : public Holder {
public:
    int StartDataColumn() override { return 0; }
    int RowCnt() override { return 1; }
    bool IsDynamic() override { return false; }
    int Update(int) override { return 0; }
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int LoadPhase2() override { return 0; }
    int Save(UChunkFile* file, uint32_t version) override;
    void Init() override;
    bool DeleteRow(int) override { return false; }
    bool InsertRow(int) override { return false; }
    bool GetArrayParameter(char** grid) override;
    bool GetArrayElement(int row, int column, char* text) override;
    bool SetArrayParameter(const char** grid) override;
    bool SetArrayElement(int row, int column, const char* text, int* newRow) override;
    float Import(Holder& other) override;
    void SelfUpgrade(Holder*& holder) override;

    char* Row() { return m_row.empty() ? nullptr : reinterpret_cast<char*>(m_row.data()); }

protected:
    void EnsureRow();
    std::vector<uint8_t> m_row;
};

class DiscreteHolder : public Holder {
public:
    int StartDataColumn() override { return 1; }
    int RowCnt() override { return m_count; }
    bool IsDynamic() override { return m_count > 1; }
    int Update(int row) override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int LoadPhase2() override;
    int Save(UChunkFile* file, uint32_t version) override;
    void Init() override;
    bool DeleteRow(int row) override;
    bool InsertRow(int row) override;
    bool GetArrayParameter(char** grid) override;
    bool GetArrayElement(int row, int column, char* text) override;
    bool SetArrayParameter(const char** grid) override;
    bool SetArrayElement(int row, int column, const char* text, int* newRow) override;
    float Import(Holder& other) override;
    void SelfUpgrade(Holder*& holder) override;

    const float* Keys() const { return m_keys.data(); }
    char* RowAt(int i) { return reinterpret_cast<char*>(m_rows.data()) + size_t(i) * size_t(m_rowBytes); }
    // The first index whose key is not below t; the count when every key is below it.
    int FindKey(float t) const { return int(std::lower_bound(m_keys.data(), m_keys.data() + m_count, t) - m_keys.data()); }

protected:
    // Reads the count array; false when it is missing. The families decide which counts load.
    bool ReadCount(UChunkFile* file, int32_t& count);
    virtual bool CountAccepted(int32_t count) { return count > 0; }
    // Reads keys and rows for `count` rows (lengths checked before allocating).
    bool ReadKeysAndRows(UChunkFile* file, int32_t count);
    void WriteKeysAndRows(UChunkFile* file, int32_t storedCount);
    void Resize(int count);

    std::vector<float> m_keys;
    std::vector<uint8_t> m_rows;
    int32_t m_count = 0;
    // RowSize() asks every column descriptor through virtual calls; a class's columns never
    // change, so the size is kept from the last time the rows were laid out, for the per-particle
    // lookups.
    int32_t m_rowBytes = 0;
};

class DynamicHolder : public DiscreteHolder {
public:
    int Update(int row) override;
    // True for the uniform-value classes, whose value is the blend of their rows without a draw:
    // a batch of particles evaluates those without the virtual call.
    bool UniformValue() const { return m_uniformValue; }
    const float* InverseSteps() const { return m_inverseSteps.data(); }
    // Blend weight of the segment that ends at key index i (0 < i < count), smooth or linear.
    float Segment(int i, float t, bool smooth) const
    {
        float s = (t - m_keys[size_t(i - 1)]) * m_inverseSteps[size_t(i - 1)];
        s = std::clamp(s, 0.0f, 1.0f);
        return smooth ? tvk::particles::SmoothStep(s) : s;
    }
    // Float word `word` of the rows around life t: row 0 before the first key, the last row after
    // the last, blended in between. The holder has rows.
    float BlendWord(float t, int word, bool smooth)
    {
        float value;
        BlendWords(t, word, 1, smooth, &value);
        return value;
    }
    // Words `word`..`word + words - 1` blended as BlendWord does, finding the key once.
    void BlendWords(float t, int word, int words, bool smooth, float* out)
    {
        const int i = FindKey(t);
        const char* later = RowAt(i >= m_count ? m_count - 1 : i);
        if (i == 0 || i >= m_count) {
            for (int w = 0; w < words; ++w) std::memcpy(out + w, later + 4 * (word + w), 4);
            return;
        }
        const char* earlier = RowAt(i - 1);
        const float s = Segment(i, t, smooth);
        for (int w = 0; w < words; ++w) {
            float a, b;
            std::memcpy(&a, earlier + 4 * (word + w), 4);
            std::memcpy(&b, later + 4 * (word + w), 4);
            out[w] = a + (b - a) * s;
        }
    }

protected:
    std::vector<float> m_inverseSteps;
    bool m_uniformValue = false;
};

namespace tvk::particles {

// Little-endian arrays of 4-byte words.
void WriteWordArray(UChunkFile& file, const void* words, size_t bytes);
bool ReadWordArray(UChunkFile& file, void* words, size_t bytes);
void WriteInt(UChunkFile& file, int32_t value);
bool ReadInt(UChunkFile& file, int32_t& value);

// Word `word` of a packed row, as a float or an int32, and back.
inline float RowFloat(const char* row, int word)
{
    float value;
    std::memcpy(&value, row + 4 * word, 4);
    return value;
}
inline int32_t RowInt(const char* row, int word)
{
    int32_t value;
    std::memcpy(&value, row + 4 * word, 4);
    return value;
}
inline void SetRowFloat(char* row, int word, float value) { std::memcpy(row + 4 * word, &value, 4); }
inline void SetRowInt(char* row, int word, int32_t value) { std::memcpy(row + 4 * word, &value, 4); }

// A definition's slot holder as its family (slots hold only holders of their family).
template <typename H, typename Owner>
H* HolderAs(const Owner& holder)
{
    return static_cast<H*>(holder.get());
}

}  // namespace tvk::particles
