/*
 * Keeps a material's shaders, modules and shader masks, and passes named text parameters to
 * whichever part accepts them. The owned parts refer back to the material, so `m_base_count`
 * tracks how many references come from inside; a release that brings the reference count down to
 * that number means no outside holder is left. Creating, copying, moving and deleting parts
 * therefore adjust the base count in a fixed order, with a `SelfReference` suspending the check
 * while a part is being attached. Each change to the module list ends by refreshing the cached
 * module pointers and transparency values.
 */
#include "materials/Material.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "foundation/AtomicOperations.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "materials/MaterialProperties.h"
#include "materials/ModuleBase.h"
#include "materials/ModuleGlowFur.h"
#include "materials/ModuleTransforms.h"
#include "materials/ModuleTransparency.h"
#include "materials/ParameterText.h"
#include "materials/ShaderBase.h"
#include "materials/ShaderBaseWii.h"
#include "physics/PhyFilter.h"

namespace {

constexpr uint32_t kLow16 = 0xFFFFu;
// An order number of 255 is stored as 1.0 and 51 as 0.2.
constexpr float kOrderScale = 255.0f;

// One channel at or above the threshold is enough; alpha is not looked at.
bool ColorHolds(const COLOR& color)
{
    return color.r >= Material::kColorThreshold || color.g >= Material::kColorThreshold ||
           color.b >= Material::kColorThreshold;
}

// Bits outside `bits` keep their state: with mask 0101 and bits 0011, on gives 0111 and off gives
// 0100.
void ApplyMask(uint32_t& mask, uint32_t bits, bool on) { mask = on ? (mask | bits) : (mask & ~bits); }

// Whether the material takes its property set asynchronously: always in the game, in the editor
// only for asynchronously loaded materials.
bool AsyncPropertySets(bool asyncLoad) { return !g_is_editor_version || asyncLoad; }

}  // namespace

// Holds a reference to the material for handing to factories and parts, and keeps
// `m_self_references` raised meanwhile so that `OnReferenceReleased` ignores releases. Without it,
// a temporary reference dropped while a part is being attached could start the destruction.
class Material::SelfReference {
public:
    explicit SelfReference(Material& material) : m_material(material)
    {
        ++m_material.m_self_references;
        m_reference = &material;
    }
    ~SelfReference()
    {
        // Released by hand because members are destroyed after the destructor body, when the
        // counter would already be lowered and this release could pass the destroy test.
        m_reference.reset();
        --m_material.m_self_references;
    }
    SelfReference(const SelfReference&) = delete;
    SelfReference& operator=(const SelfReference&) = delete;
    operator const SPtrReference<Material>&() const { return m_reference; }  // NOLINT: handed on as a reference

private:
    Material& m_material;
    SPtrReference<Material> m_reference;
};

Material::Material(bool asyncLoad, Category category) : Resource(false, category), m_async_load(asyncLoad)
{
    if (MaterialPropertiesManager* sets = MaterialPropertiesManager::getInstance()) {
        m_property_set = sets->get(kDefaultPropertySet);
        // A default set the manager already has is reused; only a miss starts a load. Without a
        // manager the material simply has no set.
        if (m_property_set.isNull())
            m_property_set = AsyncPropertySets(asyncLoad) ? sets->loadAsync(kDefaultPropertySet, 0)
                                                          : sets->load(kDefaultPropertySet);
    }
}

// Shaders and modules are cloned because each belongs to one material, while the property set is
// shared by reference. The cached module pointers are not copied from the source, as they would
// point at its modules; `AppendModule` derives them from the clones.
Material::Material(const SPtrReference<Material>& sourceRef) : Resource(*sourceRef)
{
    const Material& source = *sourceRef;
    m_async_load = source.m_async_load;
    m_load_group_id = source.m_load_group_id;
    m_loaded = source.m_loaded;
    SetFileName(source.GetFileName());
    m_vertex_mask_f = source.m_vertex_mask_f;
    m_pixel_mask_f = source.m_pixel_mask_f;
    m_vertex_mask_d = source.m_vertex_mask_d;
    m_pixel_mask_d = source.m_pixel_mask_d;
    const SelfReference self(*this);
    if (source.m_shader) {
        ++m_base_count;
        SetShader(ShaderBase::CreateCopy(source.m_shader, self));
        if (!m_shader) --m_base_count;
    }
    if (source.m_shader_wii) {
        ++m_base_count;
        SetShaderWii(ShaderBaseWii::CreateCopy(source.m_shader_wii, self));
        if (!m_shader_wii) --m_base_count;
    }
    m_property_set = source.m_property_set;
    m_collision_filter_flags = source.m_collision_filter_flags;
    m_skip_glow_in_hunter_sense = source.m_skip_glow_in_hunter_sense;
    for (ModuleBase* module : source.m_modules) CreateModuleCopy(module, self);
}

