// The demo weapons fired in the demo yard, played in this process as game_exe plays it: the rifle
// and the pistol are made from their own files through the item template loader, handed to a
// soldier of the level through its controller's weapon lookup (inventories come later), and fired
// through `csControllerActor::Shoot` at the yard's crates.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "files/FileObject.h"
#include "foundation/RndGen.h"
#include "foundation/StringUtils.h"
#include "objects/DamageInfo.h"
#include "objects/HitSeam.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "support/YardGame.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponTemplate.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kRifleFile = "Models\\Weapons\\rifle_bolt\\rifle_bolt.xml";
constexpr const char* kPistolFile = "Models\\Weapons\\pistol\\pistol.xml";
// A mark darkens its point to less than this part of what it was: the crate's face towards the
// yard's camera stands in its own shadow (about 24 of 255 unmarked), a mark about halves it.
constexpr float kMarkedPart = 0.75f;
// The soldier the level's script brings down last (at 7 s of play).
constexpr uint32_t kShooterId = 373;

// Hands the shooter's controller the weapon in hand while it lives.
class WeaponInHand : public ControllerInventoryLink {
public:
    WeaponInHand() { Install(this); }
    ~WeaponInHand() override { Install(nullptr); }
    WeaponInHand(const WeaponInHand&) = delete;
    WeaponInHand& operator=(const WeaponInHand&) = delete;
    ControllerWeapon* GetWeapon(Actor&) override { return weapon; }
    wsWeapon* weapon = nullptr;
};

// Passes every hit effect on to the game's own seam and records what the hits asked of it.
class HitRecorder : public HitSeam {
public:
    struct Hit {
        BaseObject* object;
        float damage;
        float impulse;
        VECTOR3 position;
    };
    struct Decal {
        BaseObject* object;
        VECTOR3 centre;
    };
    HitRecorder() : m_next(Installed()) { Install(this); }
    ~HitRecorder() override { Install(m_next); }
    HitRecorder(const HitRecorder&) = delete;
    HitRecorder& operator=(const HitRecorder&) = delete;

    bool IsViolenceOn() override { return m_next->IsViolenceOn(); }
    bool GetCurrentCamera(HitCamera& out) override { return m_next->GetCurrentCamera(out); }
    bool AIHit(const VECTOR3& position, BaseObject* source) override { return m_next->AIHit(position, source); }
    MaterialProperties* ExtractMaterialProperties(const DamageInfo& hit) override
    {
        // A hit asks once for its sound and again for its decal: one record a hit.
        if (hits.empty() || mtDistance(hits.back().position, hit.GetHitPosition()) > 0.0f)
            hits.push_back({hit.GetHitObject(), hit.GetDamage(), hit.GetImpulse(), hit.GetHitPosition()});
        return m_next->ExtractMaterialProperties(hit);
    }
    MaterialProperties* ExtractMaterialProperties(BaseObject* object) override
    {
        return m_next->ExtractMaterialProperties(object);
    }
    void ReleaseMaterialProperties(MaterialProperties* properties) override { m_next->ReleaseMaterialProperties(properties); }
    float GetPerforateFactor(MaterialProperties* properties) override { return m_next->GetPerforateFactor(properties); }
    Sound* GetBulletHitSound(MaterialProperties* properties, uint32_t kind, bool bullet_time) override
    {
        return m_next->GetBulletHitSound(properties, kind, bullet_time);
    }
    const char* GetHitParticle(MaterialProperties* properties, uint32_t kind) override
    {
        return m_next->GetHitParticle(properties, kind);
    }
    bool GetDecal(MaterialProperties* properties, uint32_t kind, HitDecalDefinition& out) override
    {
        return m_next->GetDecal(properties, kind, out);
    }
    void Play3DSound(Sound* sound, const VECTOR3& position, float near_distance, float far_distance, float init,
                     float start) override
    {
        sounds.push_back(position);
        m_next->Play3DSound(sound, position, near_distance, far_distance, init, start);
    }
    void StartEmitter(const VECTOR3& position, const VECTOR3& normal, const char* particle, BaseObject* owner) override
    {
        m_next->StartEmitter(position, normal, particle, owner);
    }
    void InsertDecal(BaseObject* object, const HitDecal& decal) override
    {
        decals.push_back({object, decal.centre});
        m_next->InsertDecal(object, decal);
    }
    void RemoveDecals(RenderableObject* object) override { m_next->RemoveDecals(object); }

