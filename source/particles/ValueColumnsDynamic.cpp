// The keyed float, vector and colour columns.
#include <algorithm>
#include <cstring>

#include "files/UChunkFile.h"
#include "foundation/RndGen.h"
#include "particles/ColumnDescriptors.h"
#include "particles/ValueColumns.h"

using tvk::particles::AtLeastZero;
using tvk::particles::ColorColumn;
using tvk::particles::FloatColumn;
using tvk::particles::kNoValue;
using tvk::particles::NoLimits;
using tvk::particles::PickColumn;
using tvk::particles::RowFloat;
using tvk::particles::SetRowFloat;
using tvk::particles::TimeColumn;
using tvk::particles::ZeroToOne;

namespace {


void ZeroRow(char* row, int bytes) { std::memset(row, 0, size_t(bytes)); }

// Runs a draw on a particle's state and stores the advanced state back.
template <typename Draw>
auto WithState(int& state, Draw draw)
{
    // The draw depends on nothing but the state passed in, so equal states give equal values. The
    // seed is read back only after the draw; taken earlier, it would make the next draw repeat
    // this one.
    RndGen rnd(state);
    auto value = draw(rnd);
    state = rnd.GetSeed();
    return value;
}

}  // namespace

// ---- Floats

DynamicFloatValueHolder* DynamicFloatValueHolder::CreateFromType(int type)
{
    // The number picks the class, and an unknown one gives null, so the result must be tested
    // before use. The holder is made with new and handed over as a raw pointer, so the caller has
    // to see to its deletion.
    switch (type) {
    case 0: return new DynamicConstantFloat;
    case 1: return new DynamicConstantFloat01;
    case 2: return new DynamicFloat;
    case 3: return new DynamicFloat01;
    case 4: return new DynamicConstantFloat0;
    case 5: return new DynamicFloat0;
    case 6: return new DynamicLinearFloat;
    default: return nullptr;
    }
}

// Lets the base update run first and then rebuilds the bounds from the rows it leaves, over the
// first BoundWords() words of each. A full rescan lets the bounds shrink again when a former
// extreme is gone: values 2, 7 and 4 give 2 and 7. With no rows the bounds keep what they held
// before.
int DynamicFloatValueHolder::Update(int row)
{
    const int moved = DynamicHolder::Update(row);
    if (m_count > 0) {
        // The bounds start crossed over, so that the first ordinary value replaces both of them.
        m_min = kNoValue;
        m_max = -kNoValue;
        for (int r = 0; r < m_count; ++r) {
            for (int w = 0; w < BoundWords(); ++w) {
                const float value = RowFloat(RowAt(r), w);
                m_min = std::min(m_min, value);
                m_max = std::max(m_max, value);
            }
        }
    }
    return moved;
}


ObjectParameter* DynamicConstantFloat::ColumnType(int column)
{
    // The table is built on the first call and shared by all holders of the class, so a change to
    // a descriptor would show in each of them. The count given to PickColumn must follow the
    // length of the array, here and in the other ColumnType methods.
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("value", NoLimits())};
    return PickColumn(columns, 2, column);
}

ObjectParameter* DynamicConstantFloat01::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("value", ZeroToOne())};
    return PickColumn(columns, 2, column);
}

ObjectParameter* DynamicConstantFloat0::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("value", AtLeastZero())};
    return PickColumn(columns, 2, column);
}

void DynamicConstantFloat::SetDefault(char* row) { SetRowFloat(row, 0, 0.0f); }

ObjectParameter* DynamicFloat::ColumnType(int column)
{
    // Column 0 is the time, which is not part of the row data. The bounds in columns 1 and 2 are
    // therefore words 0 and 1, the order on which GetVal and SetRowElement rely.
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("min value", NoLimits()), FloatColumn("max value", NoLimits())};
    return PickColumn(columns, 3, column);
}

ObjectParameter* DynamicFloat01::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("min value", ZeroToOne()), FloatColumn("max value", ZeroToOne())};
    return PickColumn(columns, 3, column);
}

ObjectParameter* DynamicFloat0::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("min value", AtLeastZero()),
                                        FloatColumn("max value", AtLeastZero())};
    return PickColumn(columns, 3, column);
}

// Eight bytes cover the two bounds, and all-zero bits read as 0.0f, so both bounds of a new row
// are zero.
void DynamicFloat::SetDefault(char* row) { ZeroRow(row, 8); }

