// The demo deer and wolf as the build made them (mesh, clips and descriptor) under the animal
// controller: every hit category of their templates finds a reaction and a death clip by the
// bones that name it, the wolf's legs fall as a ragdoll, and the tilt in turns gets its clips.
#include <gtest/gtest.h>

#include <string>

#include "anim/asAnimalTiltAnimableObject.h"
#include "controllers/AnimalControllerFixture.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

// The templates' controller elements (models/animals/<name>/<name>_template.xml).
constexpr const char* kDeerController =
    "<controller><hit_params min_stumble_dist=\"5\" max_stumble_dist=\"60\" min_stumble_probability=\"0.8\" "
    "max_stumble_probability=\"0.3\"/>"
    "<hit_category name=\"hit_zone_head\"><bone name=\"CATRigHead\"/><bone name=\"neck\"/></hit_category>"
    "<hit_category name=\"hit_zone_front_left\"><bone name=\"leg_front\" side=\"left\"/></hit_category>"
    "<hit_category name=\"hit_zone_front_right\"><bone name=\"leg_front\" side=\"right\"/></hit_category>"
    "<hit_category name=\"hit_zone_back\"><bone name=\"leg_back\"/><bone name=\"pelvis\"/></hit_category>"
    "</controller>";
// The leg category has no_animation set, which is what makes the leg shot below end without a
// death clip, while the head category keeps its clips.
constexpr const char* kWolfController =
    "<controller>"
    "<hit_category name=\"hit_zone_head\"><bone name=\"CATRigHead\"/><bone name=\"neck\"/></hit_category>"
    "<hit_category name=\"hit_zone_legs\" no_animation=\"true\"><bone name=\"leg_front\"/><bone "
    "name=\"leg_back\"/></hit_category>"
    "</controller>";

class AnimalDemoClipsTest : public ::testing::Test {
protected:
    // A fixed seed makes the random choices repeat from run to run.
    AnimalDemoClipsTest() { g_global_rnd.Seed(3); }
    // An animal of the demo data: its mesh's objects as its physics bodies (body i is object i).
    Actor* AddDemoAnimal(uint32_t id, const std::string& name, const char* element)
    {
        // Builds the animal in dependency order: mesh and descriptor, then the actor and its
        // mixer, then the body map, and last the controller, which is initialized on the finished
        // actor before it parses its element.
        MeshContainer* container =
            fixture.anim.DemoMesh("anim/animals/" + name, "Models/animals/" + name + "/" + name + ".msh");
        const std::string def = "anim\\animals\\" + name + "\\" + name + ".def";
        // The fixture holds one descriptor at a time, so each call replaces the one before; a test
        // that adds a deer and then a wolf ends with the wolf's.
        fixture.descriptor = fixture.anim.managers.descriptors->create(def.c_str());
        fixture.descriptor->LoadAllAnimations();
        fixture.anim.settle();
        auto* animal = new Actor();
        animal->SetID(id);
        animal->setInputType(INPUT_AI);
        fixture.scene.world.AddObjectToWorld(animal, true);
        auto* mixer = new asActorAnimationMixer();
        animal->SetAnimationMixer(mixer);
        mixer->SetMeshContainer(container);
        mixer->SetAnimationDescriptor(fixture.descriptor);
        fixture.anim.settle();
        // The map needs its entries before the loop writes them, one for each object. Mapping
        // every index to itself lets a hit on a body find the bone of the same number.
        container->AllocateRBMaps(container->GetObjectCount());
        for (int32_t i = 0; i < container->GetObjectCount(); ++i) container->GetRbToObjMap()[i] = i;
        animal->SetControllerActor(new csControllerAnimal());
        AnimalControllerFixture::Animal(*animal).Initialize(*animal);
        XMLClass xml;
        // The element constants carry no XML declaration, so it is put in front here. Read returns
        // 0 on success.
        EXPECT_EQ(xml.Read((std::string("<?xml version=\"1.0\"?>") + element).c_str(), 0), 0u);
        AnimalControllerFixture::Animal(*animal).ParseXMLElement(&xml);
        // Nothing in these tests moves the clock on from 1.0, so times derived from it, such as
        // the end of a death, can be compared with fixed numbers.
        fixture.scene.world.SetTimeValue(1.0f);
        return animal;
    }

    AnimalControllerFixture fixture;
};