    std::vector<Hit> hits;
    std::vector<VECTOR3> sounds;  // where hit sounds played
    std::vector<Decal> decals;

private:
    HitSeam* m_next;
};

// A weapon that records the first hits its bullets report.
class ReportingWeapon : public wsWeapon {
public:
    struct Report {
        uint32_t object;
        VECTOR3 position;
    };
    void SetBulletHit(uint32_t shot, uint32_t object, const VECTOR3& position, bool dead) override
    {
        reports.push_back({object, position});
        wsWeapon::SetBulletHit(shot, object, position, dead);
    }
    std::vector<Report> reports;
};

// The weapon template class, making reporting weapons.
class ReportingWeaponTemplate : public wsWeaponTemplate {
public:
    wsItem* CreateItemInternal() override { return new ReportingWeapon(); }
    static wsItemTemplate* CreateInstance() { return new ReportingWeaponTemplate(); }
};

// A weapon of the demo data made for the shooter from its file through the item template loader
// (its root "weapon" made by the reporting template class), its magazine loaded.
std::unique_ptr<ReportingWeapon> MakeWeapon(const char* file, Actor* owner)
{
    std::unique_ptr<ReportingWeapon> weapon;
    std::string name(file);
    NormalizePath(name.data());
    if (wsItemTemplate* known = wsItemTemplate::Get(name.c_str())) {
        // The player's inventory made the template as the level loaded (with the game's class):
        // the reporting weapon is made from it as the template makes its own.
        if (!known->GetXML()) return nullptr;
        weapon = std::make_unique<ReportingWeapon>();
        weapon->SetItemTemplate(known);
        weapon->Initialize();
        weapon->SetOwner(owner);
        weapon->ParseXMLElement(known->GetXML());
    } else {
        // In play the files are closed to new opens.
        FileObject::GameModeExemption loading;
        wsItemTemplate::RegisterCreator("weapon", &ReportingWeaponTemplate::CreateInstance);
        wsItemTemplate* made = wsItemTemplate::CreateTemplate(file);
        wsItemTemplate::ResetCreators();
        if (!made) return nullptr;
        weapon.reset(dynamic_cast<ReportingWeapon*>(made->CreateItem(owner, false)));
    }
    if (weapon) weapon->TakeMagazine(false);
    return weapon;
}

// The pool's one flying bullet, or null.
wsBullet* FlyingBullet(wsBulletTemplate& rounds)
{
    for (int32_t i = 0; i < rounds.GetPoolCount(); ++i)
        if (rounds.IsBusy(i)) return rounds.GetPoolBullet(i);
    return nullptr;
}

Mesh* Crate(const char* name) { return dynamic_cast<Mesh*>(BaseObject::FindObject(name, nullptr, 0)); }

// The crate's face towards -z (crates are unit boxes standing on their origin), at half height.
VECTOR3 NearFace(const Mesh& crate) { return crate.GetPosition() + VECTOR3(0.0f, 0.5f, -0.5f); }

