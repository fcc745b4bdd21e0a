// Fuzz target: arbitrary bytes as an item's save state (the number of stream flags, the flag
// bytes, then the data: the form of the seeds). A state that loads saves again.
#include <vector>

#include "foundation/scStream.h"
#include "support/ItemFixtures.h"
#include "weapons/wsItem.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wsItem item;
    if (!tvk::test::LoadItemStateSeed(item, data, size)) return 0;
    std::vector<uint8_t> buffer(size + 256);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    Require(item.SaveState(stream));
    return 0;
}
