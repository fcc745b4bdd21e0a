// HunterSensePointParts.h: what the check point, the animal sign and the pickup point share: their
// "Range" and "Score" editor properties (one property registry per class, as each registry binds
// its descriptors to one class's accessors) and the saved bit of their flag byte.
#pragma once

#include "base/Types.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"

class BaseObject;

namespace tvk {

template <class Point>
OrrimPropertyRegistry& HunterSensePointRegistry()
{
    static OrrimPropertyRegistry registry{[](OrrimBaseProperty* property) {
        HunterSensePointRegistry<Point>().Remove(property);
    }};
    return registry;
}

// Declares "Range" (float) and "Score" (int) on the point's property table, in that order.
template <class Point>
void DeclareRangeAndScore(OrrimPropertyTable& table)
{
    static constexpr auto as = [](void* object) -> Point& {
        return *static_cast<Point*>(static_cast<BaseObject*>(object));
    };
    OrrimPropertyRegistry& r = HunterSensePointRegistry<Point>();
    r.template Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { as(o).setRange(*v); },
        [](void* o) { return as(o).getRange(); });
    r.template Declare<int32_t>(
        table, "Score", ORRIM_PROPERTY_INT, [](void* o, const int32_t* v) { as(o).setScore(*v); },
        [](void* o) { return int32_t(as(o).getScore()); });
}

// Reads one saved flag into the bit of the flag byte; false (the byte unchanged) when none is left.
inline bool ReadFlagBit(scStream& stream, uint8_t& flags, uint8_t bit)
{
    bool set = false;
    if (!stream.ReadFlag(set)) return false;
    flags = set ? uint8_t(flags | bit) : uint8_t(flags & ~bit);
    return true;
}

}  // namespace tvk
