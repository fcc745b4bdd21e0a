// Shader files: the table format with its sharing, the files of each shader mode, and malformed
// files that must leave no table half filled.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "base/ByteOrder.h"
#include "render/ShaderFile.h"
#include "render/ShaderManifest.h"
#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;

// Hand-built byte tables go through the table reader into a sink that records the reader's calls,
// so the order of creates and shares can be compared as text. The renderer tests then write whole
// shader files into the harness's data directory and check which entries hold a shader after
// loading, after destruction and after a failed load. Files have to be in place before Init or
// CreateShaders, since those calls read them. The last test gives the manifest builder bad lines
// and looks for the matching error text.
const std::string kVertexProgram = "//tvk:vs\nin vec4 in_POSITION0;\nvoid vsMain() { tvkSetPosition(in_POSITION0); }\n";
// Differs from the first program only by the factor, which is enough for the two not to count as
// equal programs.
const std::string kOtherVertexProgram =
    "//tvk:vs\nin vec4 in_POSITION0;\nvoid vsMain() { tvkSetPosition(in_POSITION0 * 2.0); }\n";
const std::string kPixelProgram = "//tvk:ps\nvoid psMain() { oC0 = vec4(1.0); }\n";

// Records the calls a table makes.
class RecordingSink : public tvk::ShaderTableSink {
public:
    explicit RecordingSink(uint32_t capacity) : filled(capacity, false) {}
    // The vector does not check its index, so the reader has to refuse a share value at or above
    // the capacity before it asks about that slot.
    bool IsFilled(uint32_t slot) override { return filled[slot]; }
    void Share(uint32_t entry, uint32_t slot) override
    {
        calls.push_back("share " + std::to_string(entry) + " " + std::to_string(slot));
        // A shared entry counts as filled too, so a later entry may name it as its source just
        // like a created one.
        filled[entry] = true;
    }
    void Create(uint32_t entry, const uint8_t*, uint32_t size) override
    {
        calls.push_back("create " + std::to_string(entry) + " " + std::to_string(size));
        filled[entry] = true;
    }
    std::vector<bool> filled;
    std::vector<std::string> calls;
};

// Builds the bytes of one table: the count, the share values, then each program behind its size.
// The count is written as given and is not taken from the vectors, which lets the tests build
// tables whose count and contents disagree.
std::vector<uint8_t> Table(uint32_t count, const std::vector<uint32_t>& shares,
                           const std::vector<std::string>& programs)
{
    tvk::ByteWriter w;
    w.u32(count);
    for (uint32_t share : shares) w.u32(share);
    for (const std::string& program : programs) {
        w.u32(uint32_t(program.size()));
        w.bytes(program.data(), program.size());
    }
    return w.buffer();
}

TEST(ShaderFileFormat, TablesShareProgramsAndSkipWhatIsShared)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> calls;
    };
    // Each entry looks at the slot its share value names: if that slot is filled the entry shares
    // it, otherwise it takes the next program in the file. With shares 0, 1, 0 and programs "a"
    // and "bb", entries 0 and 1 find their own slots empty and are created, and entry 2 finds slot
    // 0 filled, so no third program is stored.
    const Case cases[] = {
        {"empty table", Table(0, {}, {}), {}},
        {"three entries on one program", Table(3, {0, 0, 0}, {"abc"}), {"create 0 3", "share 1 0", "share 2 0"}},
        // A share value naming a later, still-empty slot: both entries carry their own program.
        {"forward share", Table(2, {1, 1}, {"ab", "c"}), {"create 0 2", "create 1 1"}},
        {"later shares earlier", Table(3, {0, 1, 0}, {"a", "bb"}), {"create 0 1", "create 1 2", "share 2 0"}},
    };
    for (const Case& c : cases) {
        RecordingSink sink(8);
        tvk::MemoryShaderSource source(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(tvk::ReadShaderTable(source, 8, sink)) << c.name;
        EXPECT_EQ(sink.calls, c.calls) << c.name;
        // Tables follow each other in a file without padding, so a read that stopped early or late
        // would make the next table start at a wrong count.
        EXPECT_EQ(source.position(), c.bytes.size()) << c.name << ": the whole table and nothing more";
    }
}

