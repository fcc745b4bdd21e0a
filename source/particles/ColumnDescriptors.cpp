/*
 * Builds column descriptors by filling one `ObjectParameter` constructor, so that the helpers
 * differ just in type, default text, options and limits. Each call returns a new descriptor by
 * value.
 */
#include "particles/ColumnDescriptors.h"

namespace tvk::particles {

CInfo NoLimits() { return CInfo(); }
CInfo AtLeastZero() { return CInfo(0.0f, 0.0f, 0.0f, true, false); }
CInfo ZeroToOne() { return CInfo(0.0f, 1.0f, 0.0f, true, true); }
// The third argument is the step, so counts move by whole numbers. The two flags switch on the
// lower and upper bound; with the second false, the 0 passed as maximum limits nothing.
CInfo AtLeastOneStep() { return CInfo(1.0f, 0.0f, 1.0f, true, false); }
CInfo AtLeastZeroStep() { return CInfo(0.0f, 0.0f, 1.0f, true, false); }

ObjectParameter TimeColumn() { return ObjectParameter("time", "", nullptr, 0, "0", OPT_FLOAT, nullptr, CInfo(0.0f, 100.0f, 0.0f, true, true)); }

ObjectParameter FloatColumn(const char* name, const CInfo& limits)
{
    return ObjectParameter(name, "", nullptr, 0, "0", OPT_FLOAT, nullptr, limits);
}

ObjectParameter IntegerColumn(const char* name, const char* defaultText, const CInfo& limits)
{
    return ObjectParameter(name, "", nullptr, 0, defaultText, OPT_INTEGER, nullptr, limits);
}

ObjectParameter ColorColumn(const char* name) { return ObjectParameter(name, "", nullptr, 0, "0", OPT_COLOR, nullptr, NoLimits()); }

ObjectParameter OptionColumn(const char* name, const char* const* options, int count, const char* defaultText)
{
    return ObjectParameter(name, "", options, count, defaultText, OPT_CONSTANT, nullptr, NoLimits());
}

}  // namespace tvk::particles