// The shots' hits, sounds, decals and pushes do not depend on how finely the frames are drawn: the
// window is small under the sanitizers unless a test reads the picture.
class YardShots : public ::testing::Test {
protected:
    explicit YardShots(YardGame::Window window = YardGame::Window::kSmallUnderSanitizers,
                       const char* level = "maps\\demo\\yard.qew")
        : game(std::make_unique<YardGame>(rules, window, level))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(game->Started());
        ASSERT_TRUE(game->RunUntilInPlay());
        shooter = dynamic_cast<Actor*>(BaseObject::GetObjectFromID(kShooterId));
        ASSERT_NE(shooter, nullptr);
        ASSERT_EQ(shooter->getInputType(), INPUT_AI);
        controller = dynamic_cast<csControllerActor*>(shooter->GetControllerActor());
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(HitSeam::Installed(), nullptr);
        hits = std::make_unique<HitRecorder>();
    }
    void TearDown() override
    {
        hand.weapon = nullptr;
        weapons.clear();
    }

    ReportingWeapon* Take(const char* file)
    {
        weapons.push_back(MakeWeapon(file, shooter));
        hand.weapon = weapons.back().get();
        return weapons.back().get();
    }
    // The shooter stands at `at` facing the point and aims at it on `object`, over frames of its own
    // (not the world's: a shooter placed beyond the ground has no time to fall).
    void AimFrom(const VECTOR3& at, const VECTOR3& point, TransformObject* object)
    {
        const VECTOR3 way = point - at;
        controller->SetPositionAndYaw(at, std::atan2(way.x, way.z), true, false);
        // The demo people have no aiming clip yet: the state is set as the clip's start would set it.
        ASSERT_TRUE(controller->SetAnimState(AAS_AIM_TYPE, AT_AIM));
        ASSERT_TRUE(controller->AimTo(&point, object));
        for (int i = 0; i < 2; ++i) {
            shooter->GetAnimationMixer()->AdvanceTime(kStep);
            controller->AdvanceTime(kStep);
            controller->AfterAdvanceTime();
            shooter->GetAnimationMixer()->AfterAdvanceTime();
        }
    }
    // A shot of full accuracy, once the weapon's interval has passed.
    bool Fire()
    {
        hand.weapon->AdvanceTime(2.0f);
        return controller->Shoot(1.0f, false, nullptr, -1, nullptr, nullptr);
    }
    void RunUntilLanded(wsBulletTemplate& rounds)
    {
        // A bullet may keep its slot a while after it lands (the pistol's some 3 s).
        for (int i = 0; i < 300 && rounds.GetBusyCount() > 0; ++i) game->RunFrame();
    }
    // Where the shooter stands for its muzzle to be `distance` from `point` on the line along +z
    // (its bullets leave from its aim's start, `muzzle` from where it stands).
    static VECTOR3 StandFor(const VECTOR3& point, float distance, const VECTOR3& muzzle)
    {
        const float height = muzzle.y - point.y;
        const float along = std::sqrt(distance * distance - height * height);
        return VECTOR3(point.x - muzzle.x, 0.0f, point.z - along - muzzle.z);
    }

    static constexpr float kStep = 1.0f / 30.0f;
    GameDependent_Talvek rules;
    std::unique_ptr<YardGame> game;
    WeaponInHand hand;
    std::unique_ptr<HitRecorder> hits;  // over the game's own seam, once the game runs
    std::vector<std::unique_ptr<ReportingWeapon>> weapons;
    Actor* shooter = nullptr;
    csControllerActor* controller = nullptr;
};

