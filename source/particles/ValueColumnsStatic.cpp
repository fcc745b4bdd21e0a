// The static holders (one row) and the keyed settings.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/UChunkFile.h"
#include "foundation/RndGen.h"
#include "particles/ColumnDescriptors.h"
#include "particles/ValueColumns.h"

using tvk::particles::AtLeastOneStep;
using tvk::particles::AtLeastZero;
using tvk::particles::AtLeastZeroStep;
using tvk::particles::FloatColumn;
using tvk::particles::IntegerColumn;
using tvk::particles::OptionColumn;
using tvk::particles::PickColumn;
using tvk::particles::RowFloat;
using tvk::particles::RowInt;
using tvk::particles::SetRowFloat;
using tvk::particles::SetRowInt;
using tvk::particles::TimeColumn;

namespace {


// A locked spread keeps its width: setting one bound moves the other by as much.
void SetLockedBound(char* row, int word, int otherWord, float value)
{
    // The old value must be read before its word is replaced. With bounds 1 and 4, setting the
    // second to 6 moves the first to 1 + 6 - 4 = 3.
    const float old = RowFloat(row, word);
    SetRowFloat(row, otherWord, RowFloat(row, otherWord) + value - old);
    SetRowFloat(row, word, value);
}

// The stored marker of a locked static spread.
constexpr int32_t kLockedMarker = -1;

// Frames' option bits of "FrameDirectjion".
constexpr int32_t kFramesDown = 4;
constexpr int32_t kFromRight = 1;
constexpr int32_t kFromBottom = 2;

// GetVal in Frames tests the positions in these lists: time base 0 and randomness 1. Reordering
// the texts would change what saved rows mean.
const char* const kTimeBase[] = {"Time", "Lifetime"};
const char* const kRandomness[] = {"Fixed", "Random"};
// Each position is also the set of direction bits that GetVal tests. Entry 5, "UpperRight->Down",
// is 4 + 1: down first, counted from the right.
const char* const kFrameDirection[] = {"UpperLeft->Right", "UpperRight->Left", "LowerLeft->Right", "LowerRight->Left",
                                       "UpperLeft->Down",  "UpperRight->Down", "LowerLeft->Up",    "LowerRight->Up"};
const char* const kBlendModes[] = {"one - one", "srcalpha - invsrcalpha", "glow", "shadowed"};

}  // namespace

// ---- Static floats

StaticFloatValueHolder* StaticFloatValueHolder::CreateFromType(int type)
{
    switch (type) {
    case 0: return new StaticConstantFloat;
    case 1: return new StaticFloat;
    default: return nullptr;
    }
}

ObjectParameter* StaticConstantFloat::ColumnType(int column)
{
    // A static row has no time column, so here column and word numbers are the same, unlike in the
    // keyed holders.
    static ObjectParameter columns[] = {FloatColumn("lifetime", AtLeastZero())};
    return PickColumn(columns, 1, column);
}

void StaticConstantFloat::SetDefault(char* row) { SetRowFloat(row, 0, 0.0f); }

float StaticConstantFloat::GetVal(int&)
{
    EnsureRow();
    return RowFloat(Row(), 0);
}

ObjectParameter* StaticFloat::ColumnType(int column)
{
    static ObjectParameter columns[] = {FloatColumn("min", AtLeastZero()), FloatColumn("max", AtLeastZero())};
    return PickColumn(columns, 2, column);
}

void StaticFloat::SetDefault(char* row)
{
    SetRowFloat(row, 0, 0.0f);
    SetRowFloat(row, 1, 0.0f);
}

// Draws between the two bounds and stores the advanced seed back, so that the next draw from this
// state does not repeat the value.
float StaticFloat::GetVal(int& state)
{
    EnsureRow();
    RndGen rnd(state);
    const float value = rnd.GetFloatRand(RowFloat(Row(), 0), RowFloat(Row(), 1));
    state = rnd.GetSeed();
    return value;
}

// Reads into a local buffer and copies to the row only once all checks have passed, so a failed
// load does not put half-read bounds there. Returns 0 on success and -1 otherwise.
int StaticFloat::LoadPhase1(UChunkFile* file, uint32_t)
{
    // Unlocked: min, max; locked: the marker -1, then min and max.
    EnsureRow();
    if (!file) return -1;
    const int length = file->GetCurrentArrayLength();
    int32_t words[3] = {0, 0, 0};
    // The length test also protects the buffer, which has room for three words and no more.
    if (file->IsArraysFinished() || (length != 8 && length != 12)) return -1;
    if (!tvk::particles::ReadWordArray(*file, words, size_t(length))) return -1;
    // As a float, the bits of -1 are a NaN, so no ordinary minimum can be taken for the marker.
    m_locked = length == 12 && words[0] == kLockedMarker;
    // A 12-byte array without the marker still has min and max first.
    const int first = m_locked ? 1 : 0;
    std::memcpy(Row(), &words[first], 8);
    return 0;
}

int StaticFloat::Save(UChunkFile* file, uint32_t)
{
    EnsureRow();
    tvk::particles::WriteInt(*file, GetTypeID());
    if (m_locked) {
        // The bounds are fetched as integers so that their bits stand beside the marker unchanged;
        // a numeric conversion would cut off the fractions.
        int32_t words[3] = {kLockedMarker, RowInt(Row(), 0), RowInt(Row(), 1)};
        tvk::particles::WriteWordArray(*file, words, sizeof words);
    } else tvk::particles::WriteWordArray(*file, Row(), 8);
    return 0;
}

