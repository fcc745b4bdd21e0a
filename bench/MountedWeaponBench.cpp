// Scripted mounted guns tracking targets: 256 guns, each turning towards its own moving target
// (`AimToTarget` with a ballistic bullet, so each aim solves the arc and clamps to the AI ranges;
// no line of sight, no mixers posing users); the peer runs the same arithmetic over arrays: the
// flat yaw, the arc's flight time and launch direction, the clamps and the quaternion slerp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchAims.h"
#include "actors/ActorTestWorld.h"
#include "foundation/math/Angles.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "gameplay/objects/MountedWeapon.h"
#include "support/FileRoots.h"
#include "weapons/wsBulletTemplate.h"

namespace mounted_weapon_bench {

constexpr int kGuns = 256;
constexpr float kStep = 1.0f / 30.0f;
constexpr float kGravity = 9.81f;
constexpr float kSpeed = 60.0f;
constexpr float kHalfRange = 0.7853982f;  // 45 degrees

// A gun whose aim step the benchmark drives directly.
class AimingGun : public MountedWeapon {
public:
    using MountedWeapon::AimToTarget;
};

// Gun i stands on a grid; its target circles 40 units ahead.
VECTOR3 GunPlace(int i) { return VECTOR3(float(i % 16) * 3.0f, 0.0f, float(i / 16) * 3.0f); }
VECTOR3 TargetAt(int i, float t)
{
    const float a = t + float(i) * 0.1f;
    return GunPlace(i) + VECTOR3(30.0f * std::sin(a), 2.0f + std::sin(a * 0.5f), 40.0f + 10.0f * std::cos(a));
}

void OursAim(benchmark::State& state)
{
    tvk::test::FileRoots roots;
    tvk::test::ActorTestWorld actors;
    roots.data().write("bullets/mortar.xml", "<?xml version='1.0'?>\n<bullet speed=\"60\" ballistic=\"true\"/>");
    wsBulletTemplate* bullets = wsBulletTemplate::CreateTemplate("bullets/mortar.xml");
    if (!bullets) {
        state.SkipWithError("the bullet file did not load");
        return;
    }
    std::vector<AimingGun*> guns;
    for (int i = 0; i < kGuns; ++i) {
        auto* gun = new AimingGun();
        gun->SetID(uint32_t(100 + i));
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(GunPlace(i));
        gun->SetBaseMatrix(place);
        actors.world.AddObjectToWorld(gun, true);
        gun->Initialize();
        gun->CreateShootEmitter("", "pin_muzzle");
        gun->SetBulletTemplate(bullets);
        gun->scShootAlways();
        guns.push_back(gun);
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += kStep;
        for (int i = 0; i < kGuns; ++i) guns[size_t(i)]->AimToTarget(TargetAt(i, t), 9.0f * kStep);
    }
    benchmark::DoNotOptimize(guns.back()->GetOrientation());
    wsBulletTemplate::DestroyAll();
}

struct GunRow {
    VECTOR3 position;
    float yaw0 = 0.0f;
    float pitch0 = 0.0f;
    QUAT orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

void PeerAim(benchmark::State& state)
{
    std::vector<GunRow> guns(kGuns);
    for (int i = 0; i < kGuns; ++i) guns[size_t(i)].position = GunPlace(i);
    float t = 0.0f;
    for (auto _ : state) {
        t += kStep;
        for (int i = 0; i < kGuns; ++i) {
            GunRow& gun = guns[size_t(i)];
            const VECTOR3 d = TargetAt(i, t) - gun.position - VECTOR3(0.0f, 0.75f, 0.0f);
            const float r = mtLength(d);
            const float w = kSpeed * kSpeed - kGravity * d.y;
            const float a = kGravity * d.y - kSpeed * kSpeed;
            const float disc = a * a - kGravity * kGravity * r * r;
            const float half_g2 = kGravity * kGravity * 0.5f;
            const float t2 = disc > 0.0f ? (w - std::sqrt(disc)) / half_g2 : w / half_g2;
            float yaw = std::atan2(d.x, d.z);
            float pitch = 0.0f;
            if (t2 > 0.0f) {
                const float ft = std::sqrt(t2);
                const VECTOR3 launch = Normalize(VECTOR3(d.x / ft, d.y / ft + 0.5f * kGravity * ft, d.z / ft));
                yaw = mtGetYawFromDirVector(launch);
                pitch = mtGetPitchFromDirVector(launch);
            }
            if (std::fabs(yaw - gun.yaw0) > kHalfRange) yaw = yaw > gun.yaw0 ? gun.yaw0 + kHalfRange : gun.yaw0 - kHalfRange;
            if (std::fabs(pitch - gun.pitch0) > kHalfRange)
                pitch = pitch > gun.pitch0 ? gun.pitch0 + kHalfRange : gun.pitch0 - kHalfRange;
            MATRIX4 rotation;
            rotation.SetRotation(VECTOR3(pitch, yaw, 0.0f));
            QUAT target;
            mtMatrixToQuat(rotation, target);
            mtSlerp(gun.orientation, gun.orientation, target, 9.0f * kStep);
        }
        benchmark::DoNotOptimize(guns.back().orientation);
    }
}

}  // namespace mounted_weapon_bench

BENCHMARK(mounted_weapon_bench::OursAim)->Name("ours:gameplay/mounted_gun_aim");
BENCHMARK(mounted_weapon_bench::PeerAim)->Name("peer:gameplay/mounted_gun_aim");
TVK_BENCH_AIM("gameplay/mounted_gun_aim", 0.5);  // within 2x of the plain loop's time
