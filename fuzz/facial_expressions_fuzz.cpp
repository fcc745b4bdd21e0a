// Fuzz target: an expression file read through `FacialExpressionSet::Load` from the user root:
// every expression it gives is complete, a second load under another letter case answers the
// cached set, every pick lands on an expression of the asked name, and the cache empties again.
#include "anim/FacialExpressionSet.h"
#include "foundation/CRC32.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("facial_expressions", "faces.def", data, size);
    FacialExpressionSet* set = FacialExpressionSet::Load("faces.def");
    if (set) {
        Require(set->GetExpressionCount() > 0);
        Require(FacialExpressionSet::Load("FACES.DEF") == set);
        for (int32_t i = 0; i < set->GetExpressionCount(); ++i) {
            const FacialExpression* expression = set->GetExpression(i);
            Require(expression && expression->fe_name_crc == CalcStringCRC32(expression->fe_name.c_str()));
            const int32_t pick = set->GetRandomExpression(expression->fe_name_crc);
            Require(set->GetExpression(pick) && set->GetExpression(pick)->fe_name_crc == expression->fe_name_crc);
        }
        Require(!set->GetExpression(set->GetExpressionCount()));
    } else {
        Require(FacialExpressionSet::GetSetCount() == 0);
    }
    FacialExpressionSet::DestroyAll();
    Require(FacialExpressionSet::GetSetCount() == 0);
    return 0;
}