TEST_F(YardShots, TheDemoWeaponsHitMarkAndPushTheCratesAndFallOffBeyondThePistolsRange)
{
    Mesh* fixed = Crate("crate_fixed");
    Mesh* low = Crate("crate_low");
    ASSERT_TRUE(fixed && low);

    // The rifle at the fixed crate, 15 units away.
    ReportingWeapon* rifle = Take(kRifleFile);
    ASSERT_NE(rifle, nullptr);
    wsBulletTemplate* rifle_rounds = rifle->GetBulletTemplate(false);
    ASSERT_NE(rifle_rounds, nullptr);
    ASSERT_EQ(rifle->GetRemainingBullets(0), 5);
    const VECTOR3 face = NearFace(*fixed);
    // Hit effects show where the current camera looks: the yard's camera looks at that face.
    auto* camera = dynamic_cast<Camera*>(BaseObject::FindObject("yard_camera", nullptr, 0));
    ASSERT_NE(camera, nullptr);
    camera->Activate();
    AimFrom(fixed->GetPosition() - VECTOR3(0.0f, 0.0f, 15.0f), face, fixed);
    ASSERT_TRUE(Fire());
    EXPECT_EQ(rifle->GetRemainingBullets(0), 4);
    wsBullet* bullet = FlyingBullet(*rifle_rounds);
    ASSERT_NE(bullet, nullptr);
    const VECTOR3 muzzle = bullet->GetEmitPosition() - controller->GetPosition();
    // 800 units a second: the 15 units are flown in the pass that made the bullet.
    ASSERT_FALSE(hits->hits.empty()) << "the bullet advanced in the pass that made it";
    const HitRecorder::Hit first = hits->hits.front();
    EXPECT_EQ(first.object, fixed);
    EXPECT_FLOAT_EQ(first.damage, 60.0f) << "full damage";
    EXPECT_NEAR(mtDistance(first.position, face), 0.0f, 0.05f);
    ASSERT_FALSE(hits->sounds.empty()) << "the crate's material gives the hit sound";
    EXPECT_NEAR(mtDistance(hits->sounds.front(), first.position), 0.0f, 1e-4f);
    ASSERT_FALSE(hits->decals.empty()) << "and a decal";
    EXPECT_EQ(hits->decals.front().object, fixed);
    EXPECT_NEAR(mtDistance(hits->decals.front().centre, first.position), 0.0f, 0.05f);
    RunUntilLanded(*rifle_rounds);
    EXPECT_EQ(rifle_rounds->GetBusyCount(), 0) << "the slot returns to the pool";
    ASSERT_EQ(rifle->reports.size(), 1u) << "the first hit reaches the rifle";
    EXPECT_EQ(rifle->reports.front().object, fixed->GetID());
    EXPECT_NEAR(mtDistance(rifle->reports.front().position, first.position), 0.0f, 1e-4f);

    // The rifle at the low crate once it rests (the level's script pushes it at 4 s): the hit
    // pushes it by the bullet's momentum.
    game->RunUntil([&] { return !low->GetPhySystem()->IsActive(-1); });
    btRigidBody* body = low->GetPhySystem()->GetBulletSystem().GetBody(0);
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->getInvMass(), 0.0f);
    const VECTOR3 low_face = NearFace(*low);
    AimFrom(low_face - VECTOR3(0.0f, 0.0f, 10.0f), low_face, low);
    const btVector3 before = body->getLinearVelocity();
    hits->hits.clear();
    ASSERT_TRUE(Fire());
    ASSERT_FALSE(hits->hits.empty());
    EXPECT_EQ(hits->hits.front().object, low);
    const wsBullet* round = rifle_rounds->GetTemplateBullet();
    const float momentum = round->GetMass() * round->GetSpeed();
    EXPECT_NEAR(hits->hits.front().impulse, momentum, 1e-3f * momentum);
    const float pushed = (body->getLinearVelocity() - before).length() / body->getInvMass();
    EXPECT_NEAR(pushed, momentum, 0.02f * momentum) << "|m v| reaches the crate";
    RunUntilLanded(*rifle_rounds);

    // The pistol at the fixed crate from beyond its effective range of 50: half the damage at
    // 51.25, none at 52.5. The ground ends 30 units before the fixed crate along -z, so the shooter
    // stands in the air beyond it, shooting before it falls.
    ReportingWeapon* pistol = Take(kPistolFile);
    ASSERT_NE(pistol, nullptr);
    wsBulletTemplate* pistol_rounds = pistol->GetBulletTemplate(false);
    ASSERT_NE(pistol_rounds, nullptr);
    const float speed = pistol_rounds->GetTemplateBullet()->GetSpeed();
    struct Case {
        float distance;
        float damage;  // -1: no hit
    } const cases[] = {{51.25f, 12.5f}, {52.5f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        hits->hits.clear();
        AimFrom(StandFor(face, c.distance, muzzle), face, fixed);
        ASSERT_TRUE(Fire());
        wsBullet* shot = FlyingBullet(*pistol_rounds);
        ASSERT_NE(shot, nullptr);
        EXPECT_NEAR(mtDistance(shot->GetEmitPosition(), face), c.distance, 0.02f);
        // Speed × step a frame, from the pass that made it on.
        float flown = speed * g_world->GetTimeDelta();
        EXPECT_NEAR(shot->GetTravelledDist(), flown, 1e-3f);
        for (int frame = 0; frame < 3; ++frame) {
            game->RunFrame();
            flown += speed * g_world->GetTimeDelta();
            EXPECT_NEAR(shot->GetTravelledDist(), flown, 1e-3f);
        }
        RunUntilLanded(*pistol_rounds);
        EXPECT_EQ(pistol_rounds->GetBusyCount(), 0);
        if (c.damage < 0.0f) {
            EXPECT_TRUE(hits->hits.empty()) << "no damage";
        } else {
            ASSERT_FALSE(hits->hits.empty());
            EXPECT_EQ(hits->hits.front().object, fixed);
            EXPECT_NEAR(hits->hits.front().damage, c.damage, 0.25f);
        }
    }
}

