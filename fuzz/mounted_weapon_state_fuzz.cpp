// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of a mounted gun in a
// world beside a target; a gun that loads then aims and fires by script for a few frames, takes a
// hit and is saved again.
#include "gameplay/objects/MountedWeaponFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::MountedWeaponFixture fixture;
    // Id 400, the target the seeds name.
    fixture.Add(nullptr, VECTOR3(0.0f, 0.0f, 20.0f));
    tvk::test::EventGun* gun = fixture.Add();
    gun->CreateShootEmitter("", "pin_muzzle");
    if (!tvk::test::LoadGun(*gun, part)) return 0;
    gun->setBurst_fire(true);
    tvk::test::MountedWeaponFixture::Step(*gun, 5);
    gun->scShoot();
    DamageInfo hit;
    hit.SetDamage(40.0f);
    gun->DoDamage(hit);
    tvk::test::SaveGun(*gun);
    return 0;
}
