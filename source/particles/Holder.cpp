/*
 * Turns particle value tables into text cells, raw rows and file arrays, and back. The Holder base
 * does the column arithmetic: a column's raw position is the sum of the sizes before it, and text
 * conversion is left to the column descriptors. StaticHolder keeps one lazily allocated row.
 * DiscreteHolder keeps keys and packed rows in two parallel vectors that must change together. Its
 * edits end in the virtual Update, which sorts both and, in DynamicHolder, rebuilds the step table
 * used for blending. A keyed load needs LoadPhase1 and then LoadPhase2, because the first leaves
 * the rows in file order.
 */
#include "particles/Holder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/ObjectParameter.h"

namespace tvk::particles {

void WriteWordArray(UChunkFile& file, const void* words, size_t bytes)
{
    // The buffer starts as zeros, so when the size is not a multiple of four the loop skips the
    // last one to three bytes and they are written as zero.
    std::vector<uint8_t> out(bytes);
    const uint8_t* in = static_cast<const uint8_t*>(words);
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        // Going through memcpy lets the source be a packed byte row with no alignment.
        uint32_t word;
        std::memcpy(&word, in + i, 4);
        StoreLE32(out.data() + i, word);
    }
    file.WriteArray(out.data(), int(bytes));
}

// Succeeds only if the file's current array has exactly the expected length. The data lands in a
// temporary buffer first, so on failure the caller's memory is left as it was.
bool ReadWordArray(UChunkFile& file, void* words, size_t bytes)
{
    // The size limit comes first because the file calls take an int, and a larger size would not
    // survive the cast.
    if (bytes > size_t(INT32_MAX) || file.GetCurrentArrayLength() != int(bytes) || file.IsArraysFinished()) return false;
    std::vector<uint8_t> in(bytes);
    if (!file.GetNextArray(in.data(), int(bytes))) return false;
    uint8_t* out = static_cast<uint8_t*>(words);
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        const uint32_t word = LoadLE32(in.data() + i);
        std::memcpy(out + i, &word, 4);
    }
    return true;
}

void WriteInt(UChunkFile& file, int32_t value) { WriteWordArray(file, &value, sizeof value); }

bool ReadInt(UChunkFile& file, int32_t& value) { return ReadWordArray(file, &value, sizeof value); }

}  // namespace tvk::particles

using tvk::particles::ReadInt;
using tvk::particles::ReadWordArray;
using tvk::particles::WriteInt;
using tvk::particles::WriteWordArray;

namespace {

// Keys are shown and typed in percent.
constexpr float kPercent = 100.0f;
// Typed 25 becomes key 0.25, and kPercent turns it back into 25 for display.
constexpr float kFromPercent = 0.01f;

}  // namespace

// ---- Holder

int Holder::RowSize()
{
    // Counting starts at StartDataColumn, so a keyed holder leaves out column 0: its key lives in
    // m_keys, not in the row.
    int size = 0;
    for (int c = StartDataColumn(); c < ColumnCnt(); ++c) size += ColumnType(c)->GetParamSize();
    return size;
}

// The given column itself is not counted. In a keyed holder with a key, a 4-byte word and a
// 16-byte colour, column 1 is at offset 0, column 2 at offset 4, and a row takes 20 bytes.
int Holder::ColumnOffset(int column)
{
    int offset = 0;
    for (int c = StartDataColumn(); c < column; ++c) offset += ColumnType(c)->GetParamSize();
    return offset;
}

// The texts are indexed by full column number, so for a keyed holder texts[0] is the key, which is
// skipped here and must be handled by the caller.
void Holder::SetRowVal(char* row, const char** texts)
{
    for (int c = StartDataColumn(); c < ColumnCnt(); ++c) SetRowElement(row, c, texts[c]);
}

void Holder::GetRowVal(char* row, char** texts)
{
    for (int c = StartDataColumn(); c < ColumnCnt(); ++c) GetRowElement(row, c, texts[c]);
}

