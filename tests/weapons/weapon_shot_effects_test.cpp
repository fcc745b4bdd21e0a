// What a shot shows and sounds like: the muzzle flash a local player's shot starts at the barrel's
// pin on the weapon's next after-advance step (in first person on the pin of the pose the frame
// draws), the round that leaves the model, and the suppressed shot's own sounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "controllers/PlayerControllerFixture.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "scene/Camera.h"
#include "support/AnimFixture.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/ParticleFixture.h"
#include "support/SoundFixtures.h"
#include "sound/Sound.h"
#include "sound/SoundSource.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

constexpr char kFlash[] = "particles\\test\\muzzle";
constexpr char kBullet[] = "models\\weapons\\bullets\\test.xml";

// A weapon whose owner looks through its own eyes or not, as the test says.
class ViewedWeapon : public wsWeapon {
public:
    bool first_person = true;

private:
    bool IsOwnerFirstPerson() override { return first_person; }
};

// A local player's weapon on its own model: the test figure's bones and "hand_tip" pin with the
// render blocks "round" and "stock", firing the test bullet from a magazine of five, with a first-
// and a third-person flash on "hand_tip".
class ShotEffectsTest : public ::testing::Test {
protected:
    ShotEffectsTest()
    {
        ObjectFactory::getInstance().registerObjects();
        Particle* flash = Particle::CreateParticle();
        flash->SetName(kFlash);
        AddEmitter(*flash, 0, nullptr, {{"0", "1", "1"}});
        Particle::ComputeFlags(false);

        MeshFileDescription model = FigureMesh();
        model.meshes = {QuadMesh("stock", 0.2f), QuadMesh("round", 0.05f)};
        files.Write("models/rifle.msh", model);
        files.write("models/weapons/bullets/test.xml", "<?xml version=\"1.0\"?>\n<bullet speed=\"100\"/>\n");
        mesh = files.Load("models\\rifle.msh");

        owner.setInputType(ControllableObject::kFirstLocalPlayer);
        weapon.Initialize();
        weapon.SetOwner(&owner);
        weapon.SetBullet(kBullet);
        weapon.SetMagazineCapacity(5);
        weapon.SetRemainingBullets(0, 5);
        weapon.SetBulletObjectName("round");
        first = weapon.AddShootEmitter(kFlash, "hand_tip", false);
        third = weapon.AddShootEmitter3(kFlash, "hand_tip", false);
        asAnimationMixer* own = weapon.wsItem::GetAnimationMixer();
        own->SetMesh(mesh);
        own->CreateAnimableObject();
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(VECTOR3(2.0f, 0.0f, 5.0f));
        own->SetRootMatrix(place);
        own->AdvanceTime(0.0f);
    }
    ~ShotEffectsTest() override
    {
        weapon.SetOwner(nullptr);
        owner.AttachInventory(nullptr);
        wsBulletTemplate::DestroyAll();
        wsItemTemplate::DestroyAll();
        wsWeapon::ResetStatics();
        Emitter::ResetEmitters();
    }

    bool Shoot() { return weapon.Shoot(-1.0f, false, false, nullptr, -1, nullptr, nullptr) != 0; }
    Emitter* Flash(bool firstPerson) { return weapon.GetEmitter(firstPerson ? first : third, firstPerson); }
    // The model's blocks drawn now.
    int DrawnBlocks()
    {
        asAbstractAnimableObject::RenderableList drawn;
        weapon.GetAnimableObject()->GetRenderableObjects(drawn);
        int blocks = 0;
        for (RenderableObject* renderable : drawn) blocks += renderable ? renderable->GetRenderBlockCount() : 0;
        drawn.Free();
        return blocks;
    }

    MeshFixture files;
    ObjectStatics objects;
    ParticleStatics particles;
    MeshFile* mesh = nullptr;
    Actor owner;
    ViewedWeapon weapon;
    int first = -1, third = -1;
};

