// Loading and unloading mesh files: the whole load (`loadImpl`), its level-of-detail siblings and
// morph targets, the resource loader's job steps and the physics side file of stream creation.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "anim/MeshFile.h"
#include "anim/MeshFormat.h"
#include "anim/MorphTargets.h"
#include "files/DataStreamer.h"
#include "files/FileObject.h"
#include "files/MeshFileManager.h"
#include "files/ResourceJobs.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "files/StreamManager.h"
#include "files/rmAsyncJob.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "foundation/StringUtils.h"
#include "physics/PhyWorld.h"

namespace {

using tvk::mesh_format::kEverywhere;
using tvk::mesh_format::kExtensionLength;
using tvk::mesh_format::kSideFilePiece;
using tvk::mesh_format::kPlatformWords;

// Results the job steps leave in the job's status; the finalising step treats every value but
// `kJobDone` as a failure.
constexpr uint32_t kJobDone = 0;
constexpr uint32_t kJobFailed = 2;
constexpr uint32_t kPs2 = 2, kWii = 4;

const char* ThreadName() { return tvk::LoaderThreadName(); }

// The stream and package a load group searches (everywhere for an unknown group).
void GroupScope(uint32_t loadGroup, uint32_t& p1, uint32_t& p2)
{
    // Set before the lookup, so they also stand when there is no resource loader.
    p1 = p2 = kEverywhere;
    if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->getLoadGroupParams(loadGroup, p1, p2);
}

// "<name minus its last four characters><suffix>"; false when the name is too short or the result
// does not fit a name buffer.
bool WithoutExtension(const char* name, const char* suffix, tvk::ResourceName& out)
{
    const size_t length = name ? std::strlen(name) : 0;
    // A null name counts as length 0 and is refused here. The second test keeps the stem inside
    // its buffer. For "body.msh" and "_lod1.msh", 8 - 4 = 4 characters are kept, giving
    // "body_lod1.msh". The four dropped characters are not compared with anything.
    if (length < kExtensionLength || length - kExtensionLength > tvk::ResourceName::kMaxLength) return false;
    char stem[tvk::ResourceName::kBufferSize];
    std::memcpy(stem, name, length - kExtensionLength);
    stem[length - kExtensionLength] = '\0';
    return out.assign(stem) && out.append(suffix);
}

// Stream creation records the physics side file "<folder><name>_<platform>.hkp" of a mesh.
// False when there is none (nothing recorded).
bool CaptureSideFile(const char* fileName)
{
    const size_t length = std::strlen(fileName);
    // The platform is checked here because it indexes the table of platform words below.
    if (length >= tvk::ResourceName::kBufferSize || g_saving_platform >= std::size(kPlatformWords)) return false;
    char folder[tvk::ResourceName::kBufferSize], name[tvk::ResourceName::kBufferSize];
    char extension[tvk::ResourceName::kBufferSize];
    SplitPath(fileName, folder, name, extension);
    // Larger than a name buffer so that an overlong path shows its length and is refused by the
    // check after it, rather than being cut to a different name that might exist.
    char side[2 * tvk::ResourceName::kBufferSize + 16];
    std::snprintf(side, sizeof side, "%s%s_%s.hkp", folder, name, kPlatformWords[g_saving_platform]);
    if (std::strlen(side) >= tvk::ResourceName::kBufferSize || !FileObject::FileExists(side, kEverywhere, kEverywhere))
        return false;
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(side);
    FileObject file(side, FOM_READ);
    uint8_t piece[kSideFilePiece];
    // The bytes are thrown away: reading to the end is what lets the stream being created record
    // the whole file.
    while (file.IsValid() && file.Read(piece, kSideFilePiece) > 0) {
    }
    return true;
}

}  // namespace

bool MeshFile::loadImpl()
{
    // A mesh the manager made opens the name it is registered under, as its jobs do.
    if (*GetFileName()) SetBaseFileName(GetFileName());
    return loadImpl(this, 0);
}