void Holder::SetRowElement(char* row, int column, const char* text)
{
    ColumnType(column)->ConvertToRaw(row + ColumnOffset(column), text);
}

void Holder::GetRowElement(char* row, int column, char* text)
{
    ColumnType(column)->ConvertFromRaw(row + ColumnOffset(column), text);
}

// Kind, size and name must all agree. The equal size matters to Import, which copies the raw bytes
// using this holder's column size for both sides.
bool Holder::SameColumn(Holder& other, int ours, int theirs)
{
    ObjectParameter* a = ColumnType(ours);
    ObjectParameter* b = other.ColumnType(theirs);
    return a && b && a->Kind() == b->Kind() && a->GetParamSize() == b->GetParamSize() &&
           std::strcmp(a->Name(), b->Name()) == 0;
}

// ---- StaticHolder

// A class's columns never change, so a laid-out row is already the right size (evaluations call
// this for every particle).
void StaticHolder::EnsureRow()
{
    if (m_row.empty()) m_row.resize(size_t(RowSize()));
}

int StaticHolder::LoadPhase1(UChunkFile* file, uint32_t)
{
    EnsureRow();
    // A missing file, a wrong array length and a failed read all give -1, and the row keeps its
    // earlier values.
    return file && ReadWordArray(*file, m_row.data(), m_row.size()) ? 0 : -1;
}

int StaticHolder::Save(UChunkFile* file, uint32_t)
{
    EnsureRow();
    // LoadPhase1 does not read this code back, so whoever loads has to consume it first, for
    // instance to pick the class to create.
    WriteInt(*file, GetTypeID());
    WriteWordArray(*file, m_row.data(), m_row.size());
    return 0;
}

void StaticHolder::Init()
{
    EnsureRow();
    SetDefault(Row());
    Update(-1);
}

bool StaticHolder::GetArrayParameter(char** grid)
{
    if (!grid) return false;
    EnsureRow();
    GetRowVal(Row(), grid);
    // The grid needs room for two rows of cells: the values, then a row of null pointers that
    // marks the end.
    for (int c = 0; c < ColumnCnt(); ++c) grid[ColumnCnt() + c] = nullptr;
    return true;
}

bool StaticHolder::GetArrayElement(int row, int column, char* text)
{
    if (row != 0 || column < 0 || column >= ColumnCnt() || !text) return false;
    EnsureRow();
    GetRowElement(Row(), column, text);
    return true;
}

bool StaticHolder::SetArrayParameter(const char** grid)
{
    if (!grid) return false;
    // Every cell is checked before anything is written, so an incomplete grid leaves the row
    // unchanged.
    for (int c = 0; c < ColumnCnt(); ++c)
        if (!grid[c]) return false;
    EnsureRow();
    SetRowVal(Row(), grid);
    Update(-1);
    return true;
}

bool StaticHolder::SetArrayElement(int row, int column, const char* text, int* newRow)
{
    if (row != 0 || column < 0 || column >= ColumnCnt() || !text) return false;
    EnsureRow();
    SetRowElement(Row(), column, text);
    Update(0);
    // The single row cannot move, so the reported index is 0.
    if (newRow) *newRow = 0;
    return true;
}

float StaticHolder::Import(Holder& other)
{
    EnsureRow();
    // Starting from the defaults gives columns without a match in the other holder a defined
    // value. When the other holder is keyed, the cast below yields null, the whole row stays at
    // its defaults and the result is 0.
    SetDefault(Row());
    int copied = 0;
    if (auto* source = dynamic_cast<StaticHolder*>(&other)) {
        source->EnsureRow();
        for (int c = 0; c < ColumnCnt(); ++c) {
            for (int d = 0; d < source->ColumnCnt(); ++d) {
                // The first matching source column wins. The break after the copy counts each of
                // this holder's columns at most once, which keeps the share within 1: three of
                // four matched gives 0.75.
                if (!SameColumn(*source, c, d)) continue;
                std::memcpy(Row() + ColumnOffset(c), source->Row() + source->ColumnOffset(d),
                            size_t(ColumnType(c)->GetParamSize()));
                ++copied;
                break;
            }
        }
    }
    Update(-1);
    return ColumnCnt() > 0 ? float(copied) / float(ColumnCnt()) : 0.0f;
}

