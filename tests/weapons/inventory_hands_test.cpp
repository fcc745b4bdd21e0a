// The "inventory" element of an actor's template: the hands offset, the hands mesh and its
// descriptor (a local player's only, the descriptor only once the mesh is set), and the
// close-combat item, which a local player gets only with hands, as every other item; the first-
// person mixer's meshes (the hands, an extra mesh, the item's model) and the hands' own pose.
#include <gtest/gtest.h>

#include <string>

#include "anim/AnimationClipWriter.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationMixer.h"
#include "anim/AnimDescManager.h"
#include "foundation/RndGen.h"
#include "files/XMLClass.h"
#include "materials/RenderableObject.h"
#include "scene/Camera.h"
#include "world/World.h"
#include "support/AnimFixture.h"
#include "support/MathExpect.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

class InventoryHandsTest : public ::testing::Test, public InventoryFixture {
protected:
    InventoryHandsTest() : InventoryFixture(ControllableObject::kFirstLocalPlayer, false) {}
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

// Every item a local player is given is seen in its hands: without the hands mesh none is made,
// whatever path gives it; other owners hold theirs on the body and need none.
TEST_F(InventoryHandsTest, ALocalPlayerReceivesItemsOnlyOnceItsHandsMeshIsSet)
{
    struct Case {
        int32_t input;
        bool hands;
        bool receives;
    };
    const Case cases[] = {
        {ControllableObject::kFirstLocalPlayer, false, false},
        {ControllableObject::kFirstLocalPlayer, true, true},
        {INPUT_AI, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << (c.hands ? ", hands" : ", no hands"));
        inventory = std::make_unique<wsInventory>();
        owner.setInputType(c.input);
        inventory->SetOwner(&owner);
        owner.AttachInventory(inventory.get());
        if (c.hands) inv().SetHandsMesh("models\\box.msh");
        EXPECT_EQ(inv().AddWeapon(kHeldRifle, 5, 0, true) != nullptr, c.receives) << "AddWeapon";
        EXPECT_EQ(inv().AddNewItem(kHeldPistol, "wsWeapon", 5, 0, true) != nullptr, c.receives) << "AddNewItem";
        wsItem* made = inv().CreateNewItem(kHeldLamp, "wsItem", false);
        EXPECT_EQ(made != nullptr, c.receives) << "CreateNewItem";
        delete made;  // made for no entry
        int held = 0;
        for (wsItem* item : inv().GetItemList()) held += item != nullptr;
        EXPECT_EQ(held, c.receives ? 2 : 0);
        EXPECT_EQ(inv().GetActiveItem() != nullptr, c.receives);
    }
}

TEST_F(InventoryHandsTest, TheHandsMeshAloneIsTheFirstPersonMixersMeshAndItsDescriptorWaitsForIt)
{
    inv().SetHandsAnimationDescriptor("anim\\hands.def");
    EXPECT_TRUE(inv().GetHandsAnimationDescriptor().isNull());
    EXPECT_EQ(inv().GetWeaponMixer(), nullptr) << "nothing made before the hands";

    inv().SetHandsMesh("models\\box.msh");
    asAnimationMixer* mixer = inv().GetWeaponMixer();
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(mixer->GetMeshContainer(), nullptr);
    ASSERT_EQ(mixer->GetMeshContainer()->GetMeshCount(), 1);
    EXPECT_EQ(mixer->GetMeshContainer()->GetMesh(0), inv().GetHandsMesh());
    EXPECT_TRUE(inv().IsZBiasEnabled());
}

// The hands' descriptor plays its ("hands", "default") entry at once, without drawing from the
// shared generator (the template is read while seeded levels load).
TEST_F(InventoryHandsTest, TheHandsDescriptorPlaysTheHandsDefaultEntryWithoutADraw)
{
    ClipDescription still;
    still.fps = 10;
    still.frame_count = 2;
    still.nodes = {ConstantNode("hand", VECTOR3(0.0f, 0.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f))};
    ASSERT_TRUE(WriteClipFile("anim/still.ani", still));
    // The hands' default is neither the first entry nor the only "default".
    files.write("anim/hands.def", "#animations\n{\nfile = anim/still.ani\ncategories = default\n"
                                   "file = anim/still.ani\ncategories = hands, idle\n"
                                   "file = anim/still.ani\ncategories = hands, default\n}\n");
    SPtrReference<asAnimationDescriptor> loaded = clips.descriptors->create("anim\\hands.def");
    ASSERT_FALSE(loaded.isNull());
    loaded->LoadAllAnimations();
    ASSERT_TRUE(files.settle());

    inv().SetHandsMesh("models\\box.msh");
    g_global_rnd.Seed(11);
    RndGenMersenne expected = g_global_rnd;
    inv().SetHandsAnimationDescriptor("anim\\hands.def");
    EXPECT_EQ(g_global_rnd.Rand(), expected.Rand()) << "no draw";
    asAnimationMixer* mixer = inv().GetWeaponMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetAnimationDescriptor().get(), loaded.get());
    EXPECT_EQ(mixer->GetPlayingAnimationIndex(), 2);
    EXPECT_EQ(mixer->GetPlayingAnimationType(), asAnimationMixer::AM_MASTER);
}

