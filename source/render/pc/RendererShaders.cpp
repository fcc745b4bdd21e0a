// RendererShaders.cpp: the shader files of the shader mode, their tables, and the full-screen
// filter definitions loaded at start-up.
#include <type_traits>

#include "files/FileObject.h"
#include "render/Renderer.h"
#include "render/ShaderFile.h"

namespace {

using namespace tvk::gfx;

// The shader mode is used directly as the index, so entry 0 is a null placeholder and modes 1 to
// 12 are real. Entries 7 to 12 repeat 1 to 6 because only the pixel files differ between the two
// halves: mode 8 pairs vs_pc_2l.shd with ps_pc_ati_2l.shd.
const char* const kVertexFiles[13] = {
    nullptr,
    "Shaders/vs_pc_2l.shd", "Shaders/vs_pc_2l.shd", "Shaders/vs_pc_2h.shd",
    "Shaders/vs_pc_3l.shd", "Shaders/vs_pc_3l.shd", "Shaders/vs_pc_3h.shd",
    "Shaders/vs_pc_2l.shd", "Shaders/vs_pc_2l.shd", "Shaders/vs_pc_2h.shd",
    "Shaders/vs_pc_3l.shd", "Shaders/vs_pc_3l.shd", "Shaders/vs_pc_3h.shd",
};

// Indexed by the same mode as kVertexFiles, so a mode added or moved here has to change in both
// tables.
const char* const kPixelFiles[13] = {
    nullptr,
    "Shaders/ps_pc_nv_2n.shd",  "Shaders/ps_pc_nv_2l.shd",  "Shaders/ps_pc_nv_2h.shd",
    "Shaders/ps_pc_nv_3n.shd",  "Shaders/ps_pc_nv_3l.shd",  "Shaders/ps_pc_nv_3h.shd",
    "Shaders/ps_pc_ati_2n.shd", "Shaders/ps_pc_ati_2l.shd", "Shaders/ps_pc_ati_2h.shd",
    "Shaders/ps_pc_ati_3n.shd", "Shaders/ps_pc_ati_3l.shd", "Shaders/ps_pc_ati_3h.shd",
};

// An open file read from its current position.
class FileSource : public tvk::ShaderFileSource {
public:
    // Keeps only a reference, so the file must outlive the source.
    explicit FileSource(FileObject& file) : m_file(file) {}
    // A short read counts as failure. A zero-size read succeeds without touching the file, whose
    // position stays where it was.
    bool Read(void* out, uint32_t size) override { return size == 0 || m_file.Read(out, size) == int(size); }

private:
    FileObject& m_file;
};

// One family's array of device shaders.
template <class T>
class DeviceSink : public tvk::ShaderTableSink {
public:
    DeviceSink(Device& device, T** table, uint32_t capacity) : m_device(device), m_table(table), m_capacity(capacity) {}
    // Share dereferences its slot unchecked, so a slot has to pass this test first; one past the
    // capacity answers false.
    bool IsFilled(uint32_t slot) override { return slot < m_capacity && m_table[slot]; }
    void Share(uint32_t entry, uint32_t slot) override
    {
        // The reference is taken before Put runs. If entry and slot are the same, Put releases the
        // old pointer first and could otherwise destroy the shader it is about to store.
        m_table[slot]->AddRef();
        Put(entry, m_table[slot]);
    }
    void Create(uint32_t entry, const uint8_t* program, uint32_t size) override
    {
        // A program the device rejects leaves the entry empty.
        if constexpr (std::is_same_v<T, VertexShader>)
            Put(entry, m_device.CreateVertexShader(program, size));
        else
            Put(entry, m_device.CreatePixelShader(program, size));
    }

private:
    // Takes over the caller's reference and does not check the range, so entry must lie below the
    // table's capacity.
    void Put(uint32_t entry, T* shader)
    {
        // Releasing the previous occupant lets a filled table be loaded again without leaking.
        if (m_table[entry]) m_table[entry]->Release();
        m_table[entry] = shader;
    }

    Device& m_device;
    T** m_table;
    uint32_t m_capacity;
};

// Opening the shader and filter files is allowed from the calling thread for the duration.
using GameModeOff = FileObject::GameModeExemption;

}  // namespace

// The range check keeps the index inside the table; mode 0 or 13 gives null, which LoadShaderFiles
// treats as failure.
const char* Renderer::GetVertexShaderFileName(uint32_t mode) { return mode >= 1 && mode <= 12 ? kVertexFiles[mode] : nullptr; }

