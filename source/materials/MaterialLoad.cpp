// Material: making materials from their definition files (".mtl"), at once and through the
// resource loader's load job.
//
// The file's sections, in order: "Basic Material Properties" and "Mechanical Properties" (found
// by name; their commands go to Material::SetParameter), the PC shader section (the one after the
// property sections, named by a registered PC shader), an optional Wii shader section, then any
// number of module sections. A file of one section is the simple form: a Phong shader, a Phong
// Wii shader and a transparency module (dropped again when it holds only defaults), the section
// read as a property section. Every command gives its name and its first parameter as text.
#include <strings.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/ResourceJobs.h"
#include "files/ResourceLoader.h"
#include "files/StreamManager.h"
#include "files/rmAsyncJob.h"
#include "foundation/AtomicOperations.h"
#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/ModuleBase.h"
#include "materials/ModuleTransparency.h"
#include "materials/ShaderBase.h"
#include "materials/ShaderBaseWii.h"

namespace {

constexpr const char* kBasicSection = "Basic Material Properties";
constexpr const char* kMechanicalSection = "Mechanical Properties";
// Status words of the load job.
constexpr uint32_t kJobDone = 0;
constexpr uint32_t kJobWorking = 2;

using CommandRecord = std::vector<std::pair<std::string, std::string>>;

// Calls `take (name, value)` for every command of the current section.
template <class F>
void ForEachCommand(DefFileObject& file, F&& take)
{
    while (file.OpenNextCommand()) {
        const char* value = file.GetCommandParamText(0);
        take(file.GetCommandName(), value ? value : "");
    }
}

// The registered id whose name equals the section's name without regard to case; 255 when none.
template <class Registry>
uint8_t FindNoCase(const char* name, int count)
{
    for (int id = 0; id < count; ++id) {
        const char* registered = Registry::GetName(uint8_t(id));
        if (registered && strcasecmp(registered, name) == 0) return uint8_t(id);
    }
    return Registry::kNoType;
}

// The Wii shader that stands for a PC shader section of that name (the names are compared exactly).
uint8_t WiiTypeFor(const char* sectionName)
{
    if (std::strcmp(sectionName, "Layer") == 0) return 1;
    if (std::strcmp(sectionName, "XRAY") == 0) return 2;
    return 0;
}

const char* ThreadName() { return tvk::LoaderThreadName(); }

}  // namespace

SPtrReference<Material> Material::Create(const char* name, bool asyncLoad, Category category, uint32_t groupId,
                                         bool* found)
{
    if (found) *found = true;
    // The name must fit the name buffer whole: nothing is built for a longer one.
    if (!name || std::strlen(name) >= kNameBufferSize) {
        if (found) *found = false;
        return {};
    }
    auto* material = new Material(asyncLoad, category);
    material->m_load_group_id = groupId;
    material->Load(name);
    if (material->m_loaded) return SPtrReference<Material>(material);
    delete material;
    if (found) *found = false;
    return {};
}

SPtrReference<Material> Material::CreateAsync(const char* name, bool asyncLoad, Category category, uint32_t groupId,
                                              bool* found)
{
    auto* material = new Material(asyncLoad, category);
    material->m_load_group_id = groupId;
    if (found) *found = true;
    material->SetFileName(name);
    return SPtrReference<Material>(material);
}

void Material::Load(const char* name)
{
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(name);
    DefFileObject file(name, false);
    if (!file.IsValid()) {
        m_loaded = false;
        return;
    }
    setSize(file.getFileSize());
    SetFileName(name);
    LoadFromDefFile(file);
}