Material::~Material()
{
    // Nothing hands the material back while it goes (its objects release their references).
    setDestroyer(nullptr);
    setDestroyOnRelease(false);
    // After a move the parts belong to the target of `MoveMaterialData`, so deleting them here
    // would destroy them twice.
    if (!IsMoved()) {
        DeleteShaders();
        DeleteModules();
    }
    m_property_set.reset();
    m_modules.Free();
}

void Material::DeleteShaders()
{
    if (m_shader) {
        // The base count falls before the delete, since the shader's own release triggers the
        // destroy test. With one outside holder and one shader the counts are 2 and 1: the release
        // gives 1 against a base of 0. Were the base still 1, they would match and the material
        // would go while in use.
        --m_base_count;
        delete m_shader;
        SetShader(nullptr);
    }
    if (m_shader_wii) {
        --m_base_count;
        delete m_shader_wii;
        SetShaderWii(nullptr);
    }
}

void Material::DeleteModules()
{
    while (m_modules.GetCount() > 0) {
        ModuleBase* module = m_modules[m_modules.GetCount() - 1];
        // Unlinked before it is deleted, so a lookup made during the module's destruction cannot
        // find it.
        m_modules.RemoveAt(m_modules.GetCount() - 1);
        --m_base_count;
        delete module;
    }
    // Clears the cached pointers, which would otherwise still refer to deleted modules.
    UpdateModulePointers();
}

// ---- Parameters ---------------------------------------------------------------------------------

bool Material::SetParameter(const char* name, const char* value)
{
    if (!name) return false;
    if (!value) value = "";
    // The first part that accepts the name ends the search, so a name known to both the shader and
    // a module reaches only the shader. The material's own names come last and are compared
    // without regard to case.
    if (m_shader && m_shader->SetParameter(name, value)) return true;
    if (m_shader_wii && m_shader_wii->SetParameter(name, value)) return true;
    for (int32_t i = 0; i < m_modules.GetCount(); ++i)
        if (m_modules[i]->SetParameter(name, value)) return true;

    if (strcasecmp(name, kPropset) == 0) {
        SetPropertySet(value);
        // False is returned although the value was taken, as for the hunter sense flag below; the
        // result does not tell whether the name was recognised.
        return false;
    }
    if (strcasecmp(name, kCollisionFilter) == 0) {
        if (*value) {
            const uint32_t mask = PhyFilterMaskFromText(value);
            // The same mask goes into both halves: 0x0003 becomes 0x00030003. Empty text leaves
            // the flags alone but still counts as handled.
            m_collision_filter_flags = mask | (mask << 16);
        }
        return true;
    }
    if (strcasecmp(name, kSkipGlowInHunterSense) == 0) {
        m_skip_glow_in_hunter_sense = strcasecmp(value, "true") == 0;
        return false;
    }
    // A name that no registered shader has keeps the old object (the lookup comes first).
    if (strcasecmp(name, kShaderType) == 0) {
        if (!*value) return false;
        const uint8_t id = ShaderBase::GetTypeByName(value);
        if (id == ShaderBase::kNoType) return false;
        // Naming the type already in place keeps the shader object and its parameter values; only
        // a different type replaces it.
        return m_shader_type == id || ReplaceShader(id);
    }
    if (strcasecmp(name, kShaderTypeWii) == 0) {
        if (!*value) return false;
        const uint8_t id = ShaderBaseWii::GetTypeByName(value);
        if (id == ShaderBaseWii::kNoType) return false;
        return m_shader_type_wii == id || ReplaceShaderWii(id);
    }
    return false;
}