TEST(ShaderFileFormat, TablesBeyondTheFormatsLimitsAreRefused)
{
    // One byte above the largest program size the format allows.
    const std::string big(8193, 'x');
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Set for each case, because a count of 4097 needs a capacity of 8192 if the capacity is
        // not to be what refuses it.
        uint32_t capacity;
    };
    const Case cases[] = {
        {"count above 4096", Table(4097, {}, {}), 8192},
        {"count above the table", Table(9, std::vector<uint32_t>(9, 0), {"a"}), 8},
        {"share outside the table", Table(1, {8}, {"a"}), 8},
        {"program above 8192 bytes", Table(1, {0}, {big}), 8},
        {"short share table", Table(2, {0}, {}), 8},
        {"short program", [] {
             // The size field still says 4 after the last byte is dropped, so only 3 of the
             // promised bytes are there.
             std::vector<uint8_t> t = Table(1, {0}, {"abcd"});
             t.pop_back();
             return t;
         }(), 8},
        {"nothing", {}, 8},
    };
    for (const Case& c : cases) {
        RecordingSink sink(c.capacity);
        tvk::MemoryShaderSource source(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(tvk::ReadShaderTable(source, c.capacity, sink)) << c.name;
    }
}

TEST(ShaderFileFormat, TheWriterStoresEqualProgramsOnce)
{
    // A shader file is nine tables in a row. Only the first has entries here; the other eight are
    // written as a count of 0.
    std::vector<std::vector<std::string>> tables(9);
    tables[0] = {"one", "two", "one", "", "two"};
    const std::vector<uint8_t> file = tvk::WriteShaderFile(tables);
    tvk::MemoryShaderSource source(file.data(), file.size());
    RecordingSink sink(144);
    // Has to succeed before the loop runs, because the later reads continue from the position
    // where this one stops.
    ASSERT_TRUE(tvk::ReadShaderTable(source, 144, sink));
    // Entry 2 repeats entry 0 and entry 4 repeats entry 1, so both become shares. Entry 3 is
    // created with size 0: a program without bytes is still an entry of its own and is not
    // skipped.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"create 0 3", "create 1 3", "share 2 0", "create 3 0", "share 4 1"}));
    for (int table = 1; table < 9; ++table) {
        RecordingSink empty(8);
        EXPECT_TRUE(tvk::ReadShaderTable(source, 8, empty));
        EXPECT_TRUE(empty.calls.empty());
    }
    EXPECT_EQ(source.position(), file.size());
}

TEST(ShaderFileFormat, EachModeLoadsItsTwoFiles)
{
    struct Case {
        uint32_t mode;
        const char* vertex;
        const char* pixel;
    };
    const Case cases[] = {{1, "Shaders/vs_pc_2l.shd", "Shaders/ps_pc_nv_2n.shd"},
                          {5, "Shaders/vs_pc_3l.shd", "Shaders/ps_pc_nv_3l.shd"},
                          {9, "Shaders/vs_pc_2h.shd", "Shaders/ps_pc_ati_2h.shd"},
                          {12, "Shaders/vs_pc_3h.shd", "Shaders/ps_pc_ati_3h.shd"}};
    for (const Case& c : cases) {
        // The names are compared by their characters, as the pointers need not be equal.
        EXPECT_STREQ(Renderer::GetVertexShaderFileName(c.mode), c.vertex);
        EXPECT_STREQ(Renderer::GetPixelShaderFileName(c.mode), c.pixel);
    }
    // A mode without files gives a null pointer and not an empty name, so a caller has to test for
    // it before using the result.
    EXPECT_EQ(Renderer::GetVertexShaderFileName(0), nullptr);
    EXPECT_EQ(Renderer::GetPixelShaderFileName(13), nullptr);
}

