// The fog object: made by the object factory as type 11, its current colour follows colour and
// intensity.
#include <gtest/gtest.h>

#include <memory>

#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "scene/Fog.h"
#include "support/LevelFixture.h"

// Tests a Fog built directly and one made by type number. No update call stands between setter and
// getter, so the current colour must already be right after SetColor and after SetIntensity.
TEST(Fog, TheCurrentColourIsColourTimesIntensityWithAlphaOne)
{
    Fog fog;
    fog.SetColor(COLOR(1.0f, 0.5f, 0.0f, 0.2f));
    // No intensity has been set yet, so the default of 0.666 counts: 1.0 * 0.666 = 0.666 and 0.5 *
    // 0.666 = 0.333, while the given alpha 0.2 gives way to 1.
    EXPECT_FLOAT_EQ(fog.GetCurrentColor().r, 0.666f);
    EXPECT_FLOAT_EQ(fog.GetCurrentColor().g, 0.333f);
    EXPECT_FLOAT_EQ(fog.GetCurrentColor().a, 1.0f);
    fog.SetIntensity(0.0f);
    EXPECT_FLOAT_EQ(fog.GetCurrentColor().r, 0.0f);
    EXPECT_FLOAT_EQ(fog.GetCurrentColor().a, 1.0f);
    fog.SetColor(COLOR(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(fog.GetCurrentColor().g, 0.0f) << "still black after a new colour";
    EXPECT_STREQ(fog.getObjTypeName(), "Fog");
}

TEST(Fog, TheFactoryMakesItFromLevelFiles)
{
    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> object(BaseObject::CreateObjectFromType(OT_FOG));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType(), uint32_t(OT_FOG));
    EXPECT_NE(dynamic_cast<Fog*>(object.get()), nullptr);
}
