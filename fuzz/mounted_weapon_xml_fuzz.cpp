// Fuzz target: arbitrary bytes as the weapon definition named by a mounted gun's "First Person
// Weapon Script": the gun builds its first-person weapon and reads the definition's
// "mounted_weapon" element (mesh, overheating, interaction range), then runs a few frames.
#include <string>

#include "gameplay/objects/MountedWeaponFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::MountedWeaponFixture fixture;
    fixture.WriteGun("w/fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    tvk::test::EventGun* gun = fixture.Add("w\\fuzz.xml");
    tvk::test::MountedWeaponFixture::Step(*gun, 3);
    return 0;
}
