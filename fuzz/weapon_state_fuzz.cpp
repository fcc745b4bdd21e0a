// Fuzz target: arbitrary bytes as a weapon's save state (the number of stream flags, the flag
// bytes, then the data: the form of the seeds). A state that loads saves again.
#include <vector>

#include "foundation/scStream.h"
#include "support/ItemFixtures.h"
#include "weapons/wsWeapon.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wsWeapon weapon;
    if (!tvk::test::LoadItemStateSeed(weapon, data, size)) return 0;
    std::vector<uint8_t> buffer(size + 256);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    Require(weapon.SaveState(stream));
    return 0;
}