TEST_F(AnimalDemoClipsTest, EveryHitCategoryOfTheDeerReactsAndDies)
{
    struct Case {
        const char* bone;
        float side;  // along the bone's Y axis
        const char* zone;
    };
    // The two leg_front rows differ only in the sign of the side, which alone chooses between the
    // left and right categories. The spine is listed in no category of the deer's element and so
    // falls to hit_zone_rest.
    const Case cases[] = {
        {"CATRigHead", 0.05f, "hit_zone_head"},     {"neck", 0.05f, "hit_zone_head"},
        {"leg_front", 0.05f, "hit_zone_front_left"}, {"leg_front", -0.05f, "hit_zone_front_right"},
        {"leg_back", 0.0f, "hit_zone_back"},         {"spine", 0.0f, "hit_zone_rest"},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // A new deer for each row, because the row before ended with a death.
        Actor* deer = AddDemoAnimal(id++, "deer", kDeerController);
        csControllerAnimal& ctl = AnimalControllerFixture::Animal(*deer);
        // A bone missing from the mesh would otherwise look like a wrong reaction, so its part is
        // checked first.
        ASSERT_GE(AnimalControllerFixture::Part(*deer, c.bone), 0) << c.bone;
        DamageInfo hit;
        AnimalControllerFixture::HitOn(hit, *deer, c.bone, c.side, 20.0f, 100.0f);
        ctl.Hit(hit);
        const std::string reaction = fixture.PlayingCategories(*deer);
        EXPECT_NE(reaction.find("hit"), std::string::npos) << c.bone << ": " << reaction;
        EXPECT_NE(reaction.find(c.zone), std::string::npos) << c.bone << ": " << reaction;
        DamageInfo kill;
        // The same bone and side as the first hit; only the last argument changes, from 100 to 0.
        // The death therefore follows on the reaction that is already playing.
        AnimalControllerFixture::HitOn(kill, *deer, c.bone, c.side, 20.0f, 0.0f);
        EXPECT_TRUE(ctl.AnimalAnimationDie(kill)) << c.bone;
        EXPECT_NE(fixture.PlayingCategories(*deer).find("death"), std::string::npos) << c.bone;
        // The clock stands at 1.0, so the death ends 0.9 s after the kill, whichever bone was hit.
        EXPECT_FLOAT_EQ(ctl.GetDeathEndTime(), 1.9f) << c.bone;
    }
}

TEST_F(AnimalDemoClipsTest, TheWolfDiesByItsHeadClipAndAsARagdollByItsLegs)
{
    // Two wolves are needed, since the first is already dying when the leg shot is tried.
    Actor* head = AddDemoAnimal(1, "wolf", kWolfController);
    DamageInfo shot;
    AnimalControllerFixture::HitOn(shot, *head, "CATRigHead", 0.0f, 10.0f, 0.0f);
    EXPECT_TRUE(AnimalControllerFixture::Animal(*head).AnimalAnimationDie(shot));
    Actor* legs = AddDemoAnimal(2, "wolf", kWolfController);
    DamageInfo low;
    AnimalControllerFixture::HitOn(low, *legs, "leg_back", 0.0f, 10.0f, 0.0f);
    // False tells the caller that no death clip was started; the body is then left to the ragdoll.
    EXPECT_FALSE(AnimalControllerFixture::Animal(*legs).AnimalAnimationDie(low));
}

TEST_F(AnimalDemoClipsTest, BothAnimalsLeanWithTheirTiltClips)
{
    for (const char* name : {"deer", "wolf"}) {
        // An empty controller element is enough here: leaning needs no hit categories.
        Actor* animal = AddDemoAnimal(name[0] == 'd' ? 1 : 2, name, "<controller/>");
        csControllerAnimal& ctl = AnimalControllerFixture::Animal(*animal);
        // Must come before the component lookup, which expects the tilt object to be in place on
        // the mixer's animable object.
        ASSERT_TRUE(ctl.InitTiltAnimations()) << name;
        auto* tilt = dynamic_cast<asAnimalTiltAnimableObject*>(
            animal->GetAnimationMixer()->GetAnimableObject()->GetComponent("AnimalTilt"));
        ASSERT_NE(tilt, nullptr) << name;
        // The current set is read only after walking has started, as it belongs to the movement
        // being played.
        ASSERT_TRUE(ctl.Move(MT_WALK, MDT_FORWARD, 0)) << name;
        ASSERT_NE(tilt->GetCurrentSet(), nullptr) << name;
        // All four slots have to hold a clip; the message ends with the animal's name and the slot
        // number, such as deer2.
        for (int slot = 0; slot < 4; ++slot) EXPECT_NE(tilt->GetCurrentSet()->slots[slot], nullptr) << name << slot;
    }
}

}  // namespace
}  // namespace tvk::test