// Replaces the file's whole content. The stream does not create directories, so the parent must
// exist, and it is closed on return, which puts all bytes on disk before a renderer reads them.
// Binary mode keeps bytes that look like line ends unchanged.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Files for the "gl" preset at shadow quality 2 (mode 12).
void WriteMode12(RendererHarness& h, const std::vector<std::vector<std::string>>& vertex,
                 const std::vector<std::vector<std::string>>& pixel)
{
    WriteFile(h.roots.data().path() / "Shaders/vs_pc_3h.shd", tvk::WriteShaderFile(vertex));
    WriteFile(h.roots.data().path() / "Shaders/ps_pc_ati_3h.shd", tvk::WriteShaderFile(pixel));
}

TEST(RendererShaders, SharedEntriesHoldOneObjectWithAReferenceEach)
{
    RendererHarness h;
    std::vector<std::vector<std::string>> vertex(9), pixel(9);
    // Three equal texts make the writer store one program and two shares, which is what leads to a
    // single shader object below.
    vertex[0] = {kVertexProgram, kVertexProgram, kVertexProgram};
    // Table 5 is the one the Phong lookup below reads.
    vertex[5] = {kOtherVertexProgram};
    pixel[0] = {kPixelProgram};
    WriteMode12(h, vertex, pixel);
    ASSERT_TRUE(h.Init());
    VertexShader* shared = h.renderer->GetVertexShader(Renderer::Simple, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(h.renderer->GetVertexShader(Renderer::Simple, 1), shared);
    EXPECT_EQ(h.renderer->GetVertexShader(Renderer::Simple, 2), shared);
    // One reference for each of the three entries. The lookups above return the pointer without
    // adding to the count.
    EXPECT_EQ(shared->refCount(), 3u);
    EXPECT_NE(h.renderer->GetVertexShader(Renderer::Phong, 0), nullptr);
    EXPECT_EQ(h.renderer->GetVertexShader(Renderer::Simple, 3), nullptr) << "a short table leaves the rest empty";
    h.renderer->DestroyShaders(false);
    // The second call finds the tables already empty and must not release anything again. The
    // pointer kept in shared is not to be used after the first call.
    h.renderer->DestroyShaders(false);
    EXPECT_EQ(h.renderer->GetVertexShader(Renderer::Simple, 0), nullptr);
    EXPECT_TRUE(h.renderer->CreateShaders(false)) << "loaded again after being destroyed";
    EXPECT_NE(h.renderer->GetVertexShader(Renderer::Simple, 2), nullptr);
}

TEST(RendererShaders, AMalformedFileLeavesEveryTableEmptyAndNothingBound)
{
    std::vector<std::vector<std::string>> vertex(9), pixel(9);
    vertex[0] = {kVertexProgram};
    pixel[0] = {kPixelProgram};
    const std::vector<uint8_t> goodPixel = tvk::WriteShaderFile(pixel);
    std::vector<uint8_t> tooManySimple = tvk::WriteShaderFile(vertex);
    // The first four bytes of the file are the count of table 0, so this changes the count and
    // leaves everything behind it as it was.
    tvk::StoreLE32(tooManySimple.data(), 145);  // Simple's vertex table holds 144
    std::vector<uint8_t> shortPixel = goodPixel;
    // The file ends in eight empty tables of 4 bytes each, 32 bytes in all. Cutting 10 leaves 22:
    // tables 1 to 5 are still whole and the count of table 6 is cut short. The failure thus comes
    // after table 0 has been read with a good program, which then has to be given up again.
    shortPixel.resize(shortPixel.size() - 10);
    struct Case {
        const char* name;
        std::vector<uint8_t> vertex, pixel;
    };
    const Case cases[] = {
        {"count above the family's table", tooManySimple, goodPixel},
        {"short pixel file", tvk::WriteShaderFile(vertex), shortPixel},
        {"missing pixel file", tvk::WriteShaderFile(vertex), {}},
    };
    for (const Case& c : cases) {
        RendererHarness h;
        WriteFile(h.roots.data().path() / "Shaders/vs_pc_3h.shd", c.vertex);
        // Empty bytes stand for a missing file. The harness supplies shader files of its own, so
        // the file has to be removed; not writing it would leave a good one in place.
        if (c.pixel.empty())
            std::filesystem::remove(h.roots.data().path() / "Shaders/ps_pc_ati_3h.shd");
        else
            WriteFile(h.roots.data().path() / "Shaders/ps_pc_ati_3h.shd", c.pixel);
        EXPECT_FALSE(h.Init()) << c.name;
        // In the last two cases the vertex file is good, so a null here shows that a failure in
        // one file empties the tables of the other as well.
        EXPECT_EQ(h.renderer->GetVertexShader(Renderer::Simple, 0), nullptr) << c.name;
        EXPECT_EQ(h.renderer->GetPixelShader(Renderer::Simple, 0), nullptr) << c.name;
        // The device exists even though Init failed. The check stops the test before the next line
        // would go through a null pointer.
        ASSERT_NE(h.renderer->GetD3DDevice(), nullptr);
        EXPECT_EQ(h.renderer->GetD3DDevice()->GetVertexShader(), nullptr) << c.name;
    }
}

TEST(RendererShaders, TheFileGuardIsLiftedForTheReadsAndRestoredOnEveryPath)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    // Init has already loaded the tables; they are emptied so that CreateShaders has to read the
    // files again.
    h.renderer->DestroyShaders(false);
    // In game mode no file opens from this thread; the shader files are read all the same.
    FileObject::SetGameMode(true);
    EXPECT_TRUE(h.renderer->CreateShaders(false));
    EXPECT_TRUE(FileObject::GetGameMode());
    EXPECT_NE(h.renderer->GetPixelShader(Renderer::Simple, 0), nullptr);
    h.renderer->DestroyShaders(false);
    std::filesystem::remove(h.roots.data().path() / "Shaders/ps_pc_ati_3h.shd");
    EXPECT_FALSE(h.renderer->CreateShaders(false));
    EXPECT_TRUE(FileObject::GetGameMode()) << "restored after a failure too";
    // The mode is static and outlives this test, so it must be switched off here. Since it was
    // switched on only EXPECT checks have run, which carry on after a failure, so this line is
    // reached even then.
    FileObject::SetGameMode(false);
    // The same failure with the mode off: the earlier value has to come back, not simply true.
    EXPECT_FALSE(h.renderer->CreateShaders(false));
    EXPECT_FALSE(FileObject::GetGameMode());
}

