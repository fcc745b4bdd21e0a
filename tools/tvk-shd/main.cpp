// tvk-shd: writes the renderer's sixteen shader files from GLSL sources and a manifest.
//
//   tvk-shd MANIFEST FOLDER     builds Shaders/vs_pc_2l.shd ... ps_pc_ati_3h.shd into FOLDER
//   tvk-shd --list FILE.shd     prints each table of a shader file: entries, shares, program sizes
//
// The manifest format is described in source/render/ShaderManifest.h. Every program is compiled
// on a graphics device before anything is written (the offscreen driver and a software
// rasteriser do where there is no display), so a file that the renderer would reject is never
// written; the exit status is 1 on any error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Adapter.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GfxWindow.h"
#include "render/ShaderFile.h"
#include "render/ShaderManifest.h"

namespace {

// Records what a table holds without making shaders.
class ListingSink : public tvk::ShaderTableSink {
public:
    explicit ListingSink(uint32_t capacity) : m_filled(capacity, false) {}
    bool IsFilled(uint32_t slot) override { return slot < m_filled.size() && m_filled[slot]; }
    void Share(uint32_t entry, uint32_t slot) override
    {
        std::printf("    %u -> %u\n", entry, slot);
        m_filled[entry] = true;
    }
    void Create(uint32_t entry, const uint8_t*, uint32_t size) override
    {
        std::printf("    %u: %u bytes\n", entry, size);
        m_filled[entry] = size > 0;
    }

private:
    std::vector<bool> m_filled;
};

int List(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && bytes.empty()) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return 1;
    }
    using Limits = tvk::ShaderFileLimits;
    const bool pixel = std::string(path).find("ps_") != std::string::npos;
    tvk::MemoryShaderSource source(bytes.data(), bytes.size());
    for (uint32_t family = 0; family < Limits::kTableCount; ++family) {
        std::printf("%s\n", Limits::kFamilyNames[family]);
        const uint32_t capacity = (pixel ? Limits::kPixelCapacity : Limits::kVertexCapacity)[family];
        ListingSink sink(capacity);
        if (!tvk::ReadShaderTable(source, capacity, sink)) {
            std::fprintf(stderr, "%s: malformed %s table\n", path, Limits::kFamilyNames[family]);
            return 1;
        }
    }
    if (source.position() != bytes.size()) std::printf("(%zu bytes after the tables)\n", bytes.size() - source.position());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--list") return List(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tvk-shd MANIFEST FOLDER\n       tvk-shd --list FILE.shd\n");
        return 2;
    }
    auto window = tvk::gfx::GfxWindow::Create(16, 16);
    auto adapter = window ? tvk::gfx::Adapter::Create() : nullptr;
    tvk::gfx::PresentParameters params;
    params.backBufferWidth = params.backBufferHeight = 16;
    std::unique_ptr<tvk::gfx::Device> device(adapter ? adapter->CreateDevice(window->get(), params) : nullptr);
    if (!device) {
        std::fprintf(stderr, "tvk-shd: no graphics device to compile the programs on\n");
        return 1;
    }
    std::string error;
    if (!tvk::BuildShaderFiles(argv[1], argv[2], device.get(), error)) {
        std::fprintf(stderr, "tvk-shd: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
