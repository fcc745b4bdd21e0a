// Material.h: the shared, reference-counted description of how a surface is drawn and how it
// behaves when hit (`Material`).
//
// A material owns one PC shader-parameter object (ShaderBase.h), one Wii shader-parameter object
// (ShaderBaseWii.h) and a list of render modules (ModuleBase.h, at most one per type), keeps four
// shader masks that those objects and its transparency module keep up to date (the renderer picks
// shader variants by them), a copy of the transparency module's values, a reference to a material
// property set (MaterialProperties.h), a collision filter and a few flags. Everything is reachable
// as named text parameters through `SetParameter` / `GetParameter`, which offer a name to the PC
// shader, the Wii shader and the modules in turn before the material's own parameters
// ("Propset", "Collision Filter", "SkipGlowInHunterSense", "Shader Type", "Shader Type Wii").
//
// Materials are made by the material manager (files/MaterialManager.h): at once from their
// ".mtl" file (`Create`, MaterialLoad.cpp), or empty (`CreateAsync`) and filled by a load job
// that builds a separate material on the loader's I/O task and moves its data into the shared one
// on the main thread (`MoveMaterialData`).
//
// References: holders count with `SPtrReference<Material>`; every parameter object holds one
// reference too, which the base count covers (1 for the manager's share plus one per object), so
// parameter objects never keep their material alive. A material marked destroy-on-release goes
// back to the manager when its count falls to its base count.
//
// Threads: a material under construction belongs to the thread that builds it (the loader's
// I/O task for an asynchronous load); afterwards to the main thread. The reference count is
// atomic.
#pragma once

#include <atomic>
#include <string>

#include "files/Resource.h"
#include "files/SPtrReference.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Color.h"
#include "materials/ShaderBase.h"
#include "materials/ShaderBaseWii.h"
#include "script/ScriptHandle.h"

class DefFileObject;
class MaterialProperties;
class ModuleBase;
class ModuleFur;
class ModuleGlow;
class ModuleTransparency;
class ModuleUVTransform;
class ModuleVertexTransform;
class luaParams;
struct rmAsyncJob;

class Material : public Resource, public tvk::ScriptTracked {
public:
    // The initial shader masks.
    static constexpr uint32_t kInitialVertexMaskF = 0xF0180;
    static constexpr uint32_t kInitialPixelMaskF = 0xF0060;
    static constexpr uint32_t kInitialMaskD = 0xF0000;
    static constexpr uint32_t kNoFrame = 0xFFFFFFFFu;
    // The longest file name a material takes, with its terminator.
    static constexpr uint32_t kNameBufferSize = 260;
    // A colour condition of the masks holds when r, g or b reaches this.
    static constexpr float kColorThreshold = 0.01f;
    static constexpr const char* kDefaultPropertySet = "default";

    // The material's own parameters.
    static constexpr const char* kPropset = "Propset";
    static constexpr const char* kCollisionFilter = "Collision Filter";
    static constexpr const char* kSkipGlowInHunterSense = "SkipGlowInHunterSense";
    static constexpr const char* kShaderType = "Shader Type";
    static constexpr const char* kShaderTypeWii = "Shader Type Wii";

    // An empty material with the "default" property set.
    Material(bool asyncLoad, Category category);
    // A copy with its own shader objects and modules (equal values), the source's property set,
    // frame number kNoFrame.
    explicit Material(const SPtrReference<Material>& source);
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // ---- Creation and loading (MaterialLoad.cpp)
    // Loads the file at once: the material, or null (found flag false) when the file cannot be read
    // or its name does not fit kNameBufferSize.
    static SPtrReference<Material> Create(const char* name, bool asyncLoad, Category category, uint32_t groupId,
                                          bool* found);
    // An empty material named `name`, for a load job to fill.
    static SPtrReference<Material> CreateAsync(const char* name, bool asyncLoad, Category category, uint32_t groupId,
                                               bool* found);
    // The load job's body (the loader's I/O task) and finalize step (main thread).
    static void DoLoadMaterialAsync(rmAsyncJob* job);
    static void DoFinalizeMaterialAsyncLoad(rmAsyncJob* job);
    // The destroy job's body: deletes the material.
    static void DoDestroyMaterialAsync(rmAsyncJob* job);
    // Takes over the loaded data of `source` (which must be marked moved before it is deleted).
    void MoveMaterialData(Material& source);
    bool IsLoaded() const { return m_loaded; }
    // The moved mark of a temporary material whose objects went to another one.
    bool IsMoved() const { return GetCloneFlag(); }
    void SetMoved() { SetCloneFlag(true); }