void Material::LoadFromDefFile(DefFileObject& file)
{
    const bool simpleForm = file.GetSectionCount() == 1;
    DeleteShaders();
    if (simpleForm) {
        ReplaceShader(0);
        ReplaceShaderWii(0);
        CreateModule(ModuleBase::TRANSPARENCY);
    }
    auto toMaterial = [this](const char* name, const char* value) { SetParameter(name, value); };
    const bool basic = file.OpenSection(kBasicSection);
    if (basic) ForEachCommand(file, toMaterial);
    const bool mechanical = file.OpenSection(kMechanicalSection);
    if (mechanical) ForEachCommand(file, toMaterial);

    if (simpleForm) {
        const ModuleTransparency* transparency = GetModuleTransparency();
        if (transparency && transparency->GetTransparencyMode() == 0 && transparency->GetAlphaTestValue() == 0 &&
            transparency->GetAlphaBlendValue() == 1.0f && transparency->GetTransparencyLayer() == 0)
            RemoveModule(ModuleBase::TRANSPARENCY);
        return;
    }

    // The PC shader section follows the property sections (or is the first section).
    CommandRecord record;
    uint8_t wiiType = 0;
    bool current = false;
    if (mechanical || basic) {
        file.OpenSection(mechanical ? kMechanicalSection : kBasicSection);
        current = file.OpenNextSection();
    } else {
        file.CloseCurrentSection();
        current = file.OpenNextSection();
    }
    if (current) {
        const std::string sectionName = file.GetSectionName();
        if (g_is_creating_stream && g_saving_platform == PLATFORM_PS2) {
            ReplaceShader(0);
            if (m_shader) ForEachCommand(file, [this](const char* name, const char* value) { m_shader->SetParameter(name, value); });
        } else {
            const uint8_t id = FindNoCase<ShaderBase::Registry>(sectionName.c_str(), ShaderBase::GetShadersCount());
            if (id != ShaderBase::kNoType) {
                ReplaceShader(id);
                ForEachCommand(file, [this, &record](const char* name, const char* value) {
                    if (m_shader) m_shader->SetParameter(name, value);
                    record.emplace_back(name, value);
                });
            }
        }
        if (!m_shader) ReplaceShader(0);
        wiiType = WiiTypeFor(sectionName.c_str());
        current = file.OpenNextSection();
    }

    // An optional Wii shader section; without one the Wii shader gets the PC section's commands.
    bool wiiCreated = false;
    if (current) {
        const uint8_t id = FindNoCase<ShaderBaseWii::Registry>(file.GetSectionName(), ShaderBaseWii::GetShadersCount());
        if (id != ShaderBaseWii::kNoType) {
            ReplaceShaderWii(id);
            wiiCreated = true;
            if (m_shader_wii)
                ForEachCommand(file, [this](const char* name, const char* value) { m_shader_wii->SetParameter(name, value); });
            current = file.OpenNextSection();
        }
    }
    if (!wiiCreated) {
        ReplaceShaderWii(wiiType);
        if (m_shader_wii)
            for (const auto& [name, value] : record) m_shader_wii->SetParameter(name.c_str(), value.c_str());
    }

    // Module sections.
    for (; current; current = file.OpenNextSection()) {
        for (int type = 0; type < ModuleBase::GetModulesCount(); ++type) {
            const char* moduleName = ModuleBase::GetModuleName(uint8_t(type));
            if (!moduleName || strcasecmp(moduleName, file.GetSectionName()) != 0) continue;
            if (ModuleBase* module = CreateModule(uint8_t(type)))
                ForEachCommand(file, [module](const char* name, const char* value) { module->SetParameter(name, value); });
        }
    }
}

// ---- The load job --------------------------------------------------------------------------------

void Material::DoLoadMaterialAsync(rmAsyncJob* job)
{
    job->status = kJobWorking;
    job->param1 = 0;
    auto* material = static_cast<Material*>(job->getOwner());
    material->ResourceBegin();
    SPtrReference<Material> loaded = Create(material->GetFileName(), material->m_async_load,
                                            material->GetResourceCategory(), material->m_load_group_id, nullptr);
    Material* temporary = loaded.get();
    // The temporary stays (it is not marked destroy-on-release) until the finalize step.
    loaded.reset();
    material->ResourceEnd();
    if (!temporary) {
        LOG("material: \"%s\" could not be read (on %s)", material->GetFileName(), ThreadName());
        return;
    }
    temporary->SetMoved();
    job->status = kJobDone;
    job->param1 = reinterpret_cast<uintptr_t>(temporary);
    LOG("material: \"%s\" built on %s", material->GetFileName(), ThreadName());
}

void Material::DoFinalizeMaterialAsyncLoad(rmAsyncJob* job)
{
    auto* material = static_cast<Material*>(job->getOwner());
    auto* temporary = reinterpret_cast<Material*>(job->param1);
    job->param1 = 0;
    if (job->status != kJobDone || !temporary) {
        material->onError();
    } else {
        material->MoveMaterialData(*temporary);
        const SPtrReference<MaterialProperties> set = material->GetMaterialProperties();
        LOG("material: \"%s\" finalised on %s, property set \"%s\"", material->GetFileName(), ThreadName(),
            set.isNull() ? "" : set->GetName());
        material->onFinishedLoading();
    }
    delete temporary;
    // The job's reference goes last: the material may be handed back to the manager here.
    material->RemoveReference();
}
