// Loads arbitrary bytes (an encoded saved part) as the objectives manager's checkpoint block, then
// walks what it took the way the HUD does and saves it again.
#include "gameplay/objects/ObjectivesFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ObjectivesWorld w;
    GameObjectivesManager& manager = w.manager;
    tvk::test::LoadPart(part, [&](scStream& stream) { return manager.LoadState(stream); });
    std::vector<GameObjective*> shown;
    manager.GetObjectivesByState(shown, GameObjective::STATE_ACTIVE, true);
    for (GameObjective* objective : shown) {
        int count = 0;
        const GameObjective::Target* slots = objective->GetSubTargetArray(count);
        for (int i = 0; i < count; ++i) (void)slots[i].Get();
        objective->SetSubTargetAccomplished(w.Object(0));
    }
    tvk::test::SavePart([&](scStream& stream) { return manager.SaveState(stream); });
    return 0;
}
