// Reads arbitrary bytes as a level file whose first "Object" chunk is a hunter-sense point's level
// record, into each of the four point classes in turn, then places the point in a world with a
// local player and takes it through its life: initialised, activated, advanced, deactivated.
#include "gameplay/objects/HunterSenseFixture.h"
#include "gameplay/objects/HunterSenseRecordSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (uint8_t kind = 0; kind < 4; ++kind) {
        tvk::test::HunterSenseWorld w;
        std::unique_ptr<BaseObject> point = tvk::test::MakeHunterSensePoint(kind);
        if (tvk::test::LoadPlacedRecordFile(*point, data, size) != 0) continue;
        BaseObject* placed = point.release();
        w.world.AddObjectToWorld(placed, false);
        placed->Initialize();
        placed->Activate();
        placed->AdvanceTime(0.1f);
        placed->AfterAdvanceTime();
        placed->Deactivate();
        CoverScoring::ResetStatics();
        HSCheckPoint::ResetStatics();
    }
    return 0;
}
