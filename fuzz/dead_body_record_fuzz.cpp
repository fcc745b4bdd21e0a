// Reads arbitrary bytes as a level file whose first "Object" chunk is a dead body's level record,
// then places the body in a world and takes it through its life: settled, initialised (its skin
// and pose asked for), advanced, hidden, shown and reset; the skin cache empties again.
#include "actors/ActorSkin.h"
#include "actors/DeadBodyRecordSeeds.h"
#include "support/LevelFixture.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    World world(true);
    auto* body = static_cast<DeadBody*>(DeadBody::createNew());
    if (tvk::test::LoadPlacedRecordFile(*body, data, size) != 0) {
        delete body;
        return 0;
    }
    world.AddObjectToWorld(body, true);
    body->LoadPhase2();
    body->Initialize();
    body->AdvanceTime(0.1f);
    SimpleListDynamic<const char*, 4, 0> skins;
    body->GetParameterValues("ActorSkin", skins);
    body->Hide();
    body->Show();
    body->Reset();
    ActorSkin::DestroyAll();
    return 0;
}
