#include "render/ShaderManifest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/gfx/Device.h"
#include "render/ShaderFile.h"

namespace fs = std::filesystem;

namespace tvk {
namespace {

const auto& kFamilyNames = ShaderFileLimits::kFamilyNames;
const auto& kVertexCapacity = ShaderFileLimits::kVertexCapacity;
const auto& kPixelCapacity = ShaderFileLimits::kPixelCapacity;
constexpr size_t kMaxSourceBytes = 1u << 20;

bool GlobMatch(const char* pattern, const char* text)
{
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return GlobMatch(pattern + 1, text) || (*text && GlobMatch(pattern, text + 1));
    return *text && *pattern == *text && GlobMatch(pattern + 1, text + 1);
}

std::string LineError(const std::string& path, int line, const std::string& what)
{
    return path + ":" + std::to_string(line) + ": " + what;
}

bool ParseIndex(const std::string& text, uint32_t& value)
{
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    return true;
}

bool WriteReplacing(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            error = path.string() + ": cannot be written";
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code code;
    fs::rename(temporary, path, code);
    if (code) {
        error = path.string() + ": " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

}  // namespace

const std::vector<ShaderFileLayout>& ShaderFileLayouts()
{
    static const std::vector<ShaderFileLayout> files = [] {
        std::vector<ShaderFileLayout> list;
        for (uint32_t model : {2u, 3u})
            for (uint32_t quality : {1u, 2u})
                list.push_back({"vs_pc_" + std::to_string(model) + (quality == 1 ? "l" : "h"), false, model, quality, false});
        for (bool hardware : {true, false})
            for (uint32_t model : {2u, 3u})
                for (uint32_t quality : {0u, 1u, 2u})
                    list.push_back({std::string("ps_pc_") + (hardware ? "nv_" : "ati_") + std::to_string(model) +
                                        "nlh"[quality],
                                    true, model, quality, hardware});
        return list;
    }();
    return files;
}

bool ShaderManifest::Load(const std::string& path, std::string& error)
{
    m_entries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    std::map<std::string, std::string> sources;
    std::vector<std::string> globs;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::string first;
        if (!(words >> first)) continue;
        if (first.front() == '[') {
            globs.clear();
            std::string rest = text.substr(text.find('[') + 1);
            const size_t close = rest.find(']');
            if (close == std::string::npos) {
                error = LineError(path, line, "']' missing");
                return false;
            }
            std::istringstream names(rest.substr(0, close));
            for (std::string glob; names >> glob;) globs.push_back(glob);
            if (globs.empty()) {
                error = LineError(path, line, "no file names");
                return false;
            }
            continue;
        }
        if (globs.empty()) {
            error = LineError(path, line, "an entry before any [files] line");
            return false;
        }
        Entry entry;
        entry.line = line;
        entry.globs = globs;
        entry.family = ShaderFileLimits::kTableCount;
        for (uint32_t f = 0; f < ShaderFileLimits::kTableCount; ++f)
            if (first == kFamilyNames[f]) entry.family = f;
        if (entry.family == ShaderFileLimits::kTableCount) {
            error = LineError(path, line, "unknown family \"" + first + "\"");
            return false;
        }
        std::string range, source;
        if (!(words >> range >> source)) {
            error = LineError(path, line, "expected FAMILY INDEX SOURCE");
            return false;
        }
        const size_t dash = range.find('-');
        if (!ParseIndex(range.substr(0, dash), entry.first) ||
            !ParseIndex(dash == std::string::npos ? range : range.substr(dash + 1), entry.last) ||
            entry.last < entry.first) {
            error = LineError(path, line, "bad index \"" + range + "\"");
            return false;
        }
        if (!sources.count(source)) {
            std::ifstream file(folder / source, std::ios::binary);
            std::ostringstream body;
            body << file.rdbuf();
            if (!file || body.str().size() > kMaxSourceBytes || body.str().find('\0') != std::string::npos) {
                error = LineError(path, line, source + ": cannot be read as a program source");
                return false;
            }
            sources[source] = body.str();
        }
        entry.source = sources[source];
        for (std::string define; words >> define;) {
            const size_t equals = define.find('=');
            if (equals == 0 || define.find_first_of("\"\\") != std::string::npos) {
                error = LineError(path, line, "bad define \"" + define + "\"");
                return false;
            }
            entry.defines.push_back(equals == std::string::npos
                                        ? std::make_pair(define, std::string("1"))
                                        : std::make_pair(define.substr(0, equals), define.substr(equals + 1)));
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

bool ShaderManifest::BuildTables(const ShaderFileLayout& file, std::vector<std::vector<std::string>>& tables,
                                 std::string& error) const
{
    tables.assign(ShaderFileLimits::kTableCount, {});
    for (const Entry& entry : m_entries) {
        bool matches = false;
        for (const std::string& glob : entry.globs) matches |= GlobMatch(glob.c_str(), file.name.c_str());
        if (!matches) continue;
        const uint32_t capacity = (file.pixel ? kPixelCapacity : kVertexCapacity)[entry.family];
        if (entry.last >= capacity) {
            error = "manifest line " + std::to_string(entry.line) + ": " + kFamilyNames[entry.family] + " " +
                    (file.pixel ? "pixel" : "vertex") + " tables hold " + std::to_string(capacity) + " entries";
            return false;
        }
        std::string program = file.pixel ? "//tvk:ps\n" : "//tvk:vs\n";
        program += "#define TVK_SHADER_MODEL " + std::to_string(file.model) + "\n";
        program += "#define TVK_QUALITY " + std::to_string(file.quality) + "\n";
        if (file.pixel) program += std::string("#define TVK_HW_SHADOW ") + (file.hardwareShadow ? "1" : "0") + "\n";
        for (const auto& [name, value] : entry.defines) program += "#define " + name + " " + value + "\n";
        program += entry.source;
        if (program.size() > ShaderFileLimits::kMaxProgramBytes) {
            error = "manifest line " + std::to_string(entry.line) + ": the program has " + std::to_string(program.size()) +
                    " bytes, more than a shader file holds";
            return false;
        }
        std::vector<std::string>& table = tables[entry.family];
        if (table.size() <= entry.last) table.resize(entry.last + 1);
        for (uint32_t i = entry.first; i <= entry.last; ++i) table[i] = program;
    }
    return true;
}

bool BuildShaderFiles(const std::string& manifestPath, const std::string& folder, gfx::Device* check, std::string& error)
{
    ShaderManifest manifest;
    if (!manifest.Load(manifestPath, error)) return false;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::set<std::pair<bool, std::string>> checked;
    for (const ShaderFileLayout& layout : ShaderFileLayouts()) {
        std::vector<std::vector<std::string>> tables;
        if (!manifest.BuildTables(layout, tables, error)) {
            error = layout.name + ": " + error;
            return false;
        }
        if (check) {
            for (uint32_t family = 0; family < tables.size(); ++family) {
                for (uint32_t index = 0; index < tables[family].size(); ++index) {
                    const std::string& program = tables[family][index];
                    if (program.empty() || !checked.insert({layout.pixel, program}).second) continue;
                    gfx::Resource* shader =
                        layout.pixel ? static_cast<gfx::Resource*>(check->CreatePixelShader(program.data(), uint32_t(program.size())))
                                   : static_cast<gfx::Resource*>(check->CreateVertexShader(program.data(), uint32_t(program.size())));
                    if (!shader) {
                        error = layout.name + ": " + kFamilyNames[family] + " entry " + std::to_string(index) +
                                " does not compile: " + check->GetLastError();
                        return false;
                    }
                    shader->Release();
                }
            }
        }
        files.emplace_back(layout.name + ".shd", WriteShaderFile(tables));
    }
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = folder + ": " + code.message();
        return false;
    }
    for (const auto& [name, bytes] : files)
        if (!WriteReplacing(fs::path(folder) / name, bytes, error)) return false;
    return true;
}

}  // namespace tvk