// The model itself must load; a missing or unreadable detail level, morph target or side file does
// not fail the call. `owner` is the live mesh file, which differs from this one when a job loads
// into a temporary.
bool MeshFile::loadImpl(MeshFile* owner, uint32_t loadGroup)
{
    // Stream creation for these two platforms leaves here, so none of the steps below run for
    // them.
    if (g_is_creating_stream && (g_saving_platform == kPs2 || g_saving_platform == kWii))
        return StreamMeshFile(loadGroup, g_saving_platform == kWii);
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(GetBaseFileName());
    if (!m_geometry->LoadMesh(GetBaseFileName(), loadGroup, owner)) {
        LOG("Load Mesh failed: %s", GetBaseFileName());
        return false;
    }
    // Must come before the loop: level 1 starts as a copy of level 0.
    m_geometry->SetLOD(0, m_geometry);
    uint32_t p1, p2;
    GroupScope(loadGroup, p1, p2);
    LoadMorphTargets(p1, p2);

    for (int32_t d = 1; d <= kMaxLevel; ++d) {
        // The slot is filled with the finer level first, so each `continue` below leaves a valid
        // set in it. With only "_lod2" on disk, levels 0 and 1 are the full model and levels 2 and
        // 3 are both the second sibling.
        m_geometry->SetLOD(d, m_geometry->GetLOD(d - 1));
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_lod%d.msh", int(d));
        tvk::ResourceName name;
        GroupScope(loadGroup, p1, p2);
        if (!WithoutExtension(GetBaseFileName(), suffix, name) || !FileObject::FileExists(name.c_str(), p1, p2)) continue;
        auto* level = new MeshFile(m_level, true, false);
        GeometrySet* set = level->GetGeometrySet();
        if (!set->LoadMesh(name.c_str(), 0, owner)) {
            // Deleting the set also deletes `level`, which it owns; deleting both would free the
            // mesh file twice.
            delete set;
            continue;
        }
        m_geometry->SetLOD(d, set);
        set->SetLODIndex(d);
        // The sibling carries the full model's base name, not the "_lod" name it was read from.
        level->SetBaseFileName(GetBaseFileName());
        level->LoadMorphTargets(kEverywhere, kEverywhere);
    }

    if (g_is_creating_stream) {
        // While a stream is being created, a model without a side file is finished here: neither
        // the physics load nor the bounding volume update follows.
        if (!CaptureSideFile(GetFileName())) return true;
        // The side file has just been recorded whole, so recording pauses while physics loads and
        // resumes after it.
        g_stream_recording.store(false);
    }
    if (PhyWorld* world = PhyWorld::GetExisting()) world->LoadPhySystem(this, GetFileName());
    if (g_is_creating_stream) g_stream_recording.store(true);
    m_geometry->UpdateBoundingVolume();
    return true;
}

// Mesh "head" of "body.msh" looks for "body_head.qmt". A path that does not fit skips that mesh
// only, and a mesh without a set is left as it was.
void MeshFile::LoadMorphTargets(uint32_t p1, uint32_t p2)
{
    for (int32_t i = 0; i < m_mesh_count; ++i) {
        tvk::ResourceName stem, path;
        if (!WithoutExtension(GetFileName(), "_", stem) || !path.assign(stem.c_str()) || !path.append(GetObjectName(i)) ||
            !path.append(".qmt"))
            continue;
        if (MorphTargets* targets = MorphTargets::getOrLoadMorphTarget(path.c_str(), p1, p2, m_geometry->GetRenderBlock(i)))
            m_geometry->SetMorphTargets(i, targets);
    }
}

void MeshFile::LoadMorphTargetsVB()
{
    for (int32_t i = 0; i < m_mesh_count; ++i)
        if (MorphTargets* targets = m_geometry->GetMorphTargets(i)) targets->LoadMorphTargetsVB();
}

// The finishing half of a load, after `loadImpl`. Render block buffers come before morph target
// buffers, the order `doFinalizeLoadMeshFileAsync` keeps too.
void MeshFile::postLoadImpl()
{
    m_geometry->LoadRenderBlockBuffers();
    LoadMorphTargetsVB();
}

void MeshFile::prepareUnloadImpl() { m_geometry->UnloadRenderBlockBuffers(); }

// Empties the file but keeps the object, its set and its names; a later load job opens the same
// file name again.
void MeshFile::unloadImpl()
{
    setSize(0);
    FreeTables();
    m_geometry->unloadImpl();
}