// The still yard, seen from its camera.
class YardShotPicture : public YardShots {
protected:
    YardShotPicture() : YardShots(YardGame::Window::kFull, YardGame::kStillYard) {}

    static float DarkestAt(const Screenshot& shot, Camera& camera, const VECTOR3& point)
    {
        const float darkest = DarkestAbout(shot, camera.GetViewProjMatrix(), point);
        EXPECT_GE(darkest, 0.0f) << "the point lies in the picture";
        return darkest;
    }
    // Copies the game's screenshots to TVK_YARD_SHOT_DIR when it is set (to look at them).
    void KeepShots() const
    {
        const char* keep = std::getenv("TVK_YARD_SHOT_DIR");
        if (!keep) return;
        for (const auto& file : std::filesystem::directory_iterator(game->user.path() / "SShots"))
            std::filesystem::copy_file(file.path(), std::filesystem::path(keep) / ("yard_rifle_shot_" + file.path().filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
    }
};

// The fixed crate stands at the edge of the yard camera's view, its face towards the shooter out of
// it: the picture's crate is the crate pair's left one, in the middle of the view.
TEST_F(YardShotPicture, TheRiflesMarkOnACrateShowsInTheNextFrames)
{
    Camera* camera = YardGame::YardCamera();
    ASSERT_NE(camera, nullptr);
    Mesh* crate = Crate("pair_left");
    ASSERT_NE(crate, nullptr);
    const VECTOR3 face = NearFace(*crate);
    // The dynamic crates fall as play begins and textures stream in: wait until the face's place
    // looks the same two frames running.
    for (int i = 0; i < 90; ++i) game->RunFrame();
    ASSERT_TRUE(game->RunUntilQuiet());
    float unmarked = -1.0f;
    for (int i = 0; i < 120; ++i) {
        game->RunFrame();
        const float now = DarkestAt(game->Shot(), *camera, face);
        if (std::fabs(now - unmarked) < 0.5f) break;
        unmarked = now;
    }

    ReportingWeapon* rifle = Take(kRifleFile);
    ASSERT_NE(rifle, nullptr);
    AimFrom(crate->GetPosition() - VECTOR3(0.0f, 0.0f, 15.0f), face, crate);
    // The mark's size and turn come from the shared generator: a fixed seed gives the same mark.
    g_global_rnd.Seed(1);
    ASSERT_TRUE(Fire());
    ASSERT_FALSE(hits->decals.empty());
    EXPECT_EQ(hits->decals.front().object, crate);
    const VECTOR3 mark = hits->hits.front().position;
    EXPECT_NEAR(mtDistance(mark, face), 0.0f, 0.05f);
    // The decal's block reaches the device through the render queue: it may show a few frames on.
    ASSERT_TRUE(game->RunUntilQuiet());
    float marked = DarkestAt(game->Shot(), *camera, mark);
    for (int i = 0; i < 30 && !(marked < kMarkedPart * unmarked); ++i) {
        game->RunFrame();
        marked = DarkestAt(game->Shot(), *camera, mark);
    }
    KeepShots();
    EXPECT_LT(marked, kMarkedPart * unmarked) << "the frames after the shot show its mark on the crate";
}

}  // namespace
}  // namespace tvk::test