TEST_F(ShotEffectsTest, ALocalPlayersShotFlashesAtTheBarrelsPinOnTheNextAfterAdvanceStep)
{
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(first, 0);
    ASSERT_EQ(first, third) << "one record for the pin";
    ASSERT_TRUE(Shoot());
    EXPECT_FALSE(Flash(true)->IsActive()) << "the flash waits for the after-advance step";
    EXPECT_TRUE(weapon.GetBarrel(false).shot_particles_pending);

    weapon.AfterAdvanceTime();
    EXPECT_FALSE(weapon.GetBarrel(false).shot_particles_pending);
    ASSERT_TRUE(Flash(true)->IsActive());
    EXPECT_FALSE(Flash(false)->IsActive()) << "in first person the first-person flash";
    VECTOR3 pin;
    QUAT turn;
    ASSERT_TRUE(weapon.GetAnimableObject()->GetAffineParts("hand_tip", &pin, &turn));
    EXPECT_NEAR(mtDistance(Flash(true)->GetPosition(), pin), 0.0f, 1e-4f);
    EXPECT_NEAR(pin.x, 2.85f, 1e-4f) << "the pin where the model stands";
    EXPECT_FLOAT_EQ(Flash(true)->GetFovBias(), weapon.GetModelFov());
}

TEST_F(ShotEffectsTest, SeenFromOutsideTheThirdPersonFlashStarts)
{
    weapon.first_person = false;
    ASSERT_TRUE(Shoot());
    weapon.AfterAdvanceTime();
    EXPECT_TRUE(Flash(false)->IsActive());
    EXPECT_FALSE(Flash(true)->IsActive());
}

TEST_F(ShotEffectsTest, AWeaponItsInventoryDoesNotDrawShowsNoFlash)
{
    wsInventory inventory;
    inventory.SetOwner(&owner);
    owner.AttachInventory(&inventory);
    weapon.SetOwner(&owner);
    inventory.SetRenderWeapon(false);
    ASSERT_TRUE(Shoot());
    weapon.AfterAdvanceTime();
    EXPECT_FALSE(Flash(true)->IsActive());
    EXPECT_FALSE(weapon.GetBarrel(false).shot_particles_pending) << "the shot's flash is spent";
    weapon.SetOwner(nullptr);
}

TEST_F(ShotEffectsTest, TheShotTakesTheRoundOffTheModelForAnyShooter)
{
    for (int32_t input : {int32_t(ControllableObject::kFirstLocalPlayer), int32_t(INPUT_AI)}) {
        owner.setInputType(input);
        weapon.SetOwner(&owner);
        weapon.SetBulletObjectVisible("round", true);
        weapon.GetBarrel(false).time_since_shot = 10.0f;
        const int drawn = DrawnBlocks();
        ASSERT_EQ(drawn, 2) << input;
        ASSERT_TRUE(Shoot()) << input;
        EXPECT_EQ(DrawnBlocks(), drawn - 1) << input;
    }
}

// ---- In first person ------------------------------------------------------------------------------

// The inventory as the weapon sees it: the weapon's model is the inventory's first-person mixer.
class InventoryMixerHost : public WeaponPlayerHost {
public:
    InventoryMixerHost() { Install(this); }
    ~InventoryMixerHost() override { Install(nullptr); }
    InventoryMixerHost(const InventoryMixerHost&) = delete;
    InventoryMixerHost& operator=(const InventoryMixerHost&) = delete;
    bool HasInventory(ControllableObject*) override { return true; }
    wsItem* GetActiveItem(ControllableObject*) override { return weapon; }
    asAnimationMixer* GetWeaponMixer(ControllableObject*) override { return mixer; }

    wsItem* weapon = nullptr;
    asAnimationMixer* mixer = nullptr;
};

