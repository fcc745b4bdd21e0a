// The fuzz seed corpora of the graphics formats are what the fixture builders make, and their
// files read as the readers say.
#include <gtest/gtest.h>

#include "platform/gfx/DdsFile.h"
#include "render/ShaderFile.h"
#include "support/GfxSeeds.h"

// Two tests pass every seed of a list through SyncSeedFile under its format's folder name and
// expect the same bytes back, then ask the reader of that format for its verdict. DDS seeds go
// straight to ReadDds, while shader seeds are judged by ReadsAsAShaderFile, handed to
// SeedsAccepted together with the names gathered in the loop.
TEST(GfxCorpus, DdsSeedsAreTheBuildersImagesAndReadAsExpected)
{
    for (const tvk::test::NamedInput& seed : tvk::test::DdsSeeds()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("dds", seed.name, seed.bytes), seed.bytes) << seed.name;
        tvk::gfx::DdsImage image;
        // Only these names may be refused; a seed under another name must read, so a new malformed
        // seed has to be listed here too.
        const bool broken = seed.name == "dxt5_cut.dds" || seed.name == "too_many_levels.dds" ||
                            seed.name == "partial_cube.dds";
        EXPECT_EQ(tvk::gfx::ReadDds(seed.bytes.data(), seed.bytes.size(), image), !broken) << seed.name;
    }
}

namespace {

// A whole shader file: nine tables read to the last byte, with the capacities of either stage.
bool ReadsAsAShaderFile(const std::vector<uint8_t>& bytes)
{
    class Slots : public tvk::ShaderTableSink {
    public:
        explicit Slots(uint32_t capacity) : m_filled(capacity, false) {}
        bool IsFilled(uint32_t slot) override { return m_filled.at(slot); }
        // Sharing an empty slot leaves the entry empty, and at() throws on an index beyond the
        // capacity.
        void Share(uint32_t entry, uint32_t slot) override { m_filled.at(entry) = m_filled.at(slot); }
        void Create(uint32_t entry, const uint8_t*, uint32_t size) override { m_filled.at(entry) = size > 0; }

    private:
        std::vector<bool> m_filled;
    };
    using Limits = tvk::ShaderFileLimits;
    // The stage is not known beforehand, so the bytes are read again from the start with each row
    // of capacities.
    for (const uint32_t* capacities : {Limits::kVertexCapacity, Limits::kPixelCapacity}) {
        tvk::MemoryShaderSource source(bytes.data(), bytes.size());
        bool whole = true;
        for (uint32_t table = 0; table < Limits::kTableCount && whole; ++table) {
            Slots slots(capacities[table]);
            whole = tvk::ReadShaderTable(source, capacities[table], slots);
        }
        // Bytes left over after the last table refuse the file for this stage.
        if (whole && source.position() == bytes.size()) return true;
    }
    return false;
}

}  // namespace

TEST(GfxCorpus, ShaderFileSeedsAreTheBuildersFilesAndTheWellFormedOnesRead)
{
    std::vector<std::string> names;
    for (const tvk::test::NamedInput& seed : tvk::test::ShaderFileSeeds()) {
        EXPECT_EQ(tvk::test::SyncSeedFile("shader_file", seed.name, seed.bytes), seed.bytes) << seed.name;
        names.push_back(seed.name);
    }
    EXPECT_EQ(tvk::test::SeedsAccepted("shader_file", names, ReadsAsAShaderFile),
              (std::set<std::string>{"shared.shd", "vs_pc_3h.shd", "ps_pc_ati_3h.shd"}));
}