TEST(ShaderManifest, EntriesOutsideTheirTablesAndUnknownFamiliesAreRefused)
{
    tvk::test::TempDir dir;
    // A readable source, so that in the cases naming it the manifest line alone is the reason for
    // the refusal.
    dir.write("a.glsl", "void vsMain() {}\n");
    struct Case {
        const char* manifest;
        const char* error;
    };
    // Index 144 is the first past a table of 144 entries, which ends at 143, and 4-2 is a range
    // that runs backwards.
    const Case cases[] = {
        {"[vs_*]\nSimple 144 a.glsl\n", "hold 144 entries"},
        {"[vs_*]\nShiny 0 a.glsl\n", "unknown family"},
        {"Simple 0 a.glsl\n", "before any [files]"},
        {"[vs_*]\nSimple 0 missing.glsl\n", "cannot be read"},
        {"[vs_*]\nSimple 4-2 a.glsl\n", "bad index"},
    };
    for (const Case& c : cases) {
        dir.write("manifest.txt", c.manifest);
        std::string error;
        EXPECT_FALSE(tvk::BuildShaderFiles((dir.path() / "manifest.txt").string(), (dir.path() / "out").string(),
                                           nullptr, error))
            << c.manifest;
        // Only a part of the message is looked for, so the text around it may change, but these
        // fragments have to stay.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
