// ActorSkin: reading the skin, body and accessory definition files and the custom parameters.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/ActorSkin.h"
#include "files/DefFileObject.h"
#include "foundation/CRC32.h"

namespace {

constexpr const char kOriginal[] = "Original";
constexpr size_t kOriginalLength = sizeof kOriginal - 1;

bool SkinIs(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Section names compare without case; "contains" follows the engine's plain search.
bool SkinContainsNoCase(const char* text, const char* word)
{
    const size_t length = strlen(word);
    for (const char* at = text; *at; ++at)
        if (strncasecmp(at, word, length) == 0) return true;
    return false;
}

const char* SkinParam(DefFileObject& file, int index) { return file.GetCommandParamText(index); }

std::unique_ptr<std::string> OptionalText(const char* text)
{
    return text ? std::make_unique<std::string>(text) : nullptr;
}

}  // namespace

bool ActorSkin::LoadSkin(const char* path)
{
    if (!path) return false;
    DefFileObject file(path, false);
    if (!file.IsValid()) return false;
    if (file.OpenSection("General")) {
        // Body files read into lists of this skin, so collect their names before reading them.
        std::vector<std::string> bodies;
        while (file.OpenNextCommand())
            if (SkinIs(file.GetCommandName(), "Body"))
                if (const char* body = SkinParam(file, 0)) bodies.emplace_back(body);
        for (const std::string& body : bodies)
            if (!LoadBody(body.c_str())) return false;
    }
    LoadCustomParams(file);
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        const std::string section = file.GetSectionName();
        if (SkinIs(section.c_str(), "General") || SkinContainsNoCase(section.c_str(), "CustomParams")) continue;
        LoadBodyPart(section.c_str(), file);
    }
    m_file_path = path;
    return true;
}

bool ActorSkin::LoadBody(const char* path)
{
    DefFileObject file(path, false);
    if (!file.IsValid()) return false;
    if (file.OpenSection("General")) {
        while (file.OpenNextCommand()) {
            const char* command = file.GetCommandName();
            const char* value = SkinParam(file, 0);
            if (SkinIs(command, "Mesh")) {
                if (value) m_body_mesh_path = value;
            } else if (strncmp(command, kOriginal, kOriginalLength) == 0) {
                if (value) CreateMaterialVariation(command, value, m_body_variations);
            } else if (SkinIs(command, "Head")) {
                for (int i = 0; const char* head = SkinParam(file, i); ++i) m_head_mesh_paths.emplace_back(head);
            }
        }
    }
    LoadCustomParams(file);
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        if (!SkinContainsNoCase(file.GetSectionName(), "Materials")) continue;
        const std::string section = file.GetSectionName();
        LoadMaterialVariations(section.c_str(), file, m_body_variations);
    }
    return true;
}

void ActorSkin::CreateMaterialVariation(const char* command, const char* path, MaterialVariations& list)
{
    const char* slot = command + kOriginalLength;
    const char* material = strstr(slot, "Material");
    if (!material) return;
    auto variation = std::make_unique<MaterialVariation>();
    variation->name.assign(slot, size_t(material - slot));
    variation->replaced = path;
    list.push_back(std::move(variation));
}

void ActorSkin::LoadMaterialVariations(const char* section, DefFileObject& file, MaterialVariations& list)
{
    const char* end = section;
    while (*end && strncasecmp(end, "Materials", 9) != 0) ++end;
    const size_t length = size_t(end - section);
    MaterialVariation* slot = nullptr;
    for (auto& variation : list)
        if (strncasecmp(variation->name.c_str(), section, length) == 0) {
            slot = variation.get();
            break;
        }
    if (!slot) return;
    // "Age" targets point into the path list, so they are linked once it stops growing.
    std::vector<std::pair<CustomParamEntry*, size_t>> ages;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = SkinParam(file, 0);
        if (!value || !strstr(command, "Material")) continue;
        slot->paths.emplace_back(value);
        if (CustomParamEntry* entry = FindEntryBySecond("Age", command)) ages.emplace_back(entry, slot->paths.size() - 1);
    }
    for (const auto& [entry, index] : ages) entry->target = &slot->paths[index];
}

void ActorSkin::LoadBodyPart(const char* section, DefFileObject& file)
{
    auto part = std::make_unique<BodyPart>();
    part->name = section;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = SkinParam(file, 0);
        if (!value || !strstr(command, section)) continue;
        if (!LoadAccessory(value, part->accessories)) continue;
        if (CustomParamEntry* entry = FindEntryBySecond("Rack", command)) entry->target = part->accessories.back().get();
    }
    m_body_parts.push_back(std::move(part));
}

