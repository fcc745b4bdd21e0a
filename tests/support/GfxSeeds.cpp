/*
 * Builds small DDS images and shader files in memory, some well formed and some deliberately
 * damaged. The good ones come from the writers in the graphics and render code; the damaged ones
 * are copies of these, cut short or with one header word overwritten, so a reader gets past the
 * parts that are still intact.
 */
#include "support/GfxSeeds.h"

#include <string>

#include "base/ByteOrder.h"
#include "platform/gfx/DdsFile.h"
#include "render/ShaderFile.h"
#include "render/ShaderManifest.h"

namespace tvk::test {
namespace {

// Fills levels face by face, largest level first, and hands WriteDds the pointers in that order.
std::vector<uint8_t> Image(gfx::Format format, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces)
{
    std::vector<std::vector<uint8_t>> data;
    std::vector<const uint8_t*> pointers;
    for (uint32_t face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < levels; ++level) {
            const uint64_t bytes =
                gfx::FormatLevelSize(format, gfx::MipSize(width, level), gfx::MipSize(height, level));
            std::vector<uint8_t> level_data(static_cast<size_t>(bytes));
            // The pattern differs by position, level and face, so mixed-up data shows: byte 2 of
            // level 1 in face 3 is 74 + 11 + 3 = 88.
            for (size_t i = 0; i < level_data.size(); ++i) level_data[i] = uint8_t(i * 37 + level * 11 + face);
            data.push_back(std::move(level_data));
        }
    for (const auto& d : data) pointers.push_back(d.data());
    return gfx::WriteDds(format, width, height, levels, faces, pointers.data());
}

}  // namespace

std::vector<NamedInput> DdsSeeds()
{
    // The damaged variants below pick entries 0, 2 and 4 by index, so the order of this list
    // matters.
    std::vector<NamedInput> seeds = {
        {"argb_mips.dds", Image(gfx::Format::A8R8G8B8, 8, 4, 4, 1)},
        {"dxt1.dds", Image(gfx::Format::DXT1, 4, 4, 1, 1)},
        {"dxt5_mips.dds", Image(gfx::Format::DXT5, 8, 8, 4, 1)},
        {"dxt3_odd.dds", Image(gfx::Format::DXT3, 6, 10, 2, 1)},
        {"l8_cube.dds", Image(gfx::Format::L8, 4, 4, 3, 6)},
        {"r32f.dds", Image(gfx::Format::R32F, 2, 2, 1, 1)},
        {"g16r16.dds", Image(gfx::Format::G16R16, 2, 2, 2, 1)},
        {"rgb24.dds", Image(gfx::Format::R8G8B8, 3, 3, 1, 1)},
    };
    std::vector<uint8_t> cut = seeds[2].bytes;
    // The last mip level is a single 16-byte DXT5 block, of which 11 bytes remain.
    cut.resize(cut.size() - 5);
    seeds.push_back({"dxt5_cut.dds", cut});
    std::vector<uint8_t> levels = seeds[0].bytes;
    // Offset 28 is the mip count, counted from the file's 4-byte magic; an 8 x 4 image has at most
    // four levels.
    StoreLE32(levels.data() + 28, 40);  // more mip levels than the size allows
    seeds.push_back({"too_many_levels.dds", levels});
    std::vector<uint8_t> partialCube = seeds[4].bytes;
    // Offset 112 is the second caps word. The pixel data of all six faces stays in the file.
    StoreLE32(partialCube.data() + 112, 0x200 | 0x400);  // a cube map with one face
    seeds.push_back({"partial_cube.dds", partialCube});
    return seeds;
}

std::vector<NamedInput> ShaderFileSeeds()
{
    std::vector<NamedInput> seeds;
    std::vector<std::vector<std::string>> tables(9);
    // Table 0 repeats two of its texts, giving the writer equal entries within one table.
    tables[0] = {"//tvk:vs\nA", "//tvk:vs\nB", "//tvk:vs\nA", "", "//tvk:vs\nB"};
    tables[5] = {"//tvk:vs\nC"};
    seeds.push_back({"shared.shd", WriteShaderFile(tables)});
    ShaderManifest manifest;
    std::string error;
    // If the manifest does not load, its two layouts are left out and the other seeds are still
    // made.
    if (manifest.Load((SourceDir() / "data/shaders/manifest.txt").string(), error)) {
        for (const ShaderFileLayout& layout : ShaderFileLayouts())
            if (layout.name == "vs_pc_3h" || layout.name == "ps_pc_ati_3h") {
                std::vector<std::vector<std::string>> demo;
                manifest.BuildTables(layout, demo, error);
                seeds.push_back({layout.name + ".shd", WriteShaderFile(demo)});
            }
    }
    std::vector<uint8_t> cut = seeds[0].bytes;
    cut.resize(cut.size() / 2);
    seeds.push_back({"cut.shd", cut});
    std::vector<uint8_t> count = seeds[0].bytes;
    // Only the first word changes; the content after it stays as written.
    StoreLE32(count.data(), 5000);
    seeds.push_back({"count_too_big.shd", count});
    return seeds;
}

}  // namespace tvk::test