    // ---- Parameters
    bool SetParameter(const char* name, const char* value);
    // Writes into `out` (kParameterTextSize characters).
    bool GetParameter(const char* name, char* out);
    void SetParameterBool(const char* name, bool value);
    void SetParameterInt(const char* name, int32_t value);
    // Three decimals pass through the text.
    void SetParameterFloat(const char* name, float value);
    void SetParameterColor(const char* name, const COLOR& value);
    // The value text read whole; false, 0 and 0.0 for a name nothing answers.
    bool GetParameterBool(const char* name);
    int32_t GetParameterInt(const char* name);
    float GetParameterFloat(const char* name);

    // ---- Modules
    ModuleBase* CreateModule(uint8_t type);
    ModuleBase* CreateModuleCopy(const ModuleBase* source, const SPtrReference<Material>& material);
    bool RemoveModule(uint8_t type);
    ModuleBase* GetModule(uint8_t type) const;
    const SimpleListDynamic<ModuleBase*, 4, 0>& GetModulesList() const { return m_modules; }
    void UpdateFur();
    void UpdateGlow();
    void UpdateVertexTransform();
    void UpdateUVTransform();
    void UpdateTransparency();
    ModuleFur* GetModuleFur() const { return m_fur; }
    ModuleGlow* GetModuleGlow() const { return m_glow; }
    ModuleVertexTransform* GetModuleVertexTransform() const { return m_vertex_transform; }
    ModuleUVTransform* GetModuleUVTransform() const { return m_uv_transform; }
    ModuleTransparency* GetModuleTransparency() const { return m_transparency; }

    // ---- Shader objects (stored as they are: no deletion, no base count change)
    void SetShader(ShaderBase* shader);
    void SetShaderWii(ShaderBaseWii* shader);
    ShaderBase* GetShader() const { return m_shader; }
    uint8_t GetShaderType() const { return m_shader_type; }
    ShaderBaseWii* GetShaderWii() const { return m_shader_wii; }
    uint8_t GetShaderTypeWii() const { return m_shader_type_wii; }

    // ---- Shader masks: the bits are set when the condition holds and cleared otherwise
    void SetShaderMaskF(uint32_t vertexBits, uint32_t pixelBits, bool condition);
    void SetShaderMaskF(uint32_t vertexBits, uint32_t pixelBits, const COLOR& condition);
    void SetShaderMaskD(uint32_t vertexBits, uint32_t pixelBits, bool condition);
    void SetShaderMaskD(uint32_t vertexBits, uint32_t pixelBits, const COLOR& condition);
    uint32_t GetVertexShaderMaskF() const { return m_vertex_mask_f; }
    uint32_t GetPixelShaderMaskF() const { return m_pixel_mask_f; }
    uint32_t GetVertexShaderMaskD() const { return m_vertex_mask_d; }
    uint32_t GetPixelShaderMaskD() const { return m_pixel_mask_d; }

