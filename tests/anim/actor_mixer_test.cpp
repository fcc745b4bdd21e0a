// The actor mixer: its set-up from the "mixer" element, the creature chain's order, the aim and
// look limits and their ramps, the head look-at, the leg-IK switches and the pin-position chain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/AnimActorSeam.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimalTiltAnimableObject.h"
#include "anim/asDeltaAnimableObject.h"
#include "anim/asHybridAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asLegIKAnimableObject.h"
#include "anim/asLookAtAnimableObject.h"
#include "anim/asPhysicalAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "anim/asProceduralAnimableObject.h"
#include "anim/asRandomHitAnimableObject.h"
#include "files/XMLClass.h"
#include "objects/ObjectTypes.h"
#include "support/BipedFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Radians in one degree: 60 * kDegrees is about 1.0472.
constexpr float kDegrees = 3.14159265f / 180.0f;

// A controller at the origin whose yaw and player flag the test sets.
class FakeController : public AnimActorSeam {
public:
    // The constructor installs the object and the destructor installs null, so a controller local
    // to a test serves that test and leaves none behind for the next.
    FakeController() { Install(this); }
    ~FakeController() override { Install(nullptr); }
    bool GetControllerFrame(GeometricObject&, VECTOR3& position, float& yawOut) override
    {
        position = VECTOR3(0, 0, 0);
        yawOut = yaw;
        // Reports that a frame was found, for whichever object is asked about; the position stays
        // at the origin, so directions to a target depend on the yaw alone.
        return true;
    }
    bool IsPlayer(GeometricObject&) override { return player; }
    bool GetFlagForMixer() override { return flag_for_mixer; }

    // Tests change these between calls, and the next query returns the new value.
    float yaw = 0.0f;
    bool player = false;
    bool flag_for_mixer = false;
};

// The members of a chain from the outside in, by their class.
std::vector<std::string> ChainOrder(asAbstractAnimableObject* chain)
{
    std::vector<std::string> names;
    while (chain) {
        // The first cast that succeeds names the member, so a class has to be asked for before a
        // class it derives from. An unknown layer becomes "?" and shows up in the comparison
        // instead of being skipped.
        const char* name = dynamic_cast<asPhysicalAnimableObject*>(chain)       ? "Physical"
                           : dynamic_cast<asDeltaAnimableObject*>(chain)        ? "Delta"
                           : dynamic_cast<asRandomHitAnimableObject*>(chain)    ? "RandomHit"
                           : dynamic_cast<asLookAtAnimableObject*>(chain)       ? "LookAt"
                           : dynamic_cast<asLegIKAnimableObject*>(chain)        ? "IK"
                           : dynamic_cast<asAnimalTiltAnimableObject*>(chain)   ? "Tilt"
                           : dynamic_cast<asProceduralAnimableObject*>(chain)   ? "Procedural"
                           : dynamic_cast<asPinPosBlenderAnimableObject*>(chain) ? "PinPosBlender"
                           : dynamic_cast<asHybridAnimableObject*>(chain)       ? "Hybrid"
                           : dynamic_cast<asKeyframedAnimableObject*>(chain)    ? "Keyframed"
                                                                                 : "?";
        names.push_back(name);
        auto* combined = dynamic_cast<asCombinedAnimableObject*>(chain);
        // A member that is not a combined one has no source to follow, so the walk ends at the
        // pose owner, for example Keyframed or Hybrid.
        chain = combined ? combined->GetSourceAnimableObject() : nullptr;
    }
    return names;
}

// Leg IK is left out of this set-up; tests that need it append BipedIkXml. The random_hit element
// gives an animal its layer but leaves an actor without one.
const std::string kMixerBody =
    "<aiming_bone name=\"spine\"/><aiming_bone name=\"arm_r\"/><look_at_bone name=\"neck\"/>"
    "<head_bone name=\"head\"/><head_look_bone name=\"look\"/>"
    "<look_at_ex><bone_setup head_bone_name=\"head\" head_look_bone_name=\"look\" neck_bone_1_name=\"neck\"/>"
    "</look_at_ex><random_hit><ignore_bone name=\"head\"/></random_hit>";

class ActorMixerTest : public ::testing::Test {
protected:
    // The container goes in last because that call builds the chain, which depends on the owner's
    // type and on the parsed set-up. It returns void, as ASSERT macros require.
    void Build(const std::string& attributes, const std::string& body, uint32_t type)
    {
        owner.SetType(type);
        XMLClass document;
        ASSERT_EQ(document.Read(("<?xml?><mixer " + attributes + ">" + body + "</mixer>").c_str(), 0), 0u);
        mixer.SetOwner(&owner);
        mixer.ParseXMLElement(&document);
        mixer.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
        ASSERT_NE(mixer.GetAnimableObject(), nullptr);
    }
    asProceduralAnimableObject* Procedural()
    {
        return static_cast<asProceduralAnimableObject*>(mixer.GetAnimableObject()->GetComponent("Procedural"));
    }

