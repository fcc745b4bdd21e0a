// TestResourceKinds: resource classes for the tests of the resource managers, one per kind whose
// class belongs to a later subsystem, each
// with the interface its manager asks of the real class (see the manager headers), and the two
// device doubles the managers talk to: a sound device and a texture renderer.
//
// Every class reads its file through FileObject, so a test decides what loads by writing files
// into its data root. Loads at once read the file in the creating call; asynchronous loads read it
// in the job's work step (the loader's I/O thread) and finish on the main thread. Each class counts
// its live instances, so tests can see when the managers and their destroy jobs delete them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "files/Resource.h"
#include "files/SPtrReference.h"
#include "files/SoundManager.h"
#include "files/TextureRenderer.h"
#include "foundation/AtomicOperations.h"
#include "foundation/SimpleList.h"
#include "foundation/baseString.h"

struct rmAsyncJob;

namespace tvk::test {

// Reads a whole file through FileObject; false when it does not open or reads short.
bool ReadResourceBytes(const char* name, std::vector<uint8_t>& bytes);

// Applies the release rule of T after dropping one reference, as SPtrReference does.
template <class T>
void ReleaseReference(T* resource)
{
    resource->OnReferenceReleased(AtomicOperations::DecrementAtomic(resource->GetReferenceCountPtr()));
}

class TestMaterialProperties;

class TestMaterial;

// A shader object that a material owns; it holds a reference back to its material, which the
// material's base count covers.
class TestShader {
public:
    static inline std::atomic<int> s_live{0};
    explicit TestShader(TestMaterial* material);
    ~TestShader();

private:
    TestMaterial* m_material;
};

// The material: handed back when its count falls to its base count (1 + its shader objects).
class TestMaterial : public Resource {
public:
    static inline std::atomic<int> s_live{0};
    static inline std::atomic<int> s_creates{0};

    TestMaterial(bool async_load, Resource::Category category);
    explicit TestMaterial(const SPtrReference<TestMaterial>& source);
    ~TestMaterial() override;

    static SPtrReference<TestMaterial> Create(const char* name, bool temporary, Resource::Category category,
                                              uint32_t groupId, bool* existed);
    static SPtrReference<TestMaterial> CreateAsync(const char* name, bool temporary, Resource::Category category,
                                                   uint32_t groupId, bool* existed);
    static void DoLoadMaterialAsync(rmAsyncJob* job);
    static void DoFinalizeMaterialAsyncLoad(rmAsyncJob* job);

    const char* GetFileName() const { return m_name.c_str(); }
    uint32_t GetFileNameCRC() const { return m_crc; }
    void SetFileName(const char* name);
    uint32_t getLoadGroupId() const { return m_group; }
    void SetLoadGroupId(uint32_t group) { m_group = group; }

    volatile int32_t* GetReferenceCountPtr() { return &m_refs; }
    int32_t GetReferenceCount() const { return m_refs; }
    int32_t GetBaseCount() const { return m_base; }
    void OnReferenceReleased(int32_t count);

    TestShader* GetShader() const { return m_shader; }
    void SetShader(TestShader* shader) { m_shader = shader; }
    TestShader* GetShaderWii() const { return m_shader_wii; }
    void SetShaderWii(TestShader* shader) { m_shader_wii = shader; }
    // Gives the material both shader objects (each counted in the base count).
    void CreateShaders();

    void SetMaterialProperties(const SPtrReference<TestMaterialProperties>& set);
    TestMaterialProperties* GetMaterialProperties() const { return m_properties.get(); }
    void ReleaseMaterialProperties();

    uint32_t loadedBytes() const { return m_loaded_bytes; }

private:
    std::string m_name;
    uint32_t m_crc = 0;
    uint32_t m_group = 0;
    volatile int32_t m_refs = 0;
    int32_t m_base = 1;
    TestShader* m_shader = nullptr;
    TestShader* m_shader_wii = nullptr;
    SPtrReference<TestMaterialProperties> m_properties;
    uint32_t m_loaded_bytes = 0;
};

// The material property set: handed back when its count falls to 1 while marked destroy-on-release.
class TestMaterialProperties : public Resource {
public:
    static inline std::atomic<int> s_live{0};
    static inline SPtrReference<TestMaterialProperties> s_default;
    static inline SimpleListDynamic<void*, 4, 0> s_ro_list;

    TestMaterialProperties(const char* name, uint32_t groupId);
    ~TestMaterialProperties() override;

    uint32_t GetCRC() const { return m_crc; }
    const char* GetName() const { return m_name.c_str(); }
    uint32_t getLoadGroup() const { return m_group; }
    bool load();
    static void doAsyncLoad(rmAsyncJob* job);
    static void doFinalizeLoad(rmAsyncJob* job);

    volatile int32_t* GetReferenceCountPtr() { return &m_refs; }
    int32_t GetReferenceCount() const { return m_refs; }
    void OnReferenceReleased(int32_t count);