// Blends each bound separately for this life and then draws once between the results, so the range
// itself changes along the keys. An empty column returns kNoValue before any draw and leaves the
// state as it was.
float DynamicFloat::GetVal(int& state, float life)
{
    if (m_count == 0) return kNoValue;
    const float lo = Blend(life, 0, Smooth());
    const float hi = Blend(life, 1, Smooth());
    return WithState(state, [&](RndGen& rnd) { return rnd.GetFloatRand(lo, hi); });
}

// Begins at the count, so the type id that Save writes in front of it must already have been read.
// A count of -3 means three rows with a locked spread. Returns 0 on success and -1 when the count
// or the rows cannot be read.
int DynamicFloat::LoadPhase1(UChunkFile* file, uint32_t)
{
    // The sign of the count is the lock; the most negative count has no positive twin.
    int32_t count = 0;
    if (!ReadCount(file, count) || count == INT32_MIN) return -1;
    m_locked = count < 0;
    return ReadKeysAndRows(file, count < 0 ? -count : count) ? 0 : -1;
}

int DynamicFloat::Save(UChunkFile* file, uint32_t)
{
    tvk::particles::WriteInt(*file, GetTypeID());
    // The lock travels as the sign of the count, which LoadPhase1 splits off again, so it takes no
    // field of its own.
    WriteKeysAndRows(file, m_locked ? -m_count : m_count);
    return 0;
}

// While the spread is locked, setting one bound shifts the other by the same amount. From min 2
// and max 5, setting min to 4 makes max 5 + 4 - 2 = 7, and the width stays 3. The time column and
// edits of an unlocked spread go to the base class.
void DynamicFloat::SetRowElement(char* row, int column, const char* text)
{
    if (!m_locked || column < 1 || column > 2) {
        DynamicFloatValueHolder::SetRowElement(row, column, text);
        return;
    }
    const int word = column - 1;
    // The old value has to be taken before its word is overwritten, because the shift is the new
    // value minus the old one.
    const float old = RowFloat(row, word);
    const float value = ObjectParameter::ConvertStringToFloat(text);
    SetRowFloat(row, 1 - word, RowFloat(row, 1 - word) + value - old);
    SetRowFloat(row, word, value);
}

// Returns column numbers, not row words, and returns them whether or not the spread is locked. The
// array is static, so the pointer stays valid after the call.
const int* DynamicFloat::GetInterdependencies(int& count)
{
    static const int bounds[] = {1, 2};
    count = 2;
    return bounds;
}

// ---- Vectors

DynamicVECTOR2ValueHolder* DynamicVECTOR2ValueHolder::CreateFromType(int type)
{
    return type == 0 ? new DynamicConstantVECTOR2 : nullptr;
}

ObjectParameter* DynamicConstantVECTOR2::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("x", NoLimits()), FloatColumn("y", NoLimits())};
    return PickColumn(columns, 3, column);
}

void DynamicConstantVECTOR2::SetDefault(char* row) { ZeroRow(row, 8); }

DynamicVECTOR3ValueHolder* DynamicVECTOR3ValueHolder::CreateFromType(int type)
{
    switch (type) {
    case 0: return new DynamicConstantVECTOR3;
    case 1: return new DynamicCircularVECTOR3;
    case 2: return new DynamicCubicVECTOR3;
    default: return nullptr;
    }
}


ObjectParameter* DynamicConstantVECTOR3::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("x", NoLimits()), FloatColumn("y", NoLimits()),
                                        FloatColumn("z", NoLimits())};
    return PickColumn(columns, 4, column);
}

void DynamicConstantVECTOR3::SetDefault(char* row) { ZeroRow(row, 12); }

ObjectParameter* DynamicCircularVECTOR3::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), FloatColumn("x", NoLimits()), FloatColumn("y", NoLimits()),
                                        FloatColumn("z", NoLimits()), FloatColumn("spread", AtLeastZero())};
    return PickColumn(columns, 5, column);
}

void DynamicCircularVECTOR3::SetDefault(char* row) { ZeroRow(row, 16); }

