// Fuzz target: a mesh container's save state read from a stream whose string table names two mesh
// files and a missing one, written again when it loads, and released.
#include <vector>

#include "anim/MeshContainer.h"
#include "foundation/scStream.h"
#include "support/MeshFixture.h"

namespace {

tvk::test::MeshFixture& Fixture()
{
    static tvk::test::MeshFixture fixture;
    static const bool written = [] {
        fixture.Write("models/fuzz_a.msh", tvk::test::ContainerStateMesh(0));
        fixture.Write("models/fuzz_b.msh", tvk::test::ContainerStateMesh(1));
        return true;
    }();
    (void)written;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::MeshFixture& fixture = Fixture();
    std::vector<uint8_t> bytes(data, data + size);
    scStream in;
    in.Initialize(bytes.data(), int(bytes.size()), int(bytes.size()));
    in.SetNumStrings(3);
    for (uint32_t i = 0; i < 3; ++i) in.InsertString(i, tvk::test::kContainerStateNames[i]);
    MeshContainer* container = nullptr;
    while (MeshContainer::LoadState(in, container) && container) {
        std::vector<uint8_t> buffer(64);
        scStream out;
        out.Initialize(buffer.data(), int(buffer.size()), 0);
        MeshContainer::SaveState(out, container);
        fixture.loader().waitForCompleteAllJobs();
        fixture.settle();
    }
    if (container) container->RemoveReference();
    return 0;
}