// The object from GetSuccessor is owned by the caller. It must import before the old holder is
// deleted, and the last assignment uses only a local and the reference, so it works even when the
// deleted holder is this one.
void StaticHolder::SelfUpgrade(Holder*& holder)
{
    Holder* successor = GetSuccessor();
    if (!successor) return;
    successor->Import(*holder);
    delete holder;
    holder = successor;
}

// ---- DiscreteHolder

void DiscreteHolder::Resize(int count)
{
    m_count = count;
    m_keys.resize(size_t(count));
    m_rowBytes = RowSize();
    m_rows.resize(size_t(count) * size_t(m_rowBytes));
}

int DiscreteHolder::Update(int row)
{
    // Sorts indices instead of rows, so that keys and row bytes can be rearranged by the same
    // permutation. The sort is stable: rows at equal keys keep their relative order.
    std::vector<int> order(static_cast<size_t>(m_count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_keys[size_t(a)] < m_keys[size_t(b)]; });
    const size_t rowSize = size_t(RowSize());
    std::vector<float> keys(static_cast<size_t>(m_count));
    std::vector<uint8_t> rows(m_rows.size());
    int moved = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t from = size_t(order[i]);
        keys[i] = m_keys[from];
        if (rowSize) std::memcpy(rows.data() + i * rowSize, m_rows.data() + from * rowSize, rowSize);
        // With keys 0, 0.8, 0.5 and row 1 edited, the order becomes 0, 2, 1 and the result is 2.
        // Passing -1 matches no index and returns -1.
        if (order[i] == row) moved = int(i);
    }
    m_keys.swap(keys);
    m_rows.swap(rows);
    return moved;
}

bool DiscreteHolder::ReadCount(UChunkFile* file, int32_t& count) { return file && ReadInt(*file, count); }

bool DiscreteHolder::ReadKeysAndRows(UChunkFile* file, int32_t count)
{
    // The lengths are checked before anything is allocated: a count never outgrows its arrays.
    const int64_t keyBytes = int64_t(count) * 4;
    // Widened to 64 bits before multiplying: a count of 600,000,000 needs 2,400,000,000 key bytes,
    // which would overflow an int and slip past the limit check.
    const int64_t rowBytes = int64_t(count) * RowSize();
    if (count < 0 || keyBytes > INT32_MAX || rowBytes > INT32_MAX) return false;
    if (file->GetCurrentArrayLength() != keyBytes) return false;
    std::vector<float> keys(static_cast<size_t>(count));
    if (!ReadWordArray(*file, keys.data(), size_t(keyBytes))) return false;
    if (file->GetCurrentArrayLength() != rowBytes) return false;
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes));
    if (!ReadWordArray(*file, rows.data(), size_t(rowBytes))) return false;
    // Members change only once both arrays have been read, so a failed load leaves the previous
    // table whole.
    m_count = count;
    m_rowBytes = RowSize();
    m_keys.swap(keys);
    m_rows.swap(rows);
    return true;
}

// The stored count goes into the count word alone, while the array lengths follow m_count.
// ReadKeysAndRows must be given a count that matches those lengths.
void DiscreteHolder::WriteKeysAndRows(UChunkFile* file, int32_t storedCount)
{
    WriteInt(*file, storedCount);
    WriteWordArray(*file, m_keys.data(), size_t(m_count) * 4);
    WriteWordArray(*file, m_rows.data(), size_t(m_count) * size_t(RowSize()));
}