// Blends the centre and the spread for this life, then adds a random vector scaled by the spread.
// Centre (1, 0, 0), spread 2 and random vector (0, 1, 0) give (1, 2, 0). The one spread word
// serves all three axes.
void DynamicCircularVECTOR3::GetVal(VECTOR3& out, int& state, float life)
{
    if (m_count == 0) {
        out = VECTOR3(kNoValue, kNoValue, kNoValue);
        return;
    }
    float v[4];
    BlendWords(life, 0, 4, v);
    const VECTOR3 b = WithState(state, [](RndGen& rnd) { return rnd.GetRndUnitSphaere(); });
    out = VECTOR3(v[0] + b.x * v[3], v[1] + b.y * v[3], v[2] + b.z * v[3]);
}

ObjectParameter* DynamicCubicVECTOR3::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(),
                                        FloatColumn("x", NoLimits()),
                                        FloatColumn("y", NoLimits()),
                                        FloatColumn("z", NoLimits()),
                                        FloatColumn("spread x", NoLimits()),
                                        FloatColumn("spread y", NoLimits()),
                                        FloatColumn("spread z", NoLimits())};
    return PickColumn(columns, 7, column);
}

void DynamicCubicVECTOR3::SetDefault(char* row) { ZeroRow(row, 24); }

// Words 0 to 2 are the centre and words 3 to 5 a spread for each axis. Where life lies between two
// keys, each axis gets its own signed draw; at either end one vector is drawn as in the circular
// holder.
void DynamicCubicVECTOR3::GetVal(VECTOR3& out, int& state, float life)
{
    if (m_count == 0) {
        out = VECTOR3(kNoValue, kNoValue, kNoValue);
        return;
    }
    float v[6];
    BlendWords(life, 0, 6, v);
    const int i = FindKey(life);
    VECTOR3 g;
    if (i == 0 || i >= m_count) g = WithState(state, [](RndGen& rnd) { return rnd.GetRndUnitSphaere(); });
    else {
        // The draws stand in separate statements to fix their order as x, y, z. As arguments of
        // one constructor call they could be evaluated in any order, and the same state could then
        // give different vectors on different compilers.
        g = WithState(state, [](RndGen& rnd) {
            const float g1 = rnd.GetSignedRand();
            const float g2 = rnd.GetSignedRand();
            const float g3 = rnd.GetSignedRand();
            return VECTOR3(g1, g2, g3);
        });
    }
    out = VECTOR3(v[0] + g.x * v[3], v[1] + g.y * v[4], v[2] + g.z * v[5]);
}

// ---- Colours

DynamicVECTOR4ValueHolder* DynamicVECTOR4ValueHolder::CreateFromType(int type)
{
    switch (type) {
    case 0: return new DynamicConstantVECTOR4;
    case 1: return new DynamicVECTOR4;
    default: return nullptr;
    }
}


ObjectParameter* DynamicConstantVECTOR4::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), ColorColumn("color")};
    return PickColumn(columns, 2, column);
}

void DynamicConstantVECTOR4::SetDefault(char* row) { ZeroRow(row, 16); }

ObjectParameter* DynamicVECTOR4::ColumnType(int column)
{
    // A colour is one column but four floats, so column numbers and row words part here: the
    // second colour is column 2 but starts at word 4.
    static ObjectParameter columns[] = {TimeColumn(), ColorColumn("color"), ColorColumn("color b")};
    return PickColumn(columns, 3, column);
}

void DynamicVECTOR4::SetDefault(char* row) { ZeroRow(row, 32); }

// Mixes the two blended colours with one random weight shared by all four components, so the
// result lies on the straight line between them. Separate weights would bring in hues that neither
// colour has.
void DynamicVECTOR4::GetVal(VECTOR4& out, int& state, float life)
{
    if (m_count == 0) {
        out = VECTOR4(kNoValue, kNoValue, kNoValue, kNoValue);
        return;
    }
    const float u = WithState(state, [](RndGen& rnd) { return rnd.GetUnitRand(); });
    float a[4];
    float b[4];
    BlendColor(life, 0, a);
    BlendColor(life, 4, b);
    float v[4];
    // The weight u belongs to the first colour: with u = 0.25, a = 1 and b = 0.2 the component is
    // 0.25 + 0.75 * 0.2 = 0.4.
    for (int w = 0; w < 4; ++w) v[w] = u * a[w] + (1.0f - u) * b[w];
    out = VECTOR4(v[0], v[1], v[2], v[3]);
}
