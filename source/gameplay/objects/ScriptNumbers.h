// ScriptNumbers.h: a script's number taken as an integer the way the birds' script methods take
// counts and scores: the whole part, cut to the int range (NaN counts as the lowest value).
#pragma once

#include <cmath>
#include <cstdint>

namespace tvk {

inline int32_t TruncatedScriptInt(double value)
{
    const double whole = std::trunc(value);
    if (whole >= 2147483647.0) return INT32_MAX;
    return whole >= -2147483648.0 ? int32_t(whole) : INT32_MIN;
}

}  // namespace tvk