    // The mixer is declared last and so destroyed first, while its owner, the world and the
    // container's fixture still exist.
    AnimFixture fixture;
    World world{true};
    EventOwner owner;
    asActorAnimationMixer mixer;
};

TEST_F(ActorMixerTest, TheChainIsBuiltInItsOrderFromTheSetUp)
{
    struct Case {
        const char* what;
        std::string attributes;
        std::string body;
        uint32_t type;
        std::vector<std::string> order;
    };
    const std::string ik = BipedIkXml(true);
    // Tilt is there unless the set-up turns it off, while IK and LookAt appear only with their
    // elements. The pinpos and hybrid attributes replace the innermost member, the pose owner, and
    // leave the layers above it alone.
    const Case cases[] = {
        {"an animal with everything, tilt by default", "", kMixerBody + ik, OT_ANIMAL,
         {"Physical", "Delta", "RandomHit", "LookAt", "IK", "Tilt", "Procedural", "Keyframed"}},
        {"an actor: no random hit", "", kMixerBody + ik, OT_ACTOR,
         {"Physical", "Delta", "LookAt", "IK", "Tilt", "Procedural", "Keyframed"}},
        {"tilt turned off, no IK", "", "<tilt_in_turns enabled=\"false\"/>", OT_ACTOR,
         {"Physical", "Delta", "Procedural", "Keyframed"}},
        {"pin position", "pinpos=\"true\"", "", OT_ACTOR,
         {"Physical", "Delta", "Tilt", "Procedural", "PinPosBlender"}},
        {"hybrid", "hybrid_animable=\"true\"", "", OT_ACTOR, {"Physical", "Delta", "Tilt", "Procedural", "Hybrid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mixer for each case keeps one case's parsed set-up from reaching the next.
        asActorAnimationMixer fresh;
        owner.SetType(c.type);
        XMLClass document;
        ASSERT_EQ(document.Read(("<?xml?><mixer " + c.attributes + ">" + c.body + "</mixer>").c_str(), 0), 0u);
        fresh.SetOwner(&owner);
        fresh.ParseXMLElement(&document);
        fresh.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
        EXPECT_EQ(ChainOrder(fresh.GetAnimableObject()), c.order);
    }
}

TEST_F(ActorMixerTest, AimPointsAreHeldWithinTheTurningLimits)
{
    FakeController controller;
    Build("", kMixerBody, OT_ACTOR);
    struct Case {
        float degrees;  // of the target from the controller's forward direction
        bool player;
        float limited;  // radians, the limited point's direction
    };
    // The result does not simply stop at the limit: 60 degrees is cut to 25, but 170 comes back as
    // 0.0708 radians, about 4 degrees from straight ahead. For a player 60 degrees stays 60.
    const Case cases[] = {
        {10, false, 10 * kDegrees},  {60, false, 25 * kDegrees}, {-60, false, -25 * kDegrees},
        {170, false, 0.0708f},       {60, true, 60 * kDegrees},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << (c.player ? " player" : ""));
        controller.player = c.player;
        const float angle = c.degrees * kDegrees;
        // Angle 0 is along +z, so x takes the sine and z the cosine: 60 degrees gives about (8.66,
        // 1.5, 5). The atan2(x, z) further down reverses this.
        const VECTOR3 target(10 * std::sin(angle), 1.5f, 10 * std::cos(angle));
        // AimTo refuses a target too far off the facing direction, so the controller faces it for
        // the call and turns back to 0 before the frame, which then has the whole angle to limit.
        controller.yaw = angle;  // facing the target: it is accepted
        ASSERT_TRUE(mixer.AimTo(target));
        controller.yaw = 0.0f;
        mixer.AdvanceTime(0.1f);
        const ProceduralChain* aim = Procedural()->GetChain(0);
        ASSERT_NE(aim->target, nullptr);
        // Copied, because the chain's target goes away once the stopped aim has faded out.
        const VECTOR3 limited = *aim->target;
        EXPECT_NEAR(std::atan2(limited.x, limited.z), c.limited, 1e-4f);
        // Limiting turns the point about the vertical axis: its horizontal distance of 10 and its
        // height of 1.5 stay.
        EXPECT_NEAR(std::hypot(limited.x, limited.z), 10.0f, 1e-4f);
        EXPECT_NEAR(limited.y, 1.5f, 1e-5f);
        mixer.StopAim();
        // One frame raised the weight to 0.8 and a stopped aim loses 0.4 in a frame, so four
        // frames bring it to 0 before the next case.
        for (int i = 0; i < 4; ++i) mixer.AdvanceTime(0.1f);
    }
    controller.yaw = 0.0f;
    EXPECT_FALSE(mixer.AimTo(VECTOR3(10, 0, 10))) << "45 degrees is outside the aim's limit";
    // About 39.8 degrees, atan2(10, 12), is within the look-at's limits.
    EXPECT_TRUE(mixer.CheckLookAtLimits(VECTOR3(10, 0, 12)));
    EXPECT_FALSE(mixer.CheckLookAtLimits(VECTOR3(0, 5, 0))) << "straight above";
}

TEST_F(ActorMixerTest, StoppingTheAimFreesItsPointsOnTheThirdTenthOfASecond)
{
    Build("", kMixerBody, OT_ACTOR);
    ASSERT_TRUE(mixer.AimTo(VECTOR3(0, 1, 10)));
    mixer.AdvanceTime(0.1f);
    // The values fit a rise of 8 per second: 0.1 s gives 0.8, and the next 0.1 s would give 1.6
    // and is held at 1.
    EXPECT_NEAR(mixer.GetAimWeight(), 0.8f, 1e-6f);
    mixer.AdvanceTime(0.1f);
    EXPECT_EQ(mixer.GetAimWeight(), 1.0f);
    EXPECT_TRUE(mixer.IsAimed());
    mixer.StopAim();
    // The mixer drops its target at once, while the chain keeps its point for the fade-out.
    EXPECT_FALSE(mixer.HasAimTarget());
    // A fall of 4 per second from 1: 0.6, 0.2, then -0.2 held at 0.
    const float weights[] = {0.6f, 0.2f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        mixer.AdvanceTime(0.1f);
        EXPECT_NEAR(mixer.GetAimWeight(), weights[i], 1e-5f);
        // The chain's target pointer is still set after the first two frames and null after the
        // third, when the weight reaches 0.
        EXPECT_EQ(Procedural()->GetChain(0)->target != nullptr, i < 2) << "step " << i + 1;
    }
}

TEST_F(ActorMixerTest, TheHeadLookAtAndTheLegIkAreSwitchedThroughTheirMembers)
{
    FakeController controller;
    Build("", kMixerBody + BipedIkXml(false), OT_ACTOR);
    mixer.LookAtEx(VECTOR3(0, 1.6f, 5));
    EXPECT_TRUE(mixer.IsLookingAtEx());
    auto* look = static_cast<asLookAtAnimableObject*>(mixer.GetAnimableObject()->GetComponent("LookAtEx"));
    // Set for one frame, in which the weight must stay at 0 although a look-at target is present.
    controller.flag_for_mixer = true;
    mixer.AdvanceTime(0.1f);
    EXPECT_EQ(look->m_weight, 0.0f) << "the controllers' flag keeps the frame time from the look-at";
    controller.flag_for_mixer = false;
    mixer.AdvanceTime(0.1f);
    // One frame's worth at 2 per second. Had the flagged frame counted as well, this would be 0.4.
    EXPECT_NEAR(look->m_weight, 0.2f, 1e-6f);
    mixer.StopLookAtExInstant();
    EXPECT_FALSE(mixer.IsLookingAtEx());

    EXPECT_TRUE(mixer.IkIsTurnedOn());
    mixer.IkTurnOff();
    EXPECT_FALSE(mixer.IkIsTurnedOn());
    mixer.IkTurnOn();
    EXPECT_TRUE(mixer.IkIsTurnedOn());
    mixer.IkTurnOffBodyrot();
    EXPECT_FALSE(mixer.IkIsTurnedBodyrotOn());

    // Without a chain the queries answer false. The last call has no result to check: it passes by
    // returning with no random-hit layer to reach.
    asActorAnimationMixer bare;
    EXPECT_FALSE(bare.IkIsTurnedOn());
    EXPECT_FALSE(bare.IsLookingAtEx());
    bare.RandomHitRotation(1.0f, 0.1f, 0.1f);
}

TEST_F(ActorMixerTest, TheFrameTimeReachesALegIkLayerPutIntoTheChainInPlaceOfAnother)
{
    FakeController controller;
    Build("", kMixerBody + BipedIkXml(false), OT_ACTOR);
    // Runs a frame with the old layer in place first, so a mixer that remembered the layer's
    // address from it would be caught after the swap.
    mixer.AdvanceTime(0.1f);
    auto* look = static_cast<asLookAtAnimableObject*>(mixer.GetAnimableObject()->GetComponent("LookAtEx"));
    auto* old = static_cast<asLegIKAnimableObject*>(mixer.GetAnimableObject()->GetComponent("IK"));
    ASSERT_NE(look, nullptr);
    // Confirms that the look-at sits directly on the IK layer, which makes its source the link to
    // replace.
    ASSERT_EQ(look->GetSourceAnimableObject(), old);
    // The new layer is made while the old one lives, so the two never share an address.
    XMLClass document;
    ASSERT_EQ(document.Read(("<?xml?>" + BipedIkXml(false)).c_str(), 0), 0u);
    const std::unique_ptr<LegIkInitStruct> setup(asLegIKAnimableObject::ParseXMLElementToStruct(&document));
    auto* replacement = new asLegIKAnimableObject(LEG_IK_PLAIN);
    replacement->SetSourceAnimableObject(old->GetSourceAnimableObject());
    replacement->Init(setup.get());
    // The replacement already has this source, so the old layer lets go of it before being
    // deleted.
    old->SetSourceAnimableObject(nullptr);
    delete old;
    // Until this call the look-at still points at the deleted layer, so no frame may run in
    // between.
    look->SetSourceAnimableObject(replacement);
    mixer.IkTurnOff();
    mixer.AdvanceTime(0.1f);
    // The weight falls from 1 by 0.1 in a frame of 0.1 s; a layer that the time did not reach
    // would stay at 1.
    EXPECT_NEAR(replacement->m_ik_weight, 0.9f, 1e-6f) << "the new layer fades out with the frame's time";
}

TEST_F(ActorMixerTest, APhysicalLayerWithoutBodiesPassesThePoseOnAndStaysKeyframed)
{
    Build("", "", OT_ACTOR);
    // The switch itself is accepted although there are no bodies; the query after it still reports
    // keyframed.
    ASSERT_TRUE(mixer.SwitchToDynamic());
    EXPECT_FALSE(mixer.IsDynamic()) << "no bodies behaves keyframed";
    mixer.AdvanceTime(0.1f);
    VECTOR3 head;
    ASSERT_TRUE(mixer.GetAnimableObject()->GetAffineParts("head", &head, nullptr));
    // The head stands at its rest height, so the pose came through the physical layer unchanged.
    EXPECT_NEAR(head.y, 1.65f, 1e-5f);

    asAnimationMixer plain;
    plain.SetPinPos(true);
    plain.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
    ASSERT_NE(plain.GetAnimableObject(), nullptr);
    EXPECT_NE(plain.GetAnimableObject()->GetComponent("PinPosBlender"), nullptr);
}

TEST_F(ActorMixerTest, BoundMeshesHideByKeyAndAnUnknownKeyReadsHidden)
{
    Build("", "", OT_ACTOR);
    EXPECT_TRUE(mixer.IsBindedObjectHidden(0)) << "a container without keys";
    EXPECT_FALSE(mixer.HideBindedObject(0));

    fixture.meshes.Write("models/gun.msh", ChainMesh(2));
    MeshContainer::MeshList files;
    files.Add(fixture.meshes.Load("models/biped.msh"));
    files.Add(fixture.meshes.Load("models/gun.msh"));
    MeshContainer::BindList keys;
    // Keys run parallel to the files: 0 belongs to the biped, 77 to the gun.
    keys.Add(0);
    keys.Add(77);
    MeshContainer* bound = MeshContainer::Create(files, &keys);
    ASSERT_NE(bound, nullptr);
    asActorAnimationMixer armed;
    armed.SetOwner(&owner);
    armed.SetMeshContainer(bound);
    // The mixer holds its own reference by now, so the one from Create can go.
    bound->RemoveReference();
    ASSERT_TRUE(armed.HideBindedObject(77));
    EXPECT_TRUE(armed.IsBindedObjectHidden(77));
    // Hiding one key leaves the others showing. Key 0 is found here, unlike in the keyless
    // container above, where it read hidden.
    EXPECT_FALSE(armed.IsBindedObjectHidden(0));
    EXPECT_TRUE(armed.IsBindedObjectHidden(5)) << "no mesh carries the key";
    ASSERT_TRUE(armed.UnhideBindedObject(77));
    EXPECT_FALSE(armed.IsBindedObjectHidden(77));
}

// The mixer fuzz target's corpus, and the whole biped set-up building its full chain.
TEST_F(ActorMixerTest, TheCorpusHoldsTheBuildersSetUps)
{
    // Compares what the sync returns with the builder's bytes, so a stored seed that differs fails
    // under its own name.
    for (const NamedInput& seed : MixerFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("anim_mixer", seed.name, seed.bytes), seed.bytes) << seed.name;
    // An animal, because an actor's chain would lack the random-hit layer expected below.
    owner.SetType(OT_ANIMAL);
    XMLClass document;
    ASSERT_EQ(document.Read(BipedMixerXml().c_str(), 0), 0u);
    mixer.SetOwner(&owner);
    mixer.ParseXMLElement(&document);
    mixer.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
    EXPECT_EQ(ChainOrder(mixer.GetAnimableObject()),
              (std::vector<std::string>{"Physical", "Delta", "RandomHit", "LookAt", "IK", "Tilt", "Procedural",
                                        "Keyframed"}));
}

}  // namespace
}  // namespace tvk::test
