/*
 * Gives each resource kind a small load path in which the file is read in full and, except for
 * textures, only its success or size is kept. A job's work step reads through ReadIntoJob and
 * leaves the outcome in the job's status, and its finalize step passes that outcome to the owner
 * through FinishOwner. Materials, property sets and clips then drop one reference, so whoever
 * queues such a job must have taken one for it. Meshes and waves carry no reference count and skip
 * that step. Textures keep a separate path, with the record in the job and a heap buffer passed
 * between the two steps.
 */
#include "support/TestResourceKinds.h"

#include "files/FileObject.h"
#include "files/TextureManager.h"
#include "files/rmAsyncJob.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace tvk::test {

namespace {

// Status words of the test jobs.
constexpr uint32_t kDone = 0;
constexpr uint32_t kWorking = 2;

// Status is set to kWorking first and becomes kDone only after a full read, so a failed read needs
// no code of its own. A 300-byte file ends with param2 300 and status 0, while a missing one ends
// with status 2.
void ReadIntoJob(rmAsyncJob* job, const char* name)
{
    job->status = kWorking;
    std::vector<uint8_t> bytes;
    if (!ReadResourceBytes(name, bytes)) return;
    job->param2 = bytes.size();
    job->status = kDone;
}

// Any status other than kDone counts as a failure, including the kWorking that an unsuccessful
// read leaves behind.
void FinishOwner(rmAsyncJob* job)
{
    ResourceOwner* owner = job->getOwner();
    if (job->status == kDone) owner->onFinishedLoading();
    else owner->onError();
}

// Folds only A to Z, so the result does not depend on the locale and other bytes pass through
// unchanged.
std::string Lower(const char* name)
{
    std::string lower = GetSafeString(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

}  // namespace

bool ReadResourceBytes(const char* name, std::vector<uint8_t>& bytes)
{
    FileObject file(name, FOM_READ);
    if (!file.IsValid()) return false;
    bytes.resize(file.GetFileSize());
    // An empty file is a successful read. Returning here avoids passing the data pointer of an
    // empty vector, which may be null.
    if (bytes.empty()) return true;
    // After a short read the vector still has the full file size, so callers must not use it when
    // the result is false.
    return file.Read(bytes.data(), uint32_t(bytes.size())) == int(bytes.size());
}

// --- TestMaterial ---------------------------------------------------------------------------

TestShader::TestShader(TestMaterial* material) : m_material(material)
{
    ++s_live;
    AtomicOperations::IncrementAtomic(m_material->GetReferenceCountPtr());
}

TestShader::~TestShader()
{
    --s_live;
    // Lowers the count directly, not through OnReferenceReleased, so deleting a shader cannot hand
    // its material back.
    AtomicOperations::DecrementAtomic(m_material->GetReferenceCountPtr());
}

TestMaterial::TestMaterial(bool async_load, Resource::Category category) : Resource(async_load, category) { ++s_live; }

// The copy starts with no references and a base count of 1, and gets shaders of its own instead of
// sharing the source's. With both shaders it ends at count 2 and base 3. The property set is
// shared by reference.
TestMaterial::TestMaterial(const SPtrReference<TestMaterial>& source) : Resource(*source)
{
    ++s_live;
    SetFileName(source->GetFileName());
    if (source->m_shader) {
        m_shader = new TestShader(this);
        ++m_base;
    }
    if (source->m_shader_wii) {
        m_shader_wii = new TestShader(this);
        ++m_base;
    }
    m_properties = source->m_properties;
}

TestMaterial::~TestMaterial()
{
    // The shaders must go in the destructor body, while the reference count they decrement still
    // exists.
    delete m_shader;
    delete m_shader_wii;
    --s_live;
}

void TestMaterial::SetFileName(const char* name)
{
    m_name = GetSafeString(name);
    m_crc = CalcStringCRC32(m_name.c_str());
}

// Reads the file before returning, so the caller gets either a finished material or an empty
// reference with existed set to false.
SPtrReference<TestMaterial> TestMaterial::Create(const char* name, bool temporary, Resource::Category category,
                                                 uint32_t groupId, bool* existed)
{
    ++s_creates;
    if (existed) *existed = true;
    auto* material = new TestMaterial(temporary, category);
    material->SetFileName(name);
    material->m_group = groupId;
    std::vector<uint8_t> bytes;
    if (!ReadResourceBytes(name, bytes)) {
        // No SPtrReference holds the material yet, so it is deleted directly and the release rule
        // is not involved.
        delete material;
        if (existed) *existed = false;
        return {};
    }
    material->m_loaded_bytes = uint32_t(bytes.size());
    material->onFinishedLoading();
    return SPtrReference<TestMaterial>(material);
}

// Does not touch the file, so existed is true even for a missing one. That failure shows up later,
// as onError from the finalize step.
SPtrReference<TestMaterial> TestMaterial::CreateAsync(const char* name, bool temporary, Resource::Category category,
                                                      uint32_t groupId, bool* existed)
{
    ++s_creates;
    auto* material = new TestMaterial(temporary, category);
    material->SetFileName(name);
    material->m_group = groupId;
    if (existed) *existed = true;
    return SPtrReference<TestMaterial>(material);
}

void TestMaterial::DoLoadMaterialAsync(rmAsyncJob* job)
{
    ReadIntoJob(job, static_cast<TestMaterial*>(job->getOwner())->GetFileName());
}

void TestMaterial::DoFinalizeMaterialAsyncLoad(rmAsyncJob* job)
{
    auto* material = static_cast<TestMaterial*>(job->getOwner());
    // The size is stored before the owner is told, so code reacting to the finished load can
    // already read it.
    if (job->status == kDone) material->m_loaded_bytes = uint32_t(job->param2);
    FinishOwner(job);
    // Must come last, because dropping this reference can hand the material back and end its life.
    ReleaseReference(material);
}

// Compares for equality with the base count, because the shaders' own references never go away by
// themselves. With both shaders the base is 3, so the drop from 4 to 3 hands the material back.
void TestMaterial::OnReferenceReleased(int32_t count)
{
    if (getDestroyOnRelease() && count == m_base) handBack();
}

// Each constructor adds one to the reference count, and raising the base by 2 keeps the distance
// between them. A material at count 2 and base 1 moves to 4 and 3. Call it on a material without
// shaders, since both pointers are overwritten.
void TestMaterial::CreateShaders()
{
    m_shader = new TestShader(this);
    m_shader_wii = new TestShader(this);
    m_base += 2;
}

void TestMaterial::SetMaterialProperties(const SPtrReference<TestMaterialProperties>& set) { m_properties = set; }

void TestMaterial::ReleaseMaterialProperties() { m_properties.reset(); }

// --- TestMaterialProperties -----------------------------------------------------------------

TestMaterialProperties::TestMaterialProperties(const char* name, uint32_t groupId)
    : Resource(false, 0), m_name(Lower(name)), m_crc(CalcStringCRC32(m_name.c_str())), m_group(groupId)
{
    ++s_live;
}

TestMaterialProperties::~TestMaterialProperties() { --s_live; }

// Uses the name as lowered by the constructor, so a set made as Stone reads propsets/stone.def. It
// only reports whether the read worked and leaves the resource's load state to the caller.
bool TestMaterialProperties::load()
{
    std::vector<uint8_t> bytes;
    return ReadResourceBytes(("propsets/" + m_name + ".def").c_str(), bytes);
}

void TestMaterialProperties::doAsyncLoad(rmAsyncJob* job)
{
    auto* set = static_cast<TestMaterialProperties*>(job->getOwner());
    // The temporary path string lives until the end of this statement, which covers the whole
    // read.
    ReadIntoJob(job, ("propsets/" + set->m_name + ".def").c_str());
}

void TestMaterialProperties::doFinalizeLoad(rmAsyncJob* job)
{
    auto* set = static_cast<TestMaterialProperties*>(job->getOwner());
    FinishOwner(job);
    ReleaseReference(set);
}

void TestMaterialProperties::OnReferenceReleased(int32_t count)
{
    if (getDestroyOnRelease() && count == 1) handBack();
}

// --- TestMeshFile ---------------------------------------------------------------------------

TestGeometrySet::~TestGeometrySet()
{
    --s_live;
    // The mesh forgets the set before it is deleted. Its own destructor does not delete a set, so
    // the pair is freed once, starting from this side.
    m_mesh->ForgetGeometrySet();
    delete m_mesh;
}

TestMeshFile::TestMeshFile(uint32_t level, bool, bool) : Resource(false, 0), m_level(level) { ++s_live; }

TestMeshFile::~TestMeshFile() { --s_live; }

void TestMeshFile::SetFileName(const char* name)
{
    m_name = GetSafeString(name);
    m_crc = CalcStringCRC32(m_name.c_str());
}

// The geometry set is made only after a full read, so a failed load leaves the mesh without a new
// one.
bool TestMeshFile::loadImpl()
{
    std::vector<uint8_t> bytes;
    if (!ReadResourceBytes(m_name.c_str(), bytes)) return false;
    m_geometry = new TestGeometrySet(this);
    return true;
}

void TestMeshFile::postLoadImpl() {}

void TestMeshFile::doLoadMeshFileAsync(rmAsyncJob* job)
{
    ReadIntoJob(job, static_cast<TestMeshFile*>(job->getOwner())->GetFileName());
}

void TestMeshFile::doFinalizeLoadMeshFileAsync(rmAsyncJob* job)
{
    auto* mesh = static_cast<TestMeshFile*>(job->getOwner());
    // An unload leaves the geometry set in place, so a mesh that is loaded again keeps the one it
    // has. Making it before FinishOwner lets the owner's callbacks find it.
    if (job->status == kDone && !mesh->m_geometry) mesh->m_geometry = new TestGeometrySet(mesh);
    FinishOwner(job);
}

void TestMeshFile::doPrepareUnload(rmAsyncJob*) {}

// Only counts the call. The change of state follows in doPostUnload.
void TestMeshFile::doUnload(rmAsyncJob*) { ++s_unloads; }

void TestMeshFile::doPostUnload(rmAsyncJob* job) { job->getOwner()->onFinishedUnloading(); }

void TestMeshFile::doPrepareDestroyMeshFileAsync(rmAsyncJob*) {}

void TestMeshFile::doDestroyMeshFileAsync(rmAsyncJob* job)
{
    job->status = kDone;
    auto* mesh = static_cast<TestMeshFile*>(job->getOwner());
    // A loaded mesh is deleted through its geometry set, and one that never got a set is deleted
    // directly. Doing both would free the mesh twice.
    if (TestGeometrySet* set = mesh->GetGeometrySet()) delete set;
    else delete mesh;
    job->resource = nullptr;
}

// --- TestClip -------------------------------------------------------------------------------

TestClip::TestClip(const char* name, uint32_t level, bool)
    : Resource(false, 0), m_name(GetSafeString(name)), m_crc(CalcStringCRC32(m_name.c_str())), m_level(level)
{
    ++s_live;
}

TestClip::~TestClip() { --s_live; }

SPtrReference<TestClip> TestClip::Create(const char* name, uint32_t level, bool delta, uint32_t)
{
    auto* clip = new TestClip(name, level, delta);
    // Counted before the read, so attempts on missing files are included.
    ++s_reads;
    std::vector<uint8_t> bytes;
    if (!ReadResourceBytes(name, bytes)) {
        delete clip;
        return {};
    }
    clip->onFinishedLoading();
    return SPtrReference<TestClip>(clip);
}

// Leaves s_reads alone, because the read is counted when DoLoadAnimationAsync runs.
SPtrReference<TestClip> TestClip::CreateAsync(const char* name, uint32_t level, bool delta, uint32_t)
{
    return SPtrReference<TestClip>(new TestClip(name, level, delta));
}

void TestClip::DoLoadAnimationAsync(rmAsyncJob* job)
{
    ++s_reads;
    ReadIntoJob(job, static_cast<TestClip*>(job->getOwner())->GetFileName());
}

void TestClip::DoFinalizeAnimationAsyncLoad(rmAsyncJob* job)
{
    auto* clip = static_cast<TestClip*>(job->getOwner());
    FinishOwner(job);
    ReleaseReference(clip);
}

void TestClip::OnReferenceReleased(int32_t count)
{
    if (getDestroyOnRelease() && count == 1) handBack();
}

// --- TestWave -------------------------------------------------------------------------------

TestWave::TestWave() : Resource(false, 0) { ++s_live; }

TestWave::~TestWave() { --s_live; }

// Returns 0 for success and 1 for failure, the reverse of the bool it is built from.
int TestWave::LoadFromFile(const char* name)
{
    std::vector<uint8_t> bytes;
    return ReadResourceBytes(name, bytes) ? 0 : 1;
}

void TestWave::DoLoadWaveDataAsync(rmAsyncJob* job)
{
    ReadIntoJob(job, static_cast<TestWave*>(job->getOwner())->getFileName());
}

void TestWave::DoFinalizeLoadWaveDataAsync(rmAsyncJob* job) { FinishOwner(job); }

TestWave* TestWaveDevice::CreateWave()
{
    ++created;
    return new TestWave;
}

void TestWaveDevice::ReleaseWave(TestWave* source)
{
    ++released;
    delete source;
}

// --- TestTextureRenderer --------------------------------------------------------------------

void TestTextureRenderer::ModifyTexturePlatformExtension(baseString& name)
{
    // Only a wii folder between backslashes selects wit, and other paths get dds. For example,
    // tex\wii\a.tga becomes tex\wii\a.wit, and tex\a becomes tex\a.dds.
    const char* extension = name.Find("\\wii\\") != baseString::npos ? "wit" : "dds";
    if (name.ReverseFind(".") != baseString::npos) ReplaceExtension(name, baseString(extension));
    else name += (baseString(".") + extension).c_str();
}

// On success the buffer belongs to the job through param1 until the finalize step deletes it. A
// failed read leaves param1 as it was, so it must come in as 0.
void TestTextureRenderer::DoLoadTextureFromFile(rmAsyncJob* job)
{
    ++file_loads;
    auto* record = static_cast<TEXTURE_STRUCT*>(job->resource);
    job->status = kWorking;
    std::vector<uint8_t> bytes;
    if (!ReadResourceBytes(record->name.c_str(), bytes)) return;
    // The extra byte means an empty file still gets a buffer of one byte.
    auto* buffer = new uint8_t[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), buffer);
    job->param1 = reinterpret_cast<uintptr_t>(buffer);
    job->param2 = bytes.size();
    job->status = kDone;
}

void TestTextureRenderer::DoFinalizeLoadTextureFromFile(rmAsyncJob* job)
{
    ++finalized;
    auto* record = static_cast<TEXTURE_STRUCT*>(job->resource);
    if (job->status == kDone) {
        // The record's own address serves as a non-null texture, so there is no device object to
        // free later.
        record->texture = record;
        record->fileSize = uint32_t(job->param2);
    }
    // Runs after failed loads too, where deleting a null pointer does nothing. Zeroing param1
    // afterwards keeps the freed buffer from being deleted again.
    delete[] reinterpret_cast<uint8_t*>(job->param1);
    job->param1 = 0;
    job->param2 = 0;
}

void TestTextureRenderer::FinalizeLoadTextureFromMemory(TEXTURE_STRUCT* record, const void*, uint32_t size, uint32_t)
{
    record->texture = record;
    record->fileSize = size;
}

void TestTextureRenderer::DestroyTexture(TEXTURE_STRUCT* record, bool)
{
    ++destroyed;
    record->texture = nullptr;
    TextureManager::clear(record);
}

}  // namespace tvk::test