bool Material::GetParameter(const char* name, char* out)
{
    // `out` comes without a size, so the caller must provide enough room; the typed getters below
    // use `kParameterTextSize` characters.
    if (!name || !out) return false;
    if (m_shader && m_shader->GetParameter(name, out)) return true;
    if (m_shader_wii && m_shader_wii->GetParameter(name, out)) return true;
    for (int32_t i = 0; i < m_modules.GetCount(); ++i)
        if (m_modules[i]->GetParameter(name, out)) return true;

    if (strcasecmp(name, kPropset) == 0)
        return !m_property_set.isNull() && tvk::WriteParameterText(out, m_property_set->GetName());
    if (strcasecmp(name, kCollisionFilter) == 0) {
        char text[PHY_FILTER_TEXT_SIZE];
        // The low half is enough, because `SetParameter` writes the same mask to both.
        PhyFilterMaskToText(uint16_t(m_collision_filter_flags & kLow16), text);
        return tvk::WriteParameterText(out, text);
    }
    if (strcasecmp(name, kSkipGlowInHunterSense) == 0) return tvk::WriteParameterBool(out, m_skip_glow_in_hunter_sense);
    if (strcasecmp(name, kShaderType) == 0) return m_shader && tvk::WriteParameterText(out, m_shader->GetName());
    if (strcasecmp(name, kShaderTypeWii) == 0) return m_shader_wii && tvk::WriteParameterText(out, m_shader_wii->GetName());
    return false;
}

void Material::SetParameterBool(const char* name, bool value) { SetParameter(name, value ? "true" : "false"); }

void Material::SetParameterInt(const char* name, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", int(value));
    SetParameter(name, text);
}

void Material::SetParameterFloat(const char* name, float value)
{
    char text[64];
    // Three decimals survive the trip through text: 0.12345 is passed on as 0.123 and 0.0004 as
    // 0.000. The longest finite float needs 45 characters with its terminator, so it fits.
    std::snprintf(text, sizeof text, "%.3f", double(value));
    SetParameter(name, text);
}

void Material::SetParameterColor(const char* name, const COLOR& value)
{
    char text[160];
    std::snprintf(text, sizeof text, "( %.3f %.3f %.3f %.3f )", double(value.r), double(value.g), double(value.b),
                  double(value.a));
    SetParameter(name, text);
}

bool Material::GetParameterBool(const char* name)
{
    char text[tvk::kParameterTextSize];
    // Only the word true, in any case, counts; a missing parameter or the text 1 gives false.
    return GetParameter(name, text) && strcasecmp(text, "TRUE") == 0;
}