    // One effect row deferring to another set.
    void SetRedirect(const SPtrReference<TestMaterialProperties>& set) { m_redirect = set; }
    TestMaterialProperties* GetRedirect() const { return m_redirect.get(); }
    void ReleaseRedirects() { m_redirect.reset(); }

private:
    std::string m_name;
    uint32_t m_crc = 0;
    uint32_t m_group = 0;
    volatile int32_t m_refs = 0;
    SPtrReference<TestMaterialProperties> m_redirect;
};

class TestMeshFile;

// Owns its mesh file: deleting the set deletes the mesh.
class TestGeometrySet {
public:
    static inline std::atomic<int> s_live{0};
    explicit TestGeometrySet(TestMeshFile* mesh) : m_mesh(mesh) { ++s_live; }
    ~TestGeometrySet();

private:
    TestMeshFile* m_mesh;
};

// The mesh file: gets its geometry set when it has loaded.
class TestMeshFile : public Resource {
public:
    static inline std::atomic<int> s_live{0};
    static inline std::atomic<int> s_unloads{0};

    TestMeshFile(uint32_t level, bool, bool);
    ~TestMeshFile() override;

    void SetBaseFileName(const char* name) { m_base_name = name; }
    void SetFileName(const char* name);
    const char* GetFileName() const { return m_name.c_str(); }
    const char* GetBaseFileName() const { return m_base_name.c_str(); }
    uint32_t GetFileNameCRC() const { return m_crc; }
    uint32_t GetLevel() const { return m_level; }
    uint16_t GetUseCount() const { return m_use_count; }
    void SetUseCount(uint16_t count) { m_use_count = count; }
    TestGeometrySet* GetGeometrySet() const { return m_geometry; }
    void ForgetGeometrySet() { m_geometry = nullptr; }

    bool loadImpl();
    void postLoadImpl();
    static void doLoadMeshFileAsync(rmAsyncJob* job);
    static void doFinalizeLoadMeshFileAsync(rmAsyncJob* job);
    static void doPrepareUnload(rmAsyncJob* job);
    static void doUnload(rmAsyncJob* job);
    static void doPostUnload(rmAsyncJob* job);
    static void doPrepareDestroyMeshFileAsync(rmAsyncJob* job);
    static void doDestroyMeshFileAsync(rmAsyncJob* job);

private:
    std::string m_base_name;
    std::string m_name;
    uint32_t m_crc = 0;
    uint32_t m_level;
    uint16_t m_use_count = 0;
    TestGeometrySet* m_geometry = nullptr;
};

// The animation clip: handed back when its count falls to 1 while marked destroy-on-release.
class TestClip : public Resource {
public:
    static inline std::atomic<int> s_live{0};
    static inline std::atomic<int> s_reads{0};

    TestClip(const char* name, uint32_t level, bool delta);
    ~TestClip() override;

    static SPtrReference<TestClip> Create(const char* name, uint32_t level, bool delta, uint32_t groupId);
    static SPtrReference<TestClip> CreateAsync(const char* name, uint32_t level, bool delta, uint32_t groupId);
    static void DoLoadAnimationAsync(rmAsyncJob* job);
    static void DoFinalizeAnimationAsyncLoad(rmAsyncJob* job);

    const char* GetFileName() const { return m_name.c_str(); }
    uint32_t GetFileNameCRC() const { return m_crc; }
    uint32_t GetLevel() const { return m_level; }

    volatile int32_t* GetReferenceCountPtr() { return &m_refs; }
    int32_t GetReferenceCount() const { return m_refs; }
    void OnReferenceReleased(int32_t count);

private:
    std::string m_name;
    uint32_t m_crc;
    uint32_t m_level;
    volatile int32_t m_refs = 0;
};

// The sound data, made and released by `TestWaveDevice`.
class TestWave : public Resource {
public:
    static inline std::atomic<int> s_live{0};

    TestWave();
    ~TestWave() override;

    void setFileName(const char* name) { m_name = name; }
    const char* getFileName() const { return m_name.c_str(); }
    bool getPermanent() const { return m_permanent; }
    void setPermanent(bool on) { m_permanent = on; }
    int LoadFromFile(const char* name);
    static void DoLoadWaveDataAsync(rmAsyncJob* job);
    static void DoFinalizeLoadWaveDataAsync(rmAsyncJob* job);

private:
    std::string m_name;
    bool m_permanent = true;
};

class TestWaveDevice : public WaveDevice<TestWave> {
public:
    TestWave* CreateWave() override;
    void ReleaseWave(TestWave* source) override;

    int created = 0;
    int released = 0;
};

// The renderer's texture side: reads texture files whole and "creates" a device texture by
// remembering the bytes' size in the record.
class TestTextureRenderer : public TextureRenderer {
public:
    void ModifyTexturePlatformExtension(baseString& name) override;
    void DoLoadTextureFromFile(rmAsyncJob* job) override;
    void DoFinalizeLoadTextureFromFile(rmAsyncJob* job) override;
    void FinalizeLoadTextureFromMemory(TEXTURE_STRUCT* record, const void* data, uint32_t size,
                                       uint32_t level) override;
    void DestroyTexture(TEXTURE_STRUCT* record, bool immediate) override;

    std::atomic<int> file_loads{0};
    int finalized = 0;
    int destroyed = 0;
};

}  // namespace tvk::test