    // ---- Other values
    const char* GetFileName() const { return m_file_name.c_str(); }
    uint32_t GetFileNameCRC() const { return m_file_name_crc; }
    void SetFileName(const char* name);
    int32_t GetTransparencyMode() const { return m_transparency_mode; }
    int32_t GetAlphaTestValue() const { return m_alpha_test_value; }
    float GetCurrentAlphaTestValue() const { return m_current_alpha_test_value; }
    float GetAlphaBlendValue() const { return m_alpha_blend_value; }
    int32_t GetTransparencyLayer() const { return m_transparency_layer; }
    float GetCurrentTransparencyLayer() const { return m_current_transparency_layer; }
    bool GetSortWithParticles() const { return m_sort_with_particles; }
    bool GetDoubleSided() const { return m_double_sided; }
    bool GetStencilMask() const { return m_stencil_mask; }
    SPtrReference<MaterialProperties> GetMaterialProperties() const;
    void ReleaseMaterialProperties();
    uint32_t GetCollisionFilterFlags() const { return m_collision_filter_flags; }
    bool GetSkipGlowInHunterSense() const { return m_skip_glow_in_hunter_sense; }
    uint32_t GetFraneNumber() const { return m_frame_number; }
    // Stores the frame number; true when it differed.
    bool SetFrameNumber(uint32_t frame);
    float GetOrderNumber() const { return m_order_number; }
    // Stores value ÷ 255.
    void SetOrderNumber(uint32_t value);
    uint32_t getLoadGroupId() const { return m_load_group_id; }
    void SetLoadGroupId(uint32_t group) { m_load_group_id = group; }
    bool GetAsyncLoadFlag() const { return m_async_load; }

    // ---- References
    volatile int32_t* GetReferenceCountPtr() { return &m_reference_count; }
    int32_t GetReferenceCount() const { return m_reference_count; }
    int32_t GetBaseCount() const { return m_base_count; }
    void AddReference();
    void RemoveReference();
    // The release rule: marked destroy-on-release and only the base count left -> back to the
    // manager.
    void OnReferenceReleased(int32_t count);
    void SetDestroy(bool destroy);

    // ---- Script class "Material" (MaterialScript.cpp)
    static void DeclareScriptClass();

    // The resource-loaded hook does nothing for a material.
    void ResourceLoaded() {}

protected:
    void DestroyMaterialAsync();

private:
    // A reference of the material to itself, handed to the parameter objects it makes or moves;
    // its release never hands the material back (the material is in the middle of a change).
    class SelfReference;

    // Reads the file; clears the loaded flag when it cannot be read.
    void Load(const char* name);
    void LoadFromDefFile(DefFileObject& file);
    // Replaces the PC (Wii) shader object by a new one of the id; false, and the old one kept,
    // for an id nothing is registered at.
    bool ReplaceShader(uint8_t id);
    bool ReplaceShaderWii(uint8_t id);
    void DeleteShaders();
    void DeleteModules();
    void AppendModule(ModuleBase* module);
    void UpdateModulePointers();
    void SetPropertySet(const char* name);
    void ApplyReleaseRule();

    bool m_loaded = true;
    std::string m_file_name;
    uint32_t m_file_name_crc = 0;
    uint32_t m_vertex_mask_f = kInitialVertexMaskF;
    uint32_t m_pixel_mask_f = kInitialPixelMaskF;
    uint32_t m_vertex_mask_d = kInitialMaskD;
    uint32_t m_pixel_mask_d = kInitialMaskD;
    uint32_t m_frame_number = kNoFrame;
    float m_order_number = 0.0f;
    ShaderBase* m_shader = nullptr;
    uint8_t m_shader_type = 255;
    ShaderBaseWii* m_shader_wii = nullptr;
    uint8_t m_shader_type_wii = 255;
    SimpleListDynamic<ModuleBase*, 4, 0> m_modules;
    ModuleFur* m_fur = nullptr;
    ModuleGlow* m_glow = nullptr;
    ModuleVertexTransform* m_vertex_transform = nullptr;
    ModuleUVTransform* m_uv_transform = nullptr;
    ModuleTransparency* m_transparency = nullptr;
    int32_t m_transparency_mode = 0;
    int32_t m_alpha_test_value = 0;
    float m_current_alpha_test_value = 0.0f;
    float m_alpha_blend_value = 1.0f;
    int32_t m_transparency_layer = 0;
    float m_current_transparency_layer = 0.0f;
    bool m_sort_with_particles = false;
    bool m_double_sided = false;
    bool m_stencil_mask = false;
    SPtrReference<MaterialProperties> m_property_set;
    uint32_t m_collision_filter_flags = 0;
    bool m_skip_glow_in_hunter_sense = false;
    volatile int32_t m_reference_count = 0;
    int32_t m_base_count = 1;
    uint32_t m_load_group_id = 0;
    bool m_async_load = false;
    std::atomic<int32_t> m_self_references{0};
};
