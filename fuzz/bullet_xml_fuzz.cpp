// Fuzz target: a "bullet" file through the bullet templates. A file that loads gives a prototype
// and a pool; bullets made from it fly a few frames with no world around them, explode, end and
// free their slots; the template list empties again. A file that does not load keeps nothing.
#include <cmath>
#include <cstring>

#include "support/TestSupport.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

constexpr int kBullets = 40;  // more than the pool holds in advance
constexpr int kFrames = 4;
constexpr float kStep = 0.05f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("bullet_xml", "fuzz_bullet.xml", data, size);
    wsBulletTemplate* bullets = wsBulletTemplate::CreateTemplate("fuzz_bullet.xml");
    if (!bullets) {
        Require(wsBulletTemplate::GetCount() == 0);
        return 0;
    }
    Require(wsBulletTemplate::CreateTemplate("FUZZ_Bullet.XML") == bullets);
    Require(bullets->GetTemplateBullet() != nullptr);
    Require(bullets->GetPoolCount() == wsBulletTemplate::kPreparedBullets);
    Require(bullets->GetTemplateBullet()->GetEffectiveRange() > 0.0f);
    wsBullet* fired[kBullets] = {};
    for (wsBullet*& bullet : fired) {
        bullet = bullets->CreateBullet(nullptr, MATRIX4::IdentityMatrix, -1.0f);
        Require(bullet != nullptr);
    }
    Require(bullets->GetBusyCount() == kBullets);
    for (int frame = 0; frame < kFrames; ++frame)
        for (wsBullet* bullet : fired) bullet->AdvanceTime(kStep);
    for (wsBullet* bullet : fired) {
        bullet->Explosion(bullet->GetExplosionImpulse(), bullet->GetExplosionRadius(), bullet->GetExplosionDamage());
        // Ends now: whatever its life times, the next frames play it out.
        bullet->SetLifeTime(1e-6f);
        bullet->SetAfterHitLifeTime(0.0f);
        for (int frame = 0; frame < 3 && bullets->IsBusy(bullet->GetPoolIndex()); ++frame) bullet->AdvanceTime(kStep);
    }
    wsBulletTemplate::DestroyAll();
    Require(wsBulletTemplate::GetCount() == 0);
    return 0;
}
