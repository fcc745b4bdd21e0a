// The seed corpus of the capture fuzz target is made by the shared fixture builder: the committed
// files are what the builder makes (TVK_WRITE_CORPUS=1 rewrites them), and exactly the well-formed
// ones play back whole through the reader, so fuzzing starts past its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/DataStreamerPC.h"
#include "platform/PathResolver.h"
#include "support/CaptureBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

// True when the capture is intact and the reader delivers every byte recorded in it, then fails
// the stream at the first byte more.
bool PlaysBackWhole(tvk::test::FileRoots& roots, const std::vector<uint8_t>& bytes)
{
    roots.data().write("seed.qds", bytes);
    tvk::platform::PathResolver::Invalidate();
    const tvk::test::DecodedCapture reference = tvk::test::DecodeCapture(bytes);
    DataStreamerPC reader(2 * DataStreamerPC::kReadRequestSize);
    if (!reader.OpenStream("seed.xml", false, true)) return false;
    std::vector<uint8_t> delivered(reference.bytes.size());
    const bool whole = reader.ReadData(delivered.data(), uint32_t(delivered.size())) == delivered.size() &&
                       delivered == reference.bytes && !reader.StreamFailed();
    uint8_t more = 0;
    const bool ends = reader.ReadData(&more, 1) == 0 && reader.StreamFailed();
    reader.CloseStream(true);
    return reference.intact && whole && ends;
}

}  // namespace

TEST(CaptureCorpus, SeedFilesAreTheBuildersInputsAndTheWellFormedOnesPlayBackWhole)
{
    std::vector<std::string> names;
    for (const tvk::test::NamedInput& seed : tvk::test::CaptureSeedInputs()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("capture", seed.name + ".qds", seed.bytes), seed.bytes) << seed.name;
        names.push_back(seed.name + ".qds");
    }
    tvk::test::FileRoots roots;
    const auto reads = [&roots](const std::vector<uint8_t>& bytes) { return PlaysBackWhole(roots, bytes); };
    EXPECT_EQ(tvk::test::SeedsAccepted("capture", names, reads),
              (std::set<std::string>{"small_compressed.qds", "small_stored.qds", "three_blocks.qds", "empty.qds"}));
}
