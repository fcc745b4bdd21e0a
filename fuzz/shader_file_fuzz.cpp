// Fuzz target: arbitrary bytes read as a shader file, the nine tables of a vertex file and then of
// a pixel file, with a sink that keeps what a renderer would keep.
#include <vector>

#include "render/ShaderFile.h"

namespace {

class Sink : public tvk::ShaderTableSink {
public:
    explicit Sink(uint32_t capacity) : m_filled(capacity, false) {}
    bool IsFilled(uint32_t slot) override { return m_filled.at(slot); }
    void Share(uint32_t entry, uint32_t slot) override { m_filled.at(entry) = m_filled.at(slot); }
    void Create(uint32_t entry, const uint8_t* program, uint32_t size) override
    {
        // A program counts when it has a first and a last byte (the renderer's device reads them).
        m_filled.at(entry) = size > 0 && program[0] == '/' && program[size - 1] != 0;
    }

private:
    std::vector<bool> m_filled;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Limits = tvk::ShaderFileLimits;
    for (const uint32_t* capacities : {Limits::kVertexCapacity, Limits::kPixelCapacity}) {
        tvk::MemoryShaderSource source(data, size);
        for (uint32_t table = 0; table < Limits::kTableCount; ++table) {
            Sink sink(capacities[table]);
            if (!tvk::ReadShaderTable(source, capacities[table], sink)) break;
        }
    }
    return 0;
}