// An item's first-person animation: the hands, then the extra mesh, then the item's model; the
// pin matrix takes the mixer's root into the frame of the model's "pin_point".
TEST_F(InventoryHandsTest, AnItemIsSeenInTheHandsWithTheExtraMeshAndItsPinMatrix)
{
    MeshFileDescription pinned;
    pinned.meshes = {QuadMesh("gun", 0.2f)};
    MeshObjectDescription pin;
    pin.name = "pin_point";
    pin.position = VECTOR3(0.1f, 0.2f, 0.3f);
    pinned.dummies = {pin};
    files.Write("models/pinned.msh", pinned);
    MeshFileDescription arms;
    arms.meshes = {QuadMesh("arms", 0.3f)};
    files.Write("models/arms.msh", arms);
    inv().SetHandsMesh("models\\arms.msh");
    ASSERT_NE(inv().GetHandsMesh(), nullptr);
    MeshFile* extra = files.Load("models\\box.msh");
    ASSERT_NE(extra, nullptr);

    wsWeapon weapon;
    weapon.Initialize();
    weapon.SetFPMesh("models\\pinned.msh");
    weapon.SetOwner(&owner);
    inv().ConstructAnimation(&weapon, false, extra);
    asAnimationMixer* mixer = inv().GetWeaponMixer();
    ASSERT_NE(mixer, nullptr);
    const MeshContainer* container = mixer->GetMeshContainer();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetMeshCount(), 3);
    EXPECT_EQ(container->GetMesh(0), inv().GetHandsMesh());
    EXPECT_EQ(container->GetMesh(1), extra);
    EXPECT_EQ(container->GetMesh(2), weapon.RequestFPMesh());
    ExpectNear(inv().GetPinMatrix().GetTranslation(), VECTOR3(-0.1f, -0.2f, -0.3f), 1e-5f);

    // Without the hands a local player's item builds nothing. The weapon is in no entry, so the
    // inventory going does not tell it: it forgets that inventory here.
    weapon.ResetItemInventory();
    inventory = std::make_unique<wsInventory>();
    inventory->SetOwner(&owner);
    owner.AttachInventory(inventory.get());
    inv().ConstructAnimation(&weapon, false, nullptr);
    EXPECT_EQ(inv().GetWeaponMixer(), nullptr);
    owner.AttachInventory(nullptr);
}

// The inventory hears when its weapon mixer, or the body of a non-local owner holding one of its
// items, finishes loading; Initialize forgets it; a gone inventory leaves no slot behind.
TEST_F(InventoryHandsTest, TheInventoryHearsItsMixersLoadAndLetsGoOfThemAsItGoes)
{
    inv().SetHandsMesh("models\\box.msh");
    asAnimationMixer* weapon_mixer = inv().GetWeaponMixer();
    ASSERT_NE(weapon_mixer, nullptr);
    EXPECT_FALSE(inv().GetResourcesUpdated());
    weapon_mixer->onFinishedLoading();
    EXPECT_TRUE(inv().GetResourcesUpdated());
    inv().Initialize();
    EXPECT_FALSE(inv().GetResourcesUpdated());

    owner.setInputType(INPUT_AI);
    auto* body = new asActorAnimationMixer();
    owner.SetAnimationMixer(body);
    const int32_t listed = body->getUpdateSlotCount();
    wsWeapon weapon;
    weapon.Initialize();
    weapon.SetMesh("models\\box.msh");
    weapon.SetOwner(&owner);
    ASSERT_NE(weapon.GetMesh(), nullptr);
    inv().ConstructAnimation(&weapon, false, nullptr);
    inv().ConstructAnimation(&weapon, false, nullptr);
    EXPECT_EQ(body->getUpdateSlotCount(), listed + 1) << "listed once on the body";
    body->onFinishedLoading();
    EXPECT_TRUE(inv().GetResourcesUpdated());

    weapon.ResetItemInventory();  // in no entry: the inventory going does not tell it
    inventory.reset();
    owner.AttachInventory(nullptr);
    EXPECT_EQ(body->getUpdateSlotCount(), listed) << "a gone inventory is not called";
    body->onFinishedLoading();
    owner.SetAnimationMixer(nullptr);
}

}  // namespace
}  // namespace tvk::test
