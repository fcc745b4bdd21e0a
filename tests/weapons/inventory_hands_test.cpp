// The "inventory" element of an actor's template: the hands offset, the hands mesh and its
// descriptor (a local player's only, the descriptor only once the mesh is set), and the
// close-combat item, which a local player gets only with hands.
#include <gtest/gtest.h>

#include <string>

#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "files/XMLClass.h"
#include "materials/RenderableObject.h"
#include "scene/Camera.h"
#include "world/World.h"
#include "support/AnimFixture.h"
#include "support/MathExpect.h"
#include "weapons/InventoryFixture.h"

namespace tvk::test {
namespace {

class InventoryHandsTest : public ::testing::Test, public InventoryFixture {
protected:
    // The inventory lets its descriptor go while the descriptor manager still exists.
    ~InventoryHandsTest() override
    {
        inventory.reset();
        owner.AttachInventory(nullptr);
    }
    void Parse(const std::string& element)
    {
        XMLClass document;
        const std::string text = "<?xml version=\"1.0\"?>\n" + element + "\n";
        ASSERT_EQ(document.Read(text.c_str(), 0), 0u) << text;
        inv().ParseXMLElement(&document);
    }

    ClipManagers clips{files.loader()};
};

constexpr const char* kHandsMesh = "<hands_mesh><resource path=\"models\\box.msh\"/></hands_mesh>";
constexpr const char* kDescriptor = "<animation_descriptor><resource path=\"anim\\hands.def\"/></animation_descriptor>";
constexpr const char* kCloseCombat = "<close_combat_item script=\"w\\lamp.xml\" type=\"wsItem\"/>";

TEST_F(InventoryHandsTest, TheOffsetIsReadAsThreeNumbersOrNotAtAll)
{
    struct Case {
        const char* value;
        VECTOR3 expected;
    };
    const Case cases[] = {
        {"1,-2.5,3", VECTOR3(1.0f, -2.5f, 3.0f)},
        {"4,5", VECTOR3(1.0f, -2.5f, 3.0f)},  // not three numbers: the last offset stays
        {"x,y,z", VECTOR3(1.0f, -2.5f, 3.0f)},
        {"0.5,0,-0.25", VECTOR3(0.5f, 0.0f, -0.25f)},
    };
    for (const Case& c : cases) {
        Parse(std::string("<inventory hands_vector_offset=\"") + c.value + "\"/>");
        const VECTOR3& offset = inv().GetHandsVectorOffset();
        EXPECT_EQ(offset.x, c.expected.x) << c.value;
        EXPECT_EQ(offset.y, c.expected.y) << c.value;
        EXPECT_EQ(offset.z, c.expected.z) << c.value;
    }
}

TEST_F(InventoryHandsTest, ALocalPlayerGetsItsCloseCombatItemOnlyWithHands)
{
    Parse(std::string("<inventory>") + kDescriptor + kCloseCombat + "</inventory>");
    EXPECT_EQ(inv().GetHandsMesh(), nullptr);
    EXPECT_TRUE(inv().GetHandsAnimationDescriptor().isNull()) << "no descriptor before the hands mesh";
    EXPECT_EQ(inv().GetCloseCombatItem(), nullptr) << "no hands: no close-combat item";

    Parse(std::string("<inventory>") + kHandsMesh + kDescriptor + kCloseCombat + "</inventory>");
    EXPECT_NE(inv().GetHandsMesh(), nullptr);
    EXPECT_FALSE(inv().GetHandsAnimationDescriptor().isNull());
    ASSERT_NE(inv().GetCloseCombatItem(), nullptr);
    EXPECT_EQ(inv().GetCloseCombatItem()->GetOwnerActor(), &owner);

    // Only the exact element names count, and the item needs both attributes.
    Parse("<inventory><Close_Combat_Item script=\"w\\nomesh.xml\" type=\"wsItem\"/>"
          "<close_combat_item script=\"w\\nomesh.xml\"/></inventory>");
    EXPECT_NE(inv().GetCloseCombatItem(), nullptr) << "neither element replaced the item";
    Parse("<inventory><close_combat_item script=\"w\\nomesh.xml\" type=\"wsItem\"/></inventory>");
    EXPECT_EQ(inv().GetCloseCombatItem(), nullptr) << "replaced by nothing: an item without a mesh is not kept";
}

TEST_F(InventoryHandsTest, OtherOwnersHaveNoHandsButTheirItems)
{
    owner.setInputType(INPUT_AI);
    Parse(std::string("<inventory>") + kHandsMesh + kDescriptor + kCloseCombat + "</inventory>");
    EXPECT_EQ(inv().GetHandsMesh(), nullptr);
    EXPECT_TRUE(inv().GetHandsAnimationDescriptor().isNull());
    EXPECT_NE(inv().GetCloseCombatItem(), nullptr);

    inv().SetTPCItem(kHeldLamp, "wsItem");
    wsItem* third_person = inv().GetTPCItem();
    ASSERT_NE(third_person, nullptr);
    inv().SetTPCItem(kHeldPistol, "wsWeapon");
    EXPECT_EQ(inv().GetTPCItem(), third_person) << "made once";
}

TEST_F(InventoryHandsTest, TheFirstPersonObjectsAreDrawnWithTheDepthBiasAndTheItemsFieldOfView)
{
    inv().SetHandsMesh("models\\box.msh");
    wsWeapon* weapon = inv().AddWeapon(kHeldRifle, 5, 0, true);
    ASSERT_NE(weapon, nullptr);
    asAnimationMixer* mixer = inv().GetWeaponMixer();
    ASSERT_NE(mixer, nullptr);
    asAbstractAnimableObject* animable = mixer->GetAnimableObject();
    ASSERT_NE(animable, nullptr);
    asAbstractAnimableObject::RenderableList objects;
    animable->GetRenderableObjects(objects);
    ASSERT_GT(objects.GetCount(), 0);
    EXPECT_TRUE(inv().IsZBiasEnabled());
    for (RenderableObject* object : objects) {
        EXPECT_TRUE(object->GetZBiasFlag());
        // The renderable keeps whole degrees.
        EXPECT_NEAR(object->GetFOV(), weapon->GetModelFov(), 0.02f);
    }
    // An animated camera's view takes them back into the world's projection.
    inv().EnableZBias(false);
    inv().SetRenderableObjectsFov(0.0f);
    for (RenderableObject* object : objects) {
        EXPECT_FALSE(object->GetZBiasFlag());
        EXPECT_EQ(object->GetFOV(), 0.0f);
    }
}

// An owner riding a carrier that moved: the first-person weapon is placed before the camera where
// the camera stands now, as the frame would place it, without the clips moving on.
TEST_F(InventoryHandsTest, FollowingACarrierPlacesTheWeaponBeforeTheCameraAtOnce)
{
    World world{true};
    Camera camera;
    world.SetCurrentCamera(&camera);
    inv().SetHandsMesh("models\\box.msh");
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 5, 0, true), nullptr);
    asAnimationMixer* mixer = inv().GetWeaponMixer();
    ASSERT_NE(mixer, nullptr);
    MATRIX4 before;
    mixer->GetRootMatrix(before);
    camera.SetCurrentMatrix(TranslationMatrix(VECTOR3(5.0f, 1.0f, 2.0f)));
    inv().FollowCarrier();
    MATRIX4 followed;
    mixer->GetRootMatrix(followed);
    EXPECT_GT(mtLength(followed.GetTranslation() - before.GetTranslation()), 1.0f) << "moved with the camera";
    inv().UpdateAnimationMixerPos();  // the frame's own placement, the world's step being 0
    MATRIX4 placed;
    mixer->GetRootMatrix(placed);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(followed.m[row][column], placed.m[row][column]) << row << " " << column;
    world.SetCurrentCamera(nullptr);
}

}  // namespace
}  // namespace tvk::test
