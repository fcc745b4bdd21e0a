// The emitter type table, the editor's list and the column descriptors of timings and shapes.
#include <array>

#include "foundation/ObjectParameter.h"
#include "particles/ColumnDescriptors.h"
#include "particles/Emitters.h"

using tvk::particles::AtLeastZero;
using tvk::particles::FloatColumn;
using tvk::particles::IntegerColumn;
using tvk::particles::NoLimits;
using tvk::particles::PickColumn;
using tvk::particles::ZeroToOne;

namespace {

// Each row sits at the index equal to its code, and `CreateFromType`, `GetSuccessor` and the
// editor list index by code directly. New types go at the end; inserting or reordering rows would
// change what existing codes mean. A type is simply a pair of timing and shape, and that pair
// decides its columns.
constexpr EmitterType kEmitterTypes[] = {
    {0, "dumb", EmitTiming::Continuous, EmitShape::Dumb},
    {1, "uniform densities", EmitTiming::Continuous, EmitShape::Simple},
    {2, "circular uniform", EmitTiming::Continuous, EmitShape::Circle},
    {3, "Rectangular uniform", EmitTiming::Continuous, EmitShape::Rectangle},
    {4, "simple fixed count", EmitTiming::Dirac, EmitShape::Simple},
    {5, "circular fixed count", EmitTiming::Dirac, EmitShape::Circle},
    {6, "Rectangular fixet count", EmitTiming::Dirac, EmitShape::Rectangle},
    {7, "arc spread", EmitTiming::Continuous, EmitShape::Arc},
    {8, "arc fixed count", EmitTiming::Dirac, EmitShape::Arc},
    {9, "dumb fixed count", EmitTiming::Dirac, EmitShape::Dumb},
    {10, "inner arc spread", EmitTiming::Continuous, EmitShape::Arc2},
    {11, "inner arc fixet count", EmitTiming::Dirac, EmitShape::Arc2},
    {12, "dumb hit", EmitTiming::Hit, EmitShape::Dumb},
    {13, "uniform densities hit", EmitTiming::Hit, EmitShape::Simple},
    {14, "Circular uniform hit", EmitTiming::Hit, EmitShape::Circle},
    {15, "Rectangular uniform hit", EmitTiming::Hit, EmitShape::Rectangle},
    {16, "arc  hit", EmitTiming::Hit, EmitShape::Arc},
    {17, "innerarc hit", EmitTiming::Hit, EmitShape::Arc2},
    {18, "Circular uniform", EmitTiming::Continuous, EmitShape::Simple},
    {19, "Circular fixed count", EmitTiming::Dirac, EmitShape::Simple},
    {20, "Circular uniform hit", EmitTiming::Hit, EmitShape::Simple},
    {21, "Real rectangular uniform", EmitTiming::Continuous, EmitShape::RealRectangle},
};
// 22 rows, so the valid indices are 0 to 21.
constexpr int kTypeCount = int(sizeof kEmitterTypes / sizeof kEmitterTypes[0]);
// The codes that exist only as the circle types' successors.
constexpr int kFirstSuccessorCode = 18;
// Inclusive: 18, 19 and 20 are refused by `CreateFromType`, while 21 is an ordinary type again.
constexpr int kLastSuccessorCode = 20;

// The order shown in the editor, which is not code order: 21 follows the other continuous
// rectangle, 3, and the successor codes 18 to 20 are left out. If the array were longer than its
// initialisers, the rest would read as code 0.
constexpr int32_t kEditorCodes[BaseEmiter::kEditorTypeCount] = {0, 1, 2, 3, 21, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// Columns shared by the shapes, in their orders.
ObjectParameter* ShapeColumns(EmitShape shape, int& count)
{
    // The tables are static and shared by every emitter of a shape, so a change made through the
    // returned pointer is seen by them all. Their order must agree with the parameter indices
    // `SpreadPos` and `SpreadDir` read: velocity is 0 throughout, but the velocity spread is 2 for
    // an arc and 3 for an arc with an inner limit.
    static ObjectParameter simple[] = {FloatColumn("velocity", NoLimits()), FloatColumn("direction spread", AtLeastZero()),
                                       FloatColumn("velocity spread", AtLeastZero())};
    static ObjectParameter arc[] = {FloatColumn("velocity", NoLimits()), FloatColumn("direction arc", ZeroToOne()),
                                    FloatColumn("velocity spread", AtLeastZero())};
    static ObjectParameter arc2[] = {FloatColumn("velocity", NoLimits()), FloatColumn("direction arc", ZeroToOne()),
                                     FloatColumn("inner arc", ZeroToOne()), FloatColumn("velocity spread", AtLeastZero())};
    static ObjectParameter circle[] = {FloatColumn("velocity", NoLimits()),       FloatColumn("direction spread", AtLeastZero()),
                                       FloatColumn("velocity spread", AtLeastZero()), FloatColumn("inner diam", AtLeastZero()),
                                       FloatColumn("outer diam", AtLeastZero()),  FloatColumn("thickness", AtLeastZero()),
                                       FloatColumn("dispersion", ZeroToOne())};
    static ObjectParameter rectangle[] = {FloatColumn("velocity", NoLimits()),        FloatColumn("direction spread", AtLeastZero()),
                                          FloatColumn("velocity spread", AtLeastZero()), FloatColumn("side x", AtLeastZero()),
                                          FloatColumn("side y", AtLeastZero()),       FloatColumn("rotation", AtLeastZero())};
    switch (shape) {
    case EmitShape::Dumb: count = 0; return nullptr;
    case EmitShape::Simple: count = 3; return simple;
    case EmitShape::Arc: count = 3; return arc;
    case EmitShape::Arc2: count = 4; return arc2;
    // Both circle shapes share one table, and the count alone decides whether the last column, the
    // dispersion, is offered.
    case EmitShape::Circle: count = 6; return circle;
    case EmitShape::CircleDis: count = 7; return circle;
    case EmitShape::Rectangle: count = 6; return rectangle;
    // Shares the rectangle table but stops before the rotation: this shape takes its plane from
    // two given axes and reads no angle.
    case EmitShape::RealRectangle: count = 5; return rectangle;
    }
    // Reached only by a value outside the enumerators; it then behaves like a shape without
    // columns.
    count = 0;
    return nullptr;
}

// The count returned here also shifts the shape's columns, since they follow the timing's. Adding
// a timing column moves every shape parameter behind it.
ObjectParameter* TimingColumns(EmitTiming timing, int& count)
{
    static ObjectParameter continuous[] = {FloatColumn("space density", AtLeastZero()), FloatColumn("time density", AtLeastZero())};
    // A whole number here, whereas the hit timing below takes its emit count as a float.
    static ObjectParameter dirac[] = {IntegerColumn("emit count", "0", AtLeastZero())};
    static ObjectParameter hit[] = {FloatColumn("speed increase", AtLeastZero()), FloatColumn("emit count", AtLeastZero())};
    switch (timing) {
    case EmitTiming::Continuous: count = 2; return continuous;
    case EmitTiming::Dirac: count = 1; return dirac;
    case EmitTiming::Hit: count = 2; return hit;
    }
    count = 0;
    return nullptr;
}

}  // namespace

// Returns a new object that the caller owns, or null for a code outside the table or one of the
// successors. Callers must be ready for null when the code comes from data.
BaseEmiter* BaseEmiter::CreateFromType(int code)
{
    if (code < 0 || code >= kTypeCount || (code >= kFirstSuccessorCode && code <= kLastSuccessorCode)) return nullptr;
    return new BaseEmiter(kEmitterTypes[code]);
}

// Returns a new object or null. Each successor keeps the timing and swaps the circle for the
// simple shape: code 2 gives 18, both continuous, and the shape columns drop from six to three. It
// indexes the table itself because `CreateFromType` refuses these codes.
Holder* BaseEmiter::GetSuccessor()
{
    // The circle types name successors that nothing keeps (the holder upgrade drops them).
    switch (m_type.code) {
    case 2: return new BaseEmiter(kEmitterTypes[18]);
    case 5: return new BaseEmiter(kEmitterTypes[19]);
    case 14: return new BaseEmiter(kEmitterTypes[20]);
    default: return nullptr;
    }
}

const char* const* BaseEmiter::EditorTypeNames()
{
    // Built once, on the first call. Entry i names the type whose code is entry i of
    // `EditorTypeCodes`: position 4 holds code 21 and so "Real rectangular uniform". The pointers
    // refer to string literals and stay valid.
    static const std::array<const char*, kEditorTypeCount> names = [] {
        std::array<const char*, kEditorTypeCount> list{};
        for (int i = 0; i < kEditorTypeCount; ++i) list[size_t(i)] = kEmitterTypes[kEditorCodes[i]].name;
        return list;
    }();
    return names.data();
}

const int32_t* BaseEmiter::EditorTypeCodes() { return kEditorCodes; }

// Besides sizing the timing part, this is the offset `ShapeParam` adds to reach the shape's
// values.
int BaseEmiter::GetEmitSize() const
{
    int count = 0;
    TimingColumns(m_type.timing, count);
    return count;
}

int BaseEmiter::GetParamSize() const
{
    int count = 0;
    ShapeColumns(m_type.shape, count);
    return count;
}

// The index counts from 0 within the timing's own columns, without the time column.
ObjectParameter* BaseEmiter::ColumnTypeEmit(int i)
{
    int count = 0;
    ObjectParameter* columns = TimingColumns(m_type.timing, count);
    return PickColumn(columns, count, i);
}

// Also counts from 0, within the shape's columns. For the dumb shape there is no table and the
// count passed on is 0.
ObjectParameter* BaseEmiter::ColumnTypeParam(int i)
{
    int count = 0;
    ObjectParameter* columns = ShapeColumns(m_type.shape, count);
    return PickColumn(columns, count, i);
}

// Maps a whole-row column to its descriptor: time first, then timing, then shape. For type 2, with
// two timing and six shape columns, column 7 becomes shape index 7 - 1 - 2 = 4, the outer
// diameter. Negative columns also give the time descriptor.
ObjectParameter* BaseEmiter::ColumnType(int column)
{
    static ObjectParameter time = tvk::particles::TimeColumn();
    if (column <= 0) return &time;
    if (column <= GetEmitSize()) return ColumnTypeEmit(column - 1);
    return ColumnTypeParam(column - 1 - GetEmitSize());
}
