// ColumnDescriptors.h: building blocks of the column descriptors of value holders and emitters.
//
// Every column class keeps one function-local static array of descriptors (built on first use);
// these helpers make its entries: the shared key column "time", plain floats with their editor
// limits, integers and option lists.
#pragma once

#include "foundation/ObjectParameter.h"

namespace tvk::particles {

// Editor limits that occur in the tables.
CInfo NoLimits();
CInfo AtLeastZero();
CInfo ZeroToOne();
CInfo AtLeastOneStep();   // integer counts of at least one
CInfo AtLeastZeroStep();  // integer indices of at least zero

ObjectParameter TimeColumn();
ObjectParameter FloatColumn(const char* name, const CInfo& limits);
ObjectParameter IntegerColumn(const char* name, const char* defaultText, const CInfo& limits);
ObjectParameter ColorColumn(const char* name);
ObjectParameter OptionColumn(const char* name, const char* const* options, int count, const char* defaultText);

// The entry of a column table, or null outside it.
inline ObjectParameter* PickColumn(ObjectParameter* columns, int count, int column)
{
    return column >= 0 && column < count ? &columns[column] : nullptr;
}

}  // namespace tvk::particles
