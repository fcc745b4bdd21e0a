// Fuzz target: arbitrary bytes as a chunk file whose "Decals" chunk is read through
// DecalInterface::LoadDecals, onto two objects with ids 1 and 2 drawn by grids; the decals read
// are registered, built, aged, saved again and deleted.
#include "files/UChunkFile.h"
#include "materials/DecalInterface.h"
#include "support/DecalFixture.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    tvk::test::FuzzRunFolder("decals");
    tvk::test::ObjectStatics statics;
    DecalInterface::Reset();
    {
        tvk::test::DecalTarget first(4, 4.0f);
        tvk::test::DecalTarget second(2, 8.0f);
        UChunkFile file("fuzz/decals.chk", data, uint32_t(size));
        if (file.IsValid() && DecalInterface::LoadDecals(&file, 0, nullptr)) {
            DecalInterface::AdoptLoadedDecals();
            DecalInterface::ProcessDelayedDecals();
            DecalInterface::AdvanceTimeDecals(0.5f);
            UChunkFile out("fuzz/saved.chk", CFM_WRITE);
            DecalInterface::SaveDecals(&out, 0, nullptr);
            out.CloseChunkFile();
        }
        DecalInterface::DeleteGameDecals();
    }
    DecalInterface::Reset();
    return 0;
}