VECTOR3 HandTip(asAnimationMixer& mixer)
{
    VECTOR3 at(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(mixer.GetAnimableObject()->GetAffineParts("hand_tip", &at, nullptr));
    return at;
}

// The weapon starts the flash on its after-advance step, before the inventory moves its mixer to
// the view for the frame: the flash goes with the mixer, or a shot's kick or a turn of the view
// leaves it where the muzzle was a frame before.
TEST(FirstPersonShotEffects, TheFlashSitsOnThePinOfThePoseTheFrameDraws)
{
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    fixture.AddStartedPlayer();
    Actor& actor = *fixture.player_actor;
    ASSERT_TRUE(actor.IsFirstPersonView());
    Camera* view = actor.GetCamera();
    ASSERT_NE(view, nullptr);
    ObjectFactory::getInstance().registerObjects();
    ParticleStatics particles;
    Particle* flash = Particle::CreateParticle();
    flash->SetName(kFlash);
    AddEmitter(*flash, 0, nullptr, {{"0", "1", "1"}});
    Particle::ComputeFlags(false);
    fixture.anim.Figure();  // "models/figure.msh", with the pin "hand_tip"

    InventoryMixerHost host;
    wsInventory inventory;
    inventory.SetOwner(&actor);
    actor.AttachInventory(&inventory);
    inventory.SetHandsMesh("models\\figure.msh");
    {
        wsWeapon weapon;
        weapon.Initialize();
        weapon.SetFPMesh("models\\figure.msh");
        weapon.SetOwner(&actor);
        const int pin = weapon.AddShootEmitter(kFlash, "hand_tip", false);
        ASSERT_GE(pin, 0);
        inventory.SetActiveItem(&weapon);
        inventory.ConstructAnimation(&weapon);
        asAnimationMixer* mixer = inventory.GetWeaponMixer();
        ASSERT_NE(mixer, nullptr);
        ASSERT_NE(mixer->GetAnimableObject(), nullptr);
        host.weapon = &weapon;
        host.mixer = mixer;
        inventory.AfterAdvanceTime();
        const VECTOR3 before = HandTip(*mixer);

        // The view turns before the frame of the shot.
        MATRIX4 turn, turned;
        turn.SetRotation(VECTOR3(0.0f, 0.6f, 0.0f));
        mtMultiplyRT(turn, view->GetCurrentMatrix(), turned);
        view->SetCurrentMatrix(turned);
        weapon.GetBarrel(false).shot_particles_pending = true;
        inventory.AfterAdvanceTime();

        Emitter* shot = weapon.GetEmitter(pin, true);
        ASSERT_NE(shot, nullptr);
        ASSERT_TRUE(shot->IsActive());
        const VECTOR3 drawn = HandTip(*mixer);
        ASSERT_GT(mtDistance(drawn, before), 0.1f) << "the mixer turned with the view";
        EXPECT_NEAR(mtDistance(shot->GetPosition(), drawn), 0.0f, 1e-4f) << "the flash on the pin drawn";
        const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(shot->GetZoneID()));
        ASSERT_NE(zone, nullptr);
        EXPECT_NEAR(mtDistance(zone->position, drawn), 0.0f, 1e-4f) << "and its particles' zone with it";

        inventory.SetActiveItem(nullptr);
        host.weapon = nullptr;
        weapon.SetOwner(nullptr);
    }
    host.mixer = nullptr;
    actor.AttachInventory(nullptr);
    Emitter::ResetEmitters();
}

// ---- The suppressor ---------------------------------------------------------------------------------

