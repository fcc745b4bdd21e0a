// The small members of the particle classes: the emitter object's persistent switch, and the
// default row of the simple and arc shapes, whose three shape parameters start at zero.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "particles/Emitter.h"
#include "particles/Emitters.h"

namespace {

TEST(ParticleMembers, TheEmitterObjectKeepsItsPersistentSwitch)
{
    Emitter emitter;
    EXPECT_FALSE(emitter.getPersistent());
    emitter.setPersistent(true);
    EXPECT_TRUE(emitter.getPersistent());
}

TEST(ParticleMembers, SimpleAndArcShapesDefaultTheirThreeShapeParametersToZero)
{
    struct Case {
        int code;
        EmitShape shape;
    };
    const Case cases[] = {{1, EmitShape::Simple}, {4, EmitShape::Simple}, {7, EmitShape::Arc},
                          {8, EmitShape::Arc},    {10, EmitShape::Arc2},  {11, EmitShape::Arc2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<BaseEmiter> emitter(BaseEmiter::CreateFromType(c.code));
        ASSERT_NE(emitter, nullptr);
        ASSERT_EQ(emitter->Shape(), c.shape);
        ASSERT_GE(emitter->GetParamSize(), 3);
        std::vector<char> row(size_t(emitter->RowSize()), char(0x7F));
        emitter->SetDefault(row.data());
        const int first_param = 1 + emitter->GetEmitSize();
        for (int p = 0; p < 3; ++p) {
            float value = -1.0f;
            std::memcpy(&value, row.data() + emitter->ColumnOffset(first_param + p), sizeof(value));
            EXPECT_EQ(value, 0.0f) << "shape parameter " << p;
        }
    }
}

}  // namespace