const char* Renderer::GetPixelShaderFileName(uint32_t mode) { return mode >= 1 && mode <= 12 ? kPixelFiles[mode] : nullptr; }

// Reads one family's table starting at the file's current position, so calls on the same file
// consume consecutive tables.
bool Renderer::CreateVertexShaders(FileObject* file, VertexShader** table, uint32_t capacity)
{
    if (!file || !table || !m_device) return false;
    FileSource source(*file);
    DeviceSink<VertexShader> sink(*m_device, table, capacity);
    return tvk::ReadShaderTable(source, capacity, sink);
}

bool Renderer::CreatePixelShaders(FileObject* file, PixelShader** table, uint32_t capacity)
{
    if (!file || !table || !m_device) return false;
    FileSource source(*file);
    DeviceSink<PixelShader> sink(*m_device, table, capacity);
    return tvk::ReadShaderTable(source, capacity, sink);
}

bool Renderer::LoadShaderFiles(uint32_t mode)
{
    const char* vertexName = GetVertexShaderFileName(mode);
    const char* pixelName = GetPixelShaderFileName(mode);
    if (!vertexName || !pixelName) return false;
    {
        // The inner scope ends the vertex file's object before the pixel file is opened.
        FileObject file(vertexName, FOM_READ);
        if (!file.IsValid()) return false;
        // The file stays open across the loop and each family continues where the last one
        // stopped, so the family order must match the order in the file.
        for (uint32_t family = 0; family < kFamilyCount; ++family)
            if (!CreateVertexShaders(&file, m_vertexShaders[family].data(), kVertexTableSize[family])) return false;
    }
    FileObject file(pixelName, FOM_READ);
    if (!file.IsValid()) return false;
    for (uint32_t family = 0; family < kFamilyCount; ++family)
        if (!CreatePixelShaders(&file, m_pixelShaders[family].data(), kPixelTableSize[family])) return false;
    return true;
}

bool Renderer::CreateShaders(bool)
{
    if (!m_device) return false;
    // Held across both file opens in LoadShaderFiles, so it has to be constructed before that
    // call.
    GameModeOff guard;
    if (LoadShaderFiles(m_shaderMode)) return true;
    // A missing, short or malformed file leaves no table half filled and nothing bound.
    DestroyShaders(false);
    return false;
}

void Renderer::DestroyShaders(bool)
{
    if (m_device) {
        // Unbinding comes first, so that the device holds none of the shaders released below.
        m_device->SetVertexShader(nullptr);
        m_device->SetPixelShader(nullptr);
    }
    // Forgets the cached keys. Otherwise the next selection of the same key would be skipped and
    // leave no shader bound.
    m_bound.vertexShader = m_bound.pixelShader = -1;
    // Slots are nulled as they are released, so a second call does no harm and GetVertexShader
    // answers null.
    for (auto& table : m_vertexShaders)
        for (VertexShader*& shader : table)
            if (shader) shader->Release(), shader = nullptr;
    for (auto& table : m_pixelShaders)
        for (PixelShader*& shader : table)
            if (shader) shader->Release(), shader = nullptr;
}

// The pointer is borrowed, without an added reference. Null can mean a bad family, an index past
// the table or an empty entry.
VertexShader* Renderer::GetVertexShader(ShaderFamily family, uint32_t index) const
{
    return family < kFamilyCount && index < m_vertexShaders[family].size() ? m_vertexShaders[family][index] : nullptr;
}

PixelShader* Renderer::GetPixelShader(ShaderFamily family, uint32_t index) const
{
    return family < kFamilyCount && index < m_pixelShaders[family].size() ? m_pixelShaders[family][index] : nullptr;
}

bool Renderer::CreateFilters(bool)
{
    // Other titles load their filters on demand (LoadHSFilter and the filter setters).
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    // With no host installed the filters are loaded; a nonzero ID skips them and still reports
    // success.
    if (host && host->GetGameNameID() != 0) return true;
    GameModeOff guard;
    // The chain stops at the first failure, so the later filters are then not loaded.
    return CreateAvarnessFilter("Scripts/avarness.def") && CreateHunterSenseFilter("Scripts/hunter_sense.def") &&
           CreateMultiScoreFilter("Scripts/multi_score.def");
}

bool Renderer::LoadHSFilter(const char* name)
{
    // Needs its own exemption, because the one in CreateFilters ends with that call.
    GameModeOff guard;
    return CreateHunterSenseFilter(name);
}
