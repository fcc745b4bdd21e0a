// Loads arbitrary bytes as a saved-game file of the test graph: the container, the "Strings" and
// "Flags" chunks, and every node's state through the save-state stream. The signature is
// recomputed first, so that mutations reach the chunk table and the stream instead of stopping
// at the CRC check (which the unit tests cover).
#include <vector>

#include "files/ReadWriteFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "support/SaveGraphFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > ReadWriteFile::GLOBAL_BUFFER_SIZE) return 0;
    std::vector<uint8_t> image(data, data + size);
    if (image.size() >= ReadWriteFile::SIGNATURE_SIZE) {
        size_t body = image.size() - ReadWriteFile::SIGNATURE_SIZE;
        tvk::StoreLE32(image.data() + body, ~CRC32Update(0xFFFFFFFFu, image.data(), int32_t(body)));
    }
    tvk::test::TestGraph graph;
    graph.LoadFromImage(image.data(), image.size());
    return 0;
}