void MeshFile::postUnloadImpl()
{
    if (m_phy_data)
        if (PhyWorld* world = PhyWorld::GetExisting()) world->UnloadPhySystem(this);
    // Cleared even when no world exists, so the destructor does not try to unload the description
    // again.
    m_phy_data = nullptr;
}

// ---- The resource loader's job steps -------------------------------------------------------------

void MeshFile::doLoadMeshFileAsync(rmAsyncJob* job)
{
    // Failure is the starting state; only a complete load below overwrites it and passes a
    // temporary on.
    job->status = kJobFailed;
    job->param1 = 0;
    auto* target = static_cast<MeshFile*>(job->getOwner());
    // The load fills a separate mesh file, so the live one keeps its tables and blocks unchanged
    // until the finalising step.
    auto* temporary = new MeshFile(target->m_level, false, false);
    // Marked as a loader's temporary: the whole-list buffer operations leave it alone.
    temporary->SetCloneFlag(true);
    temporary->SetBaseFileName(target->GetFileName());
    target->ResourceBegin();
    if (temporary->loadImpl(target, job->groupId)) {
        job->status = kJobDone;
        // The pointer travels to the finalising step as an integer; from here that step is
        // responsible for releasing the temporary.
        job->param1 = reinterpret_cast<uintptr_t>(temporary);
        LOG("mesh: \"%s\" built on %s", target->GetFileName(), ThreadName());
    } else {
        // On failure the temporary is freed here through its set, and `param1` stays 0.
        delete temporary->GetGeometrySet();
    }
    target->ResourceEnd();
}

// Second half of the load job: the live file takes the temporary's data, makes its buffers and
// then tells its listeners.
void MeshFile::doFinalizeLoadMeshFileAsync(rmAsyncJob* job)
{
    auto* target = static_cast<MeshFile*>(job->getOwner());
    auto* temporary = reinterpret_cast<MeshFile*>(job->param1);
    job->param1 = 0;
    if (job->status != kJobDone || !temporary) {
        // Its listeners hear of the failure before it goes, so that none keeps it.
        target->onFailedLoading();
        if (MeshFileManager* meshes = MeshFileManager::getInstance()) meshes->destroy(target);
        // The target has been handed to the manager for destruction and must not be touched after
        // this.
        return;
    }
    // Comes first because the buffers below are made from the target's own blocks, which it has
    // only after the move.
    target->moveMeshFileData(temporary);
    target->m_geometry->LoadRenderBlockBuffers();
    target->LoadMorphTargetsVB();
    char account[160];
    target->Describe(account, sizeof account);
    LOG("mesh: \"%s\" finalised on %s: %s", target->GetFileName(), ThreadName(), account);
    // Sent after the data and buffers are in place, so a listener that reads the mesh at once, as
    // a container recomputing its tables does, finds it complete.
    target->onFinishedLoading();
    // The temporary is an empty shell by now; it is let go through its set, not deleted directly.
    temporary->GetGeometrySet()->Release();
}

// First unload step, and the first step of a destroy job as well: buffers go while the blocks they
// belong to still exist.
void MeshFile::doPrepareUnload(rmAsyncJob* job)
{
    static_cast<MeshFile*>(job->getOwner())->m_geometry->UnloadRenderBlockBuffers();
}

void MeshFile::doUnload(rmAsyncJob* job)
{
    auto* mesh = static_cast<MeshFile*>(job->getOwner());
    mesh->unloadImpl();
    // Listeners are told once the tables are empty, so what they recompute no longer counts this
    // file's objects.
    mesh->onFinishedUnloading();
}

// Last unload step: physics is let go after the tables and blocks, and only here is the job marked
// done.
void MeshFile::doPostUnload(rmAsyncJob* job)
{
    static_cast<MeshFile*>(job->getOwner())->postUnloadImpl();
    job->status = kJobDone;
}

void MeshFile::doDestroyMeshFileAsync(rmAsyncJob* job)
{
    job->status = kJobDone;
    auto* mesh = static_cast<MeshFile*>(job->getOwner());
    // Takes the mesh file with it, whose destructor unloads any physics description still held.
    // The job's resource pointer is cleared next because it would otherwise dangle.
    delete mesh->GetGeometrySet();
    job->resource = nullptr;
}
