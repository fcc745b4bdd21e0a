// Fuzz target: arbitrary bytes as the world clipper's checkpoint state (the portals' open flags)
// through WorldClipper::LoadState, over the two rooms of the fuzz world built from their meshes;
// then a camera walk. The input is the save stream as the world's loader fills it: the flag count
// (16 bits), the flag bytes, then the stream's data.
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "foundation/scStream.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::ByteReader in(data, size);
    uint16_t flag_count = 0;
    if (!in.u16(flag_count)) return 0;
    const uint32_t flag_bytes = (uint32_t(flag_count) + 7) / 8;
    const uint8_t* flags = in.view(flag_bytes);
    if (!flags) return 0;
    std::vector<uint8_t> rest(data + in.position(), data + size);

    tvk::test::ObjectStatics statics;
    World world(true);
    tvk::test::AddFuzzWorldObjects(world);
    WorldClipper& clipper = world.GetWorldClipper();
    clipper.SetActive(true);
    clipper.DynamicInitialization(world.GetObjectList());

    scStream stream;
    stream.Initialize(rest.data(), int(rest.size()), int(rest.size()));
    stream.SetNumFlags(flag_count);
    if (flag_bytes) std::memcpy(stream.GetFlagsPtr(), flags, flag_bytes);
    clipper.LoadState(stream);

    tvk::test::TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    WorldClipper::RenderList render, shadows;
    clipper.ClipObjectsToCamera(&camera, render, shadows);
    return 0;
}
