// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of a spawner in a world
// with one linked soldier and a zone; a spawner that loads is then started, stepped and commanded
// as the AI and scripts would, and saved again.
#include "ai/behaviour/SpawnerFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::SpawnerRig rig;
    rig.AddSoldiers(1);
    rig.AddZone(600);
    if (!tvk::test::LoadSpawner(*rig.spawner, part)) return 0;
    rig.spawner->GetLeftCount();
    rig.spawner->IsClear();
    rig.spawner->SpawnBot();
    rig.Step(3);
    rig.spawner->SetAlert(64.0f);
    rig.spawner->Kill();
    rig.Step(12);
    tvk::test::SaveSpawner(*rig.spawner);
    return 0;
}