void StaticFloat::SetRowElement(char* row, int column, const char* text)
{
    if (!m_locked || column < 0 || column > 1) {
        StaticFloatValueHolder::SetRowElement(row, column, text);
        return;
    }
    // Columns 0 and 1 are words 0 and 1, so 1 - column is the other bound.
    SetLockedBound(row, column, 1 - column, ObjectParameter::ConvertStringToFloat(text));
}

const int* StaticFloat::GetInterdependencies(int& count)
{
    static const int bounds[] = {0, 1};
    count = 2;
    return bounds;
}

// ---- Frames

StaticFramesValueHolder* StaticFramesValueHolder::CreateFromType(int type) { return type == 0 ? new Frames : nullptr; }

ObjectParameter* Frames::ColumnType(int column)
{
    // The order here is the word order that SetDefault writes and GetVal reads. Word 4 is the only
    // float; the others are integers.
    static ObjectParameter columns[] = {
        IntegerColumn("Grid X", "1", AtLeastOneStep()),
        IntegerColumn("Grid Y", "1", AtLeastOneStep()),
        IntegerColumn("First frame", "0", AtLeastZeroStep()),
        IntegerColumn("Frame count", "1", AtLeastOneStep()),
        ObjectParameter("Frames per D", "", nullptr, 0, "1", OPT_FLOAT, nullptr, AtLeastZero()),
        OptionColumn("Time base", kTimeBase, 2, kTimeBase[0]),
        OptionColumn("Randomness", kRandomness, 2, kRandomness[0]),
        OptionColumn("FrameDirectjion", kFrameDirection, 8, kFrameDirection[0]),
    };
    return PickColumn(columns, 8, column);
}

// One cell, one frame: with these defaults GetVal always picks cell 0 and returns the rectangle it
// was given.
void Frames::SetDefault(char* row)
{
    SetRowInt(row, 0, 1);
    SetRowInt(row, 1, 1);
    SetRowInt(row, 2, 0);
    SetRowInt(row, 3, 1);
    SetRowFloat(row, 4, 1.0f);
    SetRowInt(row, 5, 0);
    SetRowInt(row, 6, 0);
    SetRowInt(row, 7, 0);
}

// Takes the whole texture rectangle in the four edges and narrows it to the cell of the current
// frame. Grid 4 by 2, first frame 1, count 6 and 10 frames elapsed give 10 % 6 + 1 = 5, which is
// column 1, row 1. From the rectangle 0 to 1 that leaves x 0.25 to 0.5 and y 0.5 to 1.
void Frames::GetVal(float& x0, float& y0, float& x1, float& y1, int& state, float life, float lifetime)
{
    EnsureRow();
    const char* row = Row();
    // Grids and counts below one come only from damaged files; they count as one so that nothing
    // divides by zero.
    const int32_t gridX = std::max(RowInt(row, 0), int32_t(1));
    const int32_t gridY = std::max(RowInt(row, 1), int32_t(1));
    const int32_t first = RowInt(row, 2);
    const int32_t count = std::max(RowInt(row, 3), int32_t(1));
    const float perD = RowFloat(row, 4);
    const int32_t timeBase = RowInt(row, 5);
    const int32_t randomness = RowInt(row, 6);
    const int32_t direction = RowInt(row, 7);

    const float du = (x1 - x0) / float(gridX);
    const float dv = (y1 - y0) / float(gridY);
    float f = perD * life;
    // Base 0 counts frames against time, the others against the share of life. At 10 per D, life
    // 0.5 and lifetime 3, that is 15 frames or 5.
    if (timeBase == 0) f *= lifetime;
    // Only this setting uses the state; the draw shifts the start by up to count frames.
    if (randomness == 1) {
        RndGen rnd(state);
        f += rnd.GetUnitRand() * float(count);
        state = rnd.GetSeed();
    }
    const double floored = std::floor(double(f));
    // Converting a NaN, an infinity or a value too large for the integer type is undefined, so
    // these count as frame 0. The 64-bit type leaves room to add the first frame without overflow.
    const int64_t whole = std::isfinite(floored) && std::fabs(floored) < 2e9 ? int64_t(floored) : 0;
    const int64_t n = whole % count + first;
    int64_t column;
    int64_t rowIndex;
    if (direction & kFramesDown) {
        rowIndex = n % gridY;
        column = (n / gridY) % gridX;
    } else {
        column = n % gridX;
        rowIndex = (n / gridX) % gridY;
    }
    // Mirrors the cell within the grid: in four columns, column 0 becomes 3.
    if (direction & kFromRight) column = gridX - column - 1;
    if (direction & kFromBottom) rowIndex = gridY - rowIndex - 1;
    // The cell size was worked out beforehand because these lines overwrite the edges it came
    // from. The far edges build on the moved near ones, so x0 and y0 must be set first.
    x0 = x0 + float(column) * du;
    y0 = y0 + float(rowIndex) * dv;
    x1 = x0 + du;
    y1 = y0 + dv;
}

// ---- Keyed settings

DynamicDiscreteValueHolder* DynamicDiscreteValueHolder::CreateFromType(int type) { return type == 0 ? new Discrete : nullptr; }

ObjectParameter* Discrete::ColumnType(int column)
{
    static ObjectParameter columns[] = {TimeColumn(), OptionColumn("blend_mode", kBlendModes, 4, "0")};
    return PickColumn(columns, 2, column);
}

void Discrete::SetDefault(char* row) { SetRowInt(row, 0, 0); }

// Holds the setting of the last key passed instead of blending, since a value between two modes
// would mean nothing. Before the first key the first row applies, after the last key the last row,
// and an empty column gives -1.
int Discrete::GetVal(float life)
{
    if (m_count == 0) return -1;
    const int i = FindKey(life);
    const int row = i >= m_count ? m_count - 1 : (i == 0 ? 0 : i - 1);
    return RowInt(RowAt(row), 0);
}