int DiscreteHolder::LoadPhase1(UChunkFile* file, uint32_t)
{
    int32_t count = 0;
    if (!ReadCount(file, count) || !CountAccepted(count)) return -1;
    return ReadKeysAndRows(file, count) ? 0 : -1;
}

int DiscreteHolder::LoadPhase2()
{
    // Sorts the rows just read. The call is virtual, so a DynamicHolder also gets its inverse
    // steps here and must not be blended before this.
    Update(-1);
    return 0;
}

int DiscreteHolder::Save(UChunkFile* file, uint32_t)
{
    WriteInt(*file, GetTypeID());
    WriteKeysAndRows(file, m_count);
    return 0;
}

void DiscreteHolder::Init()
{
    Resize(1);
    m_keys[0] = 0.0f;
    SetDefault(RowAt(0));
    Update(-1);
}

bool DiscreteHolder::InsertRow(int at)
{
    if (at < 0 || at > m_count) return false;
    float key;
    // A new first row gets key 0 and, as the sort is stable, stays ahead of a row already at 0.
    if (at == 0) key = 0.0f;
    else if (at == m_count) {
        if (m_count < 2) key = 1.0f;
        else {
            // Appending repeats the last interval: keys 0 and 0.4 give 0.8. If that passes 1, the
            // midpoint to 1 is used, so 0 and 0.6 give 0.8 instead of 1.2.
            key = 2.0f * m_keys[size_t(m_count - 1)] - m_keys[size_t(m_count - 2)];
            if (key > 1.0f) key = (m_keys[size_t(m_count - 1)] + 1.0f) / 2.0f;
        }
    } else key = (m_keys[size_t(at - 1)] + m_keys[size_t(at)]) / 2.0f;

    m_rowBytes = RowSize();
    const size_t rowSize = size_t(m_rowBytes);
    // The neighbour's values go through a separate buffer because inserting into m_rows can
    // reallocate it and invalidate the pointer from RowAt.
    std::vector<uint8_t> row(rowSize);
    if (m_count == 0) SetDefault(reinterpret_cast<char*>(row.data()));
    else if (rowSize) std::memcpy(row.data(), RowAt(at == 0 ? 0 : at - 1), rowSize);
    m_keys.insert(m_keys.begin() + at, key);
    m_rows.insert(m_rows.begin() + ptrdiff_t(size_t(at) * rowSize), row.begin(), row.end());
    ++m_count;
    Update(-1);
    return true;
}

bool DiscreteHolder::DeleteRow(int at)
{
    // The last remaining row cannot be deleted, since blending reads a row without checking that
    // there is one.
    if (at < 0 || at >= m_count || m_count <= 1) return false;
    const size_t rowSize = size_t(RowSize());
    m_keys.erase(m_keys.begin() + at);
    m_rows.erase(m_rows.begin() + ptrdiff_t(size_t(at) * rowSize), m_rows.begin() + ptrdiff_t(size_t(at + 1) * rowSize));
    --m_count;
    Update(-1);
    return true;
}

bool DiscreteHolder::GetArrayParameter(char** grid)
{
    // The caller provides cells for one row more than RowCnt. The extra row is filled with null
    // pointers, which is how SetArrayParameter finds the end of a grid.
    if (!grid) return false;
    const int columns = ColumnCnt();
    for (int r = 0; r < m_count; ++r) {
        char** texts = grid + size_t(r) * size_t(columns);
        ObjectParameter::ConvertFloatToString(m_keys[size_t(r)] * kPercent, texts[0]);
        GetRowVal(RowAt(r), texts);
    }
    for (int c = 0; c < columns; ++c) grid[size_t(m_count) * size_t(columns) + size_t(c)] = nullptr;
    return true;
}