class SuppressedShotTest : public ::testing::Test {
protected:
    SuppressedShotTest()
    {
        // A wave of its own for each slot: one wave starts once a frame.
        for (const char* name : {"weapon_2d_0", "weapon_3d_0", "weapon_2d_4", "weapon_3d_4", "suppressor_2d_4",
                                 "suppressor_3d_4"})
            rig.Write(std::string("sounds/") + name + ".xbw", ToneWaveFile(0.1f, 1, 22050));
        owner.setInputType(ControllableObject::kFirstLocalPlayer);
        weapon.Initialize();
        weapon.SetOwner(&owner);
    }
    ~SuppressedShotTest() override { wsWeapon::ResetStatics(); }
    // A shot sound in the item's 2-D and 3-D slot, loaded before the test goes on.
    void Load(wsItem& item, int slot, bool twoD, bool threeD)
    {
        const std::string owner_name = &item == &weapon ? "weapon" : "suppressor";
        const std::string tail = "_" + std::to_string(slot) + ".xbw";
        if (twoD) item.Load2DSound(slot, ("sounds\\" + owner_name + "_2d" + tail).c_str());
        if (threeD) item.Load3DSound(slot, ("sounds\\" + owner_name + "_3d" + tail).c_str());
        ASSERT_TRUE(rig.WaitUntil([&] {
            return (!twoD || Loaded(item.Get2DSound(slot))) && (!threeD || Loaded(item.Get3DSound(slot)));
        }));
    }
    static bool Loaded(const Sound* sound)
    {
        const SoundSource* wave = sound ? sound->GetWave() : nullptr;
        return wave && wave->state() == ResourceOwner::State::Loaded;
    }
    // A suppressor (attachment type 3) on the weapon; with `ownSound` its 3-D slot 4 holds a shot.
    wsItem* Suppress(bool ownSound)
    {
        auto item = std::make_unique<wsItem>();
        item->SetAttachmentType(wsWeapon::kSuppressorSlot);
        if (ownSound) Load(*item, 4, false, true);
        wsItem* raw = item.get();
        weapon.AttachItem(item.release(), "models/weapons/suppressor.xml", "pin_shot", VECTOR3(0, 0, 0));
        return raw;
    }
    // A slot that was played holds a play's handle: not the "loaded" mark, not the empty slot's 0.
    static bool Played(uint32_t handle) { return handle != wsItem::kSoundLoaded && handle != 0; }

    SoundRig rig;
    Actor owner;
    wsWeapon weapon;
};

TEST_F(SuppressedShotTest, TheShotsSlotGivesWayToTheSuppressedOneOnlyWithASuppressor)
{
    Load(weapon, 0, true, true);
    Load(weapon, 4, true, true);
    VECTOR3 at(1.0f, 0.0f, 2.0f);
    weapon.Play2DSound(0);
    weapon.Play3DSound(0, at);
    EXPECT_TRUE(Played(weapon.Get2DSoundHandle(0)));
    EXPECT_TRUE(Played(weapon.Get3DSoundHandle(0)));
    EXPECT_FALSE(Played(weapon.Get2DSoundHandle(4))) << "no suppressor: the plain shot";

    Load(weapon, 0, true, true);  // the handles back to "loaded"
    Suppress(true);
    weapon.Play2DSound(0);
    weapon.Play3DSound(0, at);
    EXPECT_TRUE(Played(weapon.Get2DSoundHandle(4)));
    EXPECT_TRUE(Played(weapon.Get3DSoundHandle(4))) << "the weapon's own suppressed shot comes first";
    EXPECT_FALSE(Played(weapon.Get2DSoundHandle(0)));
    EXPECT_FALSE(Played(weapon.Get3DSoundHandle(0)));
}

TEST_F(SuppressedShotTest, WithoutItsOwnSuppressedShotTheWeaponPlaysTheSuppressorsThenThePlainOne)
{
    Load(weapon, 0, true, true);
    wsItem* suppressor = Suppress(true);
    VECTOR3 at(1.0f, 0.0f, 2.0f);
    weapon.Play2DSound(0);
    EXPECT_TRUE(Played(weapon.Get2DSoundHandle(0))) << "no 2-D slot 4: the plain shot";
    const uint32_t handle = weapon.Play3DSound(0, at);
    EXPECT_TRUE(Played(suppressor->Get3DSoundHandle(4)));
    EXPECT_EQ(handle, suppressor->Get3DSoundHandle(4)) << "the suppressor's handle is returned";
    EXPECT_FALSE(Played(weapon.Get3DSoundHandle(0)));

    weapon.RemoveBindedItems();
    Suppress(false);
    weapon.Play3DSound(0, at);
    EXPECT_TRUE(Played(weapon.Get3DSoundHandle(0))) << "a suppressor without a sound: the plain shot";
}

}  // namespace
}  // namespace tvk::test