bool ActorSkin::LoadAccessory(const char* path, std::vector<std::unique_ptr<Accessory>>& list)
{
    auto accessory = std::make_unique<Accessory>();
    if (SkinIs(path, "Empty")) {
        accessory->empty = true;
        list.push_back(std::move(accessory));
        return true;
    }
    DefFileObject file(path, false);
    if (!file.IsValid()) return false;
    if (file.OpenSection("General")) {
        while (file.OpenNextCommand()) {
            const char* command = file.GetCommandName();
            if (SkinIs(command, "HiddenBodySections")) {
                for (int i = 0; const char* number = SkinParam(file, i); ++i)
                    accessory->hidden_body_sections |= 1u << (uint32_t(atoi(number)) % 32u);
                continue;
            }
            const char* value = SkinParam(file, 0);
            if (!value) continue;
            if (SkinIs(command, "Mesh")) accessory->mesh_path = value;
            else if (strncmp(command, kOriginal, kOriginalLength) == 0)
                CreateMaterialVariation(command, value, accessory->variations);
            else if (SkinIs(command, "Pin"))
                accessory->pin = CalcStringCRC32(value);
        }
    }
    LoadCustomParams(file);
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        if (!SkinContainsNoCase(file.GetSectionName(), "Materials")) continue;
        const std::string section = file.GetSectionName();
        LoadMaterialVariations(section.c_str(), file, accessory->variations);
    }
    list.push_back(std::move(accessory));
    return true;
}

void ActorSkin::LoadCustomParams(DefFileObject& file)
{
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        const std::string section = file.GetSectionName();
        if (SkinIs(section.c_str(), "CustomParams")) {
            while (file.OpenNextCommand()) {
                CustomParam* param = CreateCustomParam(file.GetCommandName());
                if (const char* value = SkinParam(file, 0)) param->value = std::make_unique<std::string>(value);
            }
            continue;
        }
        const size_t suffix = section.find("_CustomParams");
        if (suffix == std::string::npos) continue;
        CustomParam* param = CreateCustomParam(section.substr(0, suffix).c_str());
        while (file.OpenNextCommand()) {
            auto entry = std::make_unique<CustomParamEntry>();
            entry->name = file.GetCommandName();
            entry->first = OptionalText(SkinParam(file, 0));
            entry->second = OptionalText(SkinParam(file, 1));
            param->entries.push_back(std::move(entry));
        }
    }
    file.CloseCurrentSection();
}

ActorSkin::CustomParam* ActorSkin::CreateCustomParam(const char* name)
{
    if (CustomParam* found = GetCustomParam(name)) return found;
    auto param = std::make_unique<CustomParam>();
    param->name = name;
    param->name_hash = CalcStringCRC32(name);
    m_custom_params.push_back(std::move(param));
    return m_custom_params.back().get();
}

ActorSkin::CustomParam* ActorSkin::GetCustomParam(const char* name) const
{
    if (!name) return nullptr;
    const uint32_t hash = CalcStringCRC32(name);
    for (const auto& param : m_custom_params)
        if (param->name_hash == hash && param->name == name) return param.get();
    return nullptr;
}

const char* ActorSkin::GetCustomParamString(const char* name) const
{
    const CustomParam* param = GetCustomParam(name);
    return param && param->value ? param->value->c_str() : nullptr;
}

float ActorSkin::GetCustomParamFloat(const char* name) const
{
    const char* value = GetCustomParamString(name);
    return value ? float(atof(value)) : 0.0f;
}

int32_t ActorSkin::GetCustomParamInt(const char* name) const
{
    const char* value = GetCustomParamString(name);
    return value ? int32_t(atoi(value)) : -1;
}

ActorSkin::CustomParamEntry* ActorSkin::FindEntryBySecond(const char* param_name, const char* command) const
{
    const CustomParam* param = GetCustomParam(param_name);
    if (!param) return nullptr;
    for (const auto& entry : param->entries)
        if (entry->second && SkinIs(entry->second->c_str(), command)) return entry.get();
    return nullptr;
}

const void* ActorSkin::FindTargetByName(const char* param_name, const char* name) const
{
    const CustomParam* param = GetCustomParam(param_name);
    if (!param || !name) return nullptr;
    for (const auto& entry : param->entries)
        if (SkinIs(entry->name.c_str(), name)) return entry->target;
    return nullptr;
}
