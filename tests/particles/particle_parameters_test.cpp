// Editing particle definitions by numbered parameters.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ObjectParameter.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/ParticleParameters.h"
#include "particles/ValueColumns.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::particles::kParameterTextSize;

// Definitions are edited here through the numbered texts an editor would use, and the results are
// read back both as text and from the objects behind them. Indices below 50 address fixed
// parameters, some backed by a holder with rows and some by a plain setting, and the emitters'
// pairs follow from 50 on. Changing a text can therefore swap a holder, alter a setting or
// retarget an emitter, and the number of valid indices moves with the emitters.
std::string Parameter(const Particle& particle, int index)
{
    char text[kParameterTextSize] = {};
    EXPECT_TRUE(particle.GetParameter(index, text)) << index;
    return text;
}

TEST(ParticleParameters, EmittersAddTwoParametersEach)
{
    tvk::test::ParticleStatics statics;
    Particle particle;
    Particle child;
    child.SetName("child");
    int index = -1;
    ASSERT_TRUE(particle.InsertEmitParam(&index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(particle.InsertEmitParam(&index));
    // The 50 fixed parameters and two for each of the two emitters make 54. Emitter i has its type
    // at 50 + 2i and its emitted definition at 51 + 2i, so 53 is the second emitter's child.
    EXPECT_EQ(particle.EnumParameterCount(), 54);
    particle.GetEmitter(1)->SetEmitted(&child);
    EXPECT_EQ(Parameter(particle, 53), "child");
    EXPECT_EQ(Parameter(particle, 50), "dumb");
    EXPECT_STREQ(particle.EnumParameter(53)->Name(), "emit particle 2");
    // Index 54 is one past the end, which gives null here and false from GetParameter below.
    EXPECT_EQ(particle.EnumParameter(54), nullptr);
    char text[kParameterTextSize];
    EXPECT_FALSE(particle.GetParameter(54, text));

    // The index output is optional, so null is accepted.
    ASSERT_TRUE(particle.InsertEmitParam(nullptr));
    BaseEmiter* third = particle.GetEmitter(2);
    ASSERT_TRUE(particle.DeleteEmitParam(50));
    EXPECT_EQ(particle.GetEmitter(0), third) << "the last emitter moves into the hole";
    // Index 49 is the last fixed parameter and belongs to no emitter, so nothing is deleted.
    EXPECT_FALSE(particle.DeleteEmitParam(49));
    EXPECT_TRUE(particle.GetModificationStatus());

    ASSERT_TRUE(particle.SetParameter(50, "uniform densities"));
    EXPECT_EQ(particle.GetEmitter(0)->GetTypeID(), 1);
    // The text is resolved to the definition that carries this name.
    ASSERT_TRUE(particle.SetParameter(51, "child"));
    EXPECT_EQ(particle.GetEmitter(0)->GetEmitted(), &child);
}

TEST(ParticleParameters, HolderTypesSwitchByExactNames)
{
    tvk::test::ParticleStatics statics;
    Particle particle;
    EXPECT_EQ(Parameter(particle, Particle::SIZE_X), "disabled");
    ASSERT_TRUE(particle.SetParameter(Particle::SPEED, "homogenous spread"));
    ASSERT_NE(particle.GetHolder(Particle::SPEED), nullptr);
    EXPECT_EQ(particle.GetHolder(Particle::SPEED)->GetTypeID(), 2);
    // A new holder already has one row, so this insertion makes two.
    ASSERT_TRUE(particle.InsertRow(Particle::SPEED, 1));
    Holder* kept = particle.GetHolder(Particle::SPEED);
    // Naming the type it already has must keep the holder object, or the rows entered so far would
    // be lost.
    ASSERT_TRUE(particle.SetParameter(Particle::SPEED, "homogenous spread"));
    EXPECT_EQ(particle.GetHolder(Particle::SPEED), kept);
    EXPECT_EQ(particle.GetRowCnt(Particle::SPEED), 2);
    // An unmatched type name is not refused: the call succeeds and leaves the parameter without a
    // holder.
    ASSERT_TRUE(particle.SetParameter(Particle::SPEED, "Homogenous spread"));
    EXPECT_EQ(particle.GetHolder(Particle::SPEED), nullptr) << "holder names compare exactly";
    EXPECT_EQ(particle.GetLockStatus(Particle::SPEED), -1);
    EXPECT_EQ(particle.GetLockStatus(40), -1);
    // An index far beyond the parameters answers 0, while one without a holder answers -1.
    EXPECT_EQ(particle.GetLockStatus(900), 0);
}

TEST(ParticleParameters, SettingsCompareWithoutCaseAndRefuseUnknownTexts)
{
    tvk::test::ParticleStatics statics;
    Particle particle;
    ASSERT_TRUE(particle.SetParameter(36, "SPEED"));
    EXPECT_EQ(particle.GetSetting(Particle::ORIENTATION), 2);
    // The text read back is the table's own spelling, not the one that was typed.
    EXPECT_EQ(Parameter(particle, 36), "speed");
    EXPECT_FALSE(particle.SetParameter(36, "sideways"));
    EXPECT_EQ(particle.GetSetting(Particle::ORIENTATION), 2) << "the old value stays";
    EXPECT_FALSE(particle.SetParameter(49, std::string(300, 'n').c_str()));

    ASSERT_TRUE(particle.SetParameter(41, "sizeX/sizeY"));
    EXPECT_STREQ(particle.EnumArrayParameter(7)->name, "size Z");
    EXPECT_STREQ(particle.EnumParameter(6)->Name(), "size X type");
    EXPECT_EQ(particle.EnumArrayParameter(40), nullptr);
    EXPECT_EQ(particle.FindParameter("bouncing"), 44);
}

TEST(ParticleParameters, RotationIsEditedInDegrees)
{
    tvk::test::ParticleStatics statics;
    Particle particle;
    ASSERT_TRUE(particle.SetParameter(Particle::ROTATION, "uniform value"));
    ASSERT_TRUE(particle.SetArrayElement(Particle::ROTATION, 0, 1, "90", nullptr));
    int state = 0;
    // The holder keeps turns, not degrees: 90 / 360 = 0.25. Reading the element as text converts
    // back and prints three decimals.
    EXPECT_FLOAT_EQ(static_cast<DynamicFloatValueHolder*>(particle.GetHolder(Particle::ROTATION))->GetVal(state, 0.0f), 0.25f);
    char text[kParameterTextSize];
    ASSERT_TRUE(particle.GetArrayElement(Particle::ROTATION, 0, 1, text));
    EXPECT_STREQ(text, "90.000");
    const ObjectArrayParameter* rotation = particle.EnumArrayParameter(Particle::ROTATION);
    ASSERT_EQ(rotation->columnCount, 2);
    EXPECT_STREQ(rotation->columns[1].Name(), "value");
    EXPECT_STREQ(rotation->group, "visual params");
}

}  // namespace