bool DiscreteHolder::SetArrayParameter(const char** grid)
{
    if (!grid) return false;
    const int columns = ColumnCnt();
    int rows = 0;
    // Rows are counted up to the first one with a null cell, so the grid must end in such a row.
    // An empty grid is refused before the table is touched.
    for (;; ++rows) {
        const char** texts = grid + size_t(rows) * size_t(columns);
        bool complete = true;
        for (int c = 0; c < columns; ++c) complete = complete && texts[c];
        if (!complete) break;
    }
    if (rows == 0) return false;
    Resize(rows);
    for (int r = 0; r < rows; ++r) {
        const char** texts = grid + size_t(r) * size_t(columns);
        m_keys[size_t(r)] = ObjectParameter::ConvertStringToFloat(texts[0]) * kFromPercent;
        SetDefault(RowAt(r));
        SetRowVal(RowAt(r), texts);
    }
    Update(-1);
    return true;
}

bool DiscreteHolder::GetArrayElement(int row, int column, char* text)
{
    if (row < 0 || row >= m_count || column < 0 || column >= ColumnCnt() || !text) return false;
    if (column == 0) ObjectParameter::ConvertFloatToString(m_keys[size_t(row)] * kPercent, text);
    else GetRowElement(RowAt(row), column, text);
    return true;
}

bool DiscreteHolder::SetArrayElement(int row, int column, const char* text, int* newRow)
{
    if (row < 0 || row >= m_count || column < 0 || column >= ColumnCnt() || !text) return false;
    if (column == 0) m_keys[size_t(row)] = ObjectParameter::ConvertStringToFloat(text) * kFromPercent;
    else SetRowElement(RowAt(row), column, text);
    // Editing a key can move its row: with keys 0, 0.5, 1, typing 70 into row 0 gives 0.5, 0.7, 1
    // and reports index 1. The editor has to continue with that index.
    const int moved = Update(row);
    if (newRow) *newRow = moved;
    return true;
}

float DiscreteHolder::Import(Holder& other)
{
    int copied = 0;
    auto* source = dynamic_cast<DiscreteHolder*>(&other);
    const int count = source ? source->m_count : 0;
    Resize(count);
    for (int r = 0; r < count; ++r) {
        m_keys[size_t(r)] = source->m_keys[size_t(r)];
        SetDefault(RowAt(r));
    }
    if (source) {
        // Column 0 is left out because the keys were already copied above, and ColumnOffset covers
        // data columns only.
        for (int c = 1; c < ColumnCnt(); ++c) {
            for (int d = 1; d < source->ColumnCnt(); ++d) {
                if (!SameColumn(*source, c, d)) continue;
                const size_t size = size_t(ColumnType(c)->GetParamSize());
                for (int r = 0; r < count; ++r)
                    std::memcpy(RowAt(r) + ColumnOffset(c), source->RowAt(r) + source->ColumnOffset(d), size);
                ++copied;
                break;
            }
        }
    }
    Update(-1);
    return ColumnCnt() > 0 ? float(copied) / float(ColumnCnt()) : 0.0f;
}

// GetSuccessor hands over ownership, so the unused object is freed here; deleting null does
// nothing.
void DiscreteHolder::SelfUpgrade(Holder*&)
{
    // A keyed holder stays as it is even when it names a successor.
    delete GetSuccessor();
}

// ---- DynamicHolder

int DynamicHolder::Update(int row)
{
    // Sorting has to come first, as the steps are differences between neighbouring keys in their
    // final order.
    const int moved = DiscreteHolder::Update(row);
    // Entry i belongs to the interval from key i to key i + 1, so the last entry stays 0. Keys 0,
    // 0.25, 1 give 4, about 1.33, and 0.
    m_inverseSteps.assign(size_t(m_count), 0.0f);
    for (int i = 0; i + 1 < m_count; ++i) {
        const float step = m_keys[size_t(i + 1)] - m_keys[size_t(i)];
        // Two rows at one key leave no interval to blend over.
        m_inverseSteps[size_t(i)] = step > 0.0f ? 1.0f / step : 0.0f;
    }
    return moved;
}