int32_t Material::GetParameterInt(const char* name)
{
    char text[tvk::kParameterTextSize];
    if (!GetParameter(name, text)) return 0;
    const long value = std::strtol(text, nullptr, 10);
    // `long` may be wider than 32 bits, so 3000000000 is clamped to 2147483647 instead of
    // wrapping. Parsing stops at the first non-digit, which turns 12.7 into 12.
    return int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

float Material::GetParameterFloat(const char* name)
{
    char text[tvk::kParameterTextSize];
    return GetParameter(name, text) ? float(std::strtod(text, nullptr)) : 0.0f;
}

void Material::SetPropertySet(const char* name)
{
    // An empty name drops the current set, whereas a missing manager further down leaves it in
    // place.
    if (!name || !*name) {
        m_property_set.reset();
        return;
    }
    MaterialPropertiesManager* sets = MaterialPropertiesManager::getInstance();
    if (!sets) return;
    m_property_set = AsyncPropertySets(m_async_load) ? sets->loadAsync(name, m_load_group_id) : sets->load(name);
}

bool Material::ReplaceShader(uint8_t id)
{
    if (!ShaderBase::Registry::GetCreator(id)) return false;
    if (m_shader) {
        --m_base_count;
        delete m_shader;
        SetShader(nullptr);
    }
    // Raising the base first can make the counts equal for a moment: with one outside holder and
    // no parts, both are 1 until the new shader takes its reference. The temporary `SelfReference`
    // lasts to the end of the next statement and covers that gap, including the case where
    // creation fails. The new shader starts afresh; nothing is carried over from the old one.
    ++m_base_count;
    SetShader(ShaderBase::Create(id, SelfReference(*this)));
    if (!m_shader) --m_base_count;
    return true;
}

bool Material::ReplaceShaderWii(uint8_t id)
{
    if (!ShaderBaseWii::Registry::GetCreator(id)) return false;
    if (m_shader_wii) {
        --m_base_count;
        delete m_shader_wii;
        SetShaderWii(nullptr);
    }
    ++m_base_count;
    SetShaderWii(ShaderBaseWii::Create(id, SelfReference(*this)));
    if (!m_shader_wii) --m_base_count;
    return true;
}

// Keeps pointer and type id in step. It neither deletes the previous shader nor touches
// `m_base_count`; callers do both.
void Material::SetShader(ShaderBase* shader)
{
    m_shader = shader;
    m_shader_type = shader ? shader->GetType() : ShaderBase::kNoType;
}

void Material::SetShaderWii(ShaderBaseWii* shader)
{
    m_shader_wii = shader;
    m_shader_type_wii = shader ? shader->GetType() : ShaderBaseWii::kNoType;
}

// ---- Modules -------------------------------------------------------------------------------------

ModuleBase* Material::GetModule(uint8_t type) const
{
    for (ModuleBase* module : m_modules)
        if (module->GetType() == type) return module;
    return nullptr;
}

void Material::AppendModule(ModuleBase* module)
{
    // The caller has already counted the module in `m_base_count`.
    m_modules.Add(module);
    UpdateModulePointers();
}

ModuleBase* Material::CreateModule(uint8_t type)
{
    // Returning the existing module keeps creation from adding a second one of the same type.
    if (ModuleBase* existing = GetModule(type)) return existing;
    ++m_base_count;
    ModuleBase* module = ModuleBase::Create(type, SelfReference(*this));
    if (!module) {
        --m_base_count;
        return nullptr;
    }
    AppendModule(module);
    return module;
}

ModuleBase* Material::CreateModuleCopy(const ModuleBase* source, const SPtrReference<Material>& material)
{
    if (!source) return nullptr;
    // A module of that type already present wins, and the source's values are not merged into it.
    if (ModuleBase* existing = GetModule(source->GetType())) return existing;
    ++m_base_count;
    ModuleBase* module = ModuleBase::CreateCopy(source, material);
    if (!module) {
        --m_base_count;
        return nullptr;
    }
    AppendModule(module);
    return module;
}

bool Material::RemoveModule(uint8_t type)
{
    ModuleBase* module = GetModule(type);
    if (!module) return false;
    m_modules.Remove(module);
    --m_base_count;
    delete module;
    // One of the cached pointers may still name the module just deleted.
    UpdateModulePointers();
    return true;
}

void Material::UpdateModulePointers()
{
    UpdateFur();
    UpdateGlow();
    UpdateVertexTransform();
    UpdateUVTransform();
    UpdateTransparency();
}

void Material::UpdateFur() { m_fur = static_cast<ModuleFur*>(GetModule(ModuleBase::FUR)); }

void Material::UpdateGlow() { m_glow = static_cast<ModuleGlow*>(GetModule(ModuleBase::GLOW)); }

void Material::UpdateVertexTransform()
{
    m_vertex_transform = static_cast<ModuleVertexTransform*>(GetModule(ModuleBase::VERTEX_TRANSFORM));
}

void Material::UpdateUVTransform() { m_uv_transform = static_cast<ModuleUVTransform*>(GetModule(ModuleBase::UV_TRANSFORM)); }

void Material::UpdateTransparency()
{
    // The cast relies on the type id alone, so a module registered under this id must really be a
    // `ModuleTransparency`.
    m_transparency = static_cast<ModuleTransparency*>(GetModule(ModuleBase::TRANSPARENCY));
    if (!m_transparency) {
        m_transparency_mode = 0;
        m_alpha_test_value = 0;
        m_current_alpha_test_value = 0.0f;
        m_alpha_blend_value = 1.0f;
        m_transparency_layer = 0;
        m_current_transparency_layer = 0.0f;
        m_sort_with_particles = false;
        m_double_sided = false;
        m_stencil_mask = false;
        return;
    }
    // These are copies, so a later change to the module's values does not show in the material
    // until this runs again.
    const TransparencyValues& v = m_transparency->values();
    m_transparency_mode = v.transparency_mode;
    m_alpha_test_value = v.alpha_test_value;
    m_current_alpha_test_value = v.current_alpha_test_value;
    m_alpha_blend_value = v.alpha_blend_value;
    m_transparency_layer = v.transparency_layer;
    m_current_transparency_layer = v.current_transparency_layer;
    m_sort_with_particles = v.sort_with_particles;
    m_double_sided = v.double_sided;
    m_stencil_mask = v.stencil_mask;
}

// ---- Masks and other values ----------------------------------------------------------------------

void Material::SetShaderMaskF(uint32_t vertexBits, uint32_t pixelBits, bool condition)
{
    ApplyMask(m_vertex_mask_f, vertexBits, condition);
    ApplyMask(m_pixel_mask_f, pixelBits, condition);
}

void Material::SetShaderMaskF(uint32_t vertexBits, uint32_t pixelBits, const COLOR& condition)
{
    SetShaderMaskF(vertexBits, pixelBits, ColorHolds(condition));
}

void Material::SetShaderMaskD(uint32_t vertexBits, uint32_t pixelBits, bool condition)
{
    ApplyMask(m_vertex_mask_d, vertexBits, condition);
    ApplyMask(m_pixel_mask_d, pixelBits, condition);
}

void Material::SetShaderMaskD(uint32_t vertexBits, uint32_t pixelBits, const COLOR& condition)
{
    SetShaderMaskD(vertexBits, pixelBits, ColorHolds(condition));
}

void Material::SetFileName(const char* name)
{
    // Null is stored as an empty name, and the CRC is taken from the stored string, so the two
    // always match after this call.
    m_file_name = name ? name : "";
    m_file_name_crc = CalcStringCRC32(m_file_name.c_str());
}

SPtrReference<MaterialProperties> Material::GetMaterialProperties() const { return m_property_set; }

void Material::ReleaseMaterialProperties() { m_property_set.reset(); }

bool Material::SetFrameNumber(uint32_t frame)
{
    // True for the first call with a given frame number, false for repeats directly after it,
    // which lets a caller do once-per-frame work.
    const bool changed = m_frame_number != frame;
    m_frame_number = frame;
    return changed;
}

void Material::SetOrderNumber(uint32_t value) { m_order_number = float(value) / kOrderScale; }

// ---- Moving the loaded data ----------------------------------------------------------------------

void Material::MoveMaterialData(Material& source)
{
    m_loaded = source.m_loaded;
    m_vertex_mask_f = source.m_vertex_mask_f;
    m_pixel_mask_f = source.m_pixel_mask_f;
    m_vertex_mask_d = source.m_vertex_mask_d;
    m_pixel_mask_d = source.m_pixel_mask_d;
    // With no frame recorded, the next real frame number counts as a change.
    m_frame_number = kNoFrame;
    m_order_number = 0.0f;
    const SelfReference self(*this);
    DeleteShaders();
    if (ShaderBase* shader = source.m_shader) {
        ++m_base_count;
        // Redirects the part's reference to this material; the shader object itself is handed
        // over, not cloned. The source still holds the same pointers, so it must report `IsMoved`
        // by the time it is destroyed.
        shader->SetMaterial(self);
        SetShader(shader);
    }
    if (ShaderBaseWii* shader = source.m_shader_wii) {
        ++m_base_count;
        shader->SetMaterial(self);
        SetShaderWii(shader);
    }
    for (ModuleBase* module : source.m_modules) {
        ++m_base_count;
        module->SetMaterial(self);
        m_modules.Add(module);
    }
    UpdateModulePointers();
    if (source.m_property_set.get() != m_property_set.get()) m_property_set = source.m_property_set;
    m_collision_filter_flags = source.m_collision_filter_flags;
    m_skip_glow_in_hunter_sense = source.m_skip_glow_in_hunter_sense;
    setSize(source.getSize());
}

// ---- References ----------------------------------------------------------------------------------

void Material::AddReference() { AtomicOperations::IncrementAtomic(&m_reference_count); }

// Passes on the result of the decrement instead of reading the counter again, since another thread
// may have changed it in between.
void Material::RemoveReference() { OnReferenceReleased(AtomicOperations::DecrementAtomic(&m_reference_count)); }

void Material::OnReferenceReleased(int32_t count)
{
    if (m_self_references.load() > 0) return;
    // Equality with the base count means only the owned parts still refer to the material: with a
    // shader and two modules, that is a count of 3, not 0.
    if (getDestroyOnRelease() && count == m_base_count) DestroyMaterialAsync();
}

void Material::SetDestroy(bool destroy)
{
    setDestroyOnRelease(destroy);
    // The test runs at once because the last outside holder may already be gone, in which case no
    // later release would trigger it.
    OnReferenceReleased(m_reference_count);
}

void Material::DestroyMaterialAsync() { handBack(); }

void Material::DoDestroyMaterialAsync(rmAsyncJob* job) { tvk::DoDestroyResourceAsync(job); }
