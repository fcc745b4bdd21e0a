/*
 * Reads morph target sets from chunk files, shares the PC ones by path and has the renderer make
 * and release their vertex buffers. Every flavour goes through Read, which takes the header, then
 * one chunk per target, and last appends the virtual copies a definition file asks for. Sets read
 * for the PC renderer then enter one global list under a lock, where later requests for the same
 * path find them until destroyAll empties it. Buffers are a separate step after loading:
 * LoadMorphTargetsVB posts them from the vertex data, and UnloadMorphTargetsVB, also run by the
 * destructor, gives them back. Changes to names or targets raise the MorphBindings count so that
 * bindings are searched for again.
 */
#include "anim/MorphTargets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "anim/MeshFormat.h"
#include "anim/MorphBindings.h"
#include "anim/RenderBlock.h"
#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/ResourceNames.h"
#include "files/StreamManager.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/SimpleList.h"
#include "foundation/StringUtils.h"
#include "foundation/math/Scalar.h"
#include "render/Renderer.h"

namespace {

using tvk::mesh_format::kExtensionLength;

constexpr int kDxValueBytes = 4;
constexpr int kConsoleValueBytes = 3;

// Guards TargetList. The mutex is not recursive and getOrLoadMorphTarget holds it while a file is
// read, so nothing called from Read may come back to a function that takes it.
std::mutex& TargetListLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

SimpleListDynamic<MorphTargets*, 4, 0>& TargetList()
{
    // Never destroyed: objects that outlive static destruction may still leave the list.
    static auto* list = new SimpleListDynamic<MorphTargets*, 4, 0>;
    return *list;
}

// The copy comes from new[], to match the delete[] that later frees target names and the set's
// path.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The caller picks the allocator to match how MORPH_TARGET's destructor frees the array: malloc
// for vertexData, new[] for the console arrays. The bytes are copied raw, so T must be trivially
// copyable. An absent or empty source gives null.
template <class T>
T* CopyArray(const T* from, int32_t count, bool withMalloc)
{
    if (!from || count <= 0) return nullptr;
    const size_t bytes = size_t(count) * sizeof(T);
    T* copy = withMalloc ? static_cast<T*>(std::malloc(bytes)) : new T[size_t(count)];
    if (copy) std::memcpy(copy, from, bytes);
    return copy;
}

// The normalised form of a path (false when it does not fit a path buffer).
bool NormalisedPath(const char* path, tvk::ResourceName& out)
{
    if (!out.assign(path)) return false;
    out.normalize();
    return true;
}

// The next array as a terminated name within a path buffer.
bool ReadName(UChunkFile& file, std::unique_ptr<char[]>& out)
{
    const int length = file.GetCurrentArrayLength();
    // The length includes the terminator, so an empty name has length 1 and the longest name has
    // 259 characters.
    if (length < 1 || length > int(MorphTargets::kPathBufferSize)) return false;
    auto name = std::make_unique<char[]>(size_t(length));
    if (!file.GetNextArray(name.get(), length) || name[size_t(length) - 1] != '\0') return false;
    out = std::move(name);
    return true;
}

// The value is stored little-endian as an array of its own; on failure `value` keeps what it held.
bool ReadU32(UChunkFile& file, uint32_t& value)
{
    uint8_t bytes[4];
    if (!file.GetNextArray(bytes, 4)) return false;
    value = tvk::LoadLE32(bytes);
    return true;
}

// The caller must hold the list's lock and pass a normalised path. The CRC sorts out most sets
// cheaply, and the text comparison settles two paths that share a CRC.
MorphTargets* FindListed(const tvk::ResourceName& path)
{
    const uint32_t crc = path.crc();
    for (MorphTargets* set : TargetList())
        if (set->GetPathCRC() == crc && tvk::EqualsNoCase(set->GetPath(), path.c_str())) return set;
    return nullptr;
}

}  // namespace

// ---- Targets -------------------------------------------------------------------------------------

MORPH_TARGET::~MORPH_TARGET()
{
    // Each array is freed by the counterpart of its allocator. The renderer is not asked to
    // release the vertex buffer here, so the owning set has to unload its buffers first.
    delete[] name;
    std::free(vertexData);
    delete[] ps2Positions;
    delete[] ps2Normals;
    delete[] wiiPositions;
    delete[] wiiNormals;
}

// Meant for a blank target: the array pointers are overwritten without being freed. The name and
// the buffer state are left alone, as the caller decides who owns them.
void MORPH_TARGET::CopyFrom(const MORPH_TARGET& other)
{
    nameCRC = other.nameCRC;
    scale = other.scale;
    vertexCount = other.vertexCount;
    // Counted in bytes here, as the element is one byte: 100 vertices copy 800 bytes.
    vertexData = CopyArray(other.vertexData, vertexCount * 8, true);
    ps2Positions = CopyArray(other.ps2Positions, vertexCount, false);
    ps2Normals = CopyArray(other.ps2Normals, vertexCount, false);
    wiiPositions = CopyArray(other.wiiPositions, vertexCount, false);
    wiiNormals = CopyArray(other.wiiNormals, vertexCount, false);
}

// ---- Sets ----------------------------------------------------------------------------------------

MorphTargets::~MorphTargets()
{
    // Must run in the destructor's body, while the targets still exist; the member array is
    // destroyed after it. The set does not leave the list here, so a listed set is to be deleted
    // through destroyAll, which empties the list first.
    UnloadMorphTargetsVB();
    MorphBindings::CountChange();
}

// Replaces the whole array, so pointers got from GetTarget before the call no longer hold. Targets
// below both the old and the new count survive; added ones are blank.
void MorphTargets::Resize(int32_t count)
{
    auto grown = std::make_unique<MORPH_TARGET[]>(size_t(count > 0 ? count : 1));
    for (int32_t i = 0; i < m_count && i < count; ++i) {
        MORPH_TARGET& to = grown[i];
        MORPH_TARGET& from = m_targets[i];
        to.CopyFrom(from);
        // The name changes hands instead of being copied, and the old pointer is cleared so that
        // the old array's destructor does not free it.
        to.name = from.name;
        from.name = nullptr;
        to.vertexBuffer = from.vertexBuffer;
        to.bufferRequested = from.bufferRequested;
    }
    m_targets = std::move(grown);
    m_count = count;
    MorphBindings::CountChange();
}

// Fills the set in place and returns false at the first thing that does not fit, leaving what was
// read so far in the set. A caller that gets false should drop the set.
bool MorphTargets::Read(const char* path, Flavour flavour, const RENDER_BLOCK* block)
{
    if (!path || std::strlen(path) >= kPathBufferSize) return false;
    // Names and targets change as they are read, whether or not the read completes.
    struct CountOnExit {
        ~CountOnExit() { MorphBindings::CountChange(); }
    } counted;
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path);
    UChunkFile file(path, CFM_READ);
    if (!file.IsValid() || !file.OpenChunk(kHeaderChunk, UChunkFile::kAnyId, COT_NAME)) return false;
    uint32_t declared = 0;
    if (!ReadU32(file, declared) || !ReadName(file, m_base_name)) return false;
    m_base_name_crc = CalcStringCRC32(m_base_name.get());
    file.CloseChunk();

    const char* chunk = flavour == Flavour::DX ? kTargetChunkDX : flavour == Flavour::PS2 ? kTargetChunkPS2 : kTargetChunkWii;
    // As many targets as the header says and the file holds chunks for.
    const int present = file.GetChunkTypeCount(chunk, UChunkFile::kAnyId);
    // A count that is negative as a signed number is taken as 0. With 4 declared and 3 chunks
    // present, 3 targets are made.
    const int32_t count = int32_t(std::min<int64_t>(int32_t(declared) < 0 ? 0 : declared, present));
    Resize(count);
    const int valueBytes = flavour == Flavour::DX ? kDxValueBytes : kConsoleValueBytes;
    std::vector<uint8_t> positions, normals;
    for (int32_t i = 0; i < count; ++i) {
        const bool opened = i == 0 ? file.OpenChunk(chunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        MORPH_TARGET& target = m_targets[i];
        std::unique_ptr<char[]> name;
        uint32_t crc = 0, scaleBits = 0;
        if (!opened || !ReadName(file, name) || !ReadU32(file, crc) || !ReadU32(file, scaleBits)) return false;
        // Handed over once the name, CRC and scale have been read; until then the smart pointer
        // frees the name on a failed read.
        target.name = name.release();
        // Taken from the file without being recomputed. Look-ups by name compare it with
        // CalcStringCRC32 of the name, which is what the generator writes.
        target.nameCRC = crc;
        std::memcpy(&target.scale, &scaleBits, sizeof target.scale);
        if (!mtIsValid(target.scale)) return false;
        const int length = file.GetCurrentArrayLength();
        // A length that is no whole number of vertices is refused: 400 bytes are 100 DX vertices,
        // 401 are an error.
        if (length < 0 || length % valueBytes != 0) return false;
        const int32_t vertices = length / valueBytes;
        // Every target moves every vertex of its mesh.
        if (block && vertices != block->vertexCount) return false;
        positions.resize(size_t(length));
        normals.resize(size_t(length));
        // The normals must be exactly as long as the positions, because the loops below index both
        // by the same vertex.
        if (!file.GetNextArray(positions.data(), length) || file.GetCurrentArrayLength() != length ||
            !file.GetNextArray(normals.data(), length))
            return false;
        target.vertexCount = vertices;
        if (flavour == Flavour::DX) {
            // Interleaves the two arrays: vertex 2 has its position at byte 16 and its normal at
            // byte 20. At least one vertex is allocated, because LoadMorphTargetsVB takes a null
            // pointer to mean a target without data.
            target.vertexData = static_cast<uint8_t*>(std::malloc(size_t(vertices > 0 ? vertices : 1) * 8));
            for (int32_t v = 0; v < vertices; ++v) {
                std::memcpy(target.vertexData + size_t(v) * 8, &positions[size_t(v) * 4], 4);
                std::memcpy(target.vertexData + size_t(v) * 8 + 4, &normals[size_t(v) * 4], 4);
            }
            continue;
        }
        auto* p = new PACKED_8BIT_VECTOR[size_t(vertices > 0 ? vertices : 1)];
        auto* n = new PACKED_8BIT_VECTOR[size_t(vertices > 0 ? vertices : 1)];
        for (int32_t v = 0; v < vertices; ++v) {
            // The bytes are signed here, without the bias of the DX form: 0x81 is -127.
            p[v] = {int8_t(positions[size_t(v) * 3]), int8_t(positions[size_t(v) * 3 + 1]), int8_t(positions[size_t(v) * 3 + 2])};
            n[v] = {int8_t(normals[size_t(v) * 3]), int8_t(normals[size_t(v) * 3 + 1]), int8_t(normals[size_t(v) * 3 + 2])};
        }
        (flavour == Flavour::PS2 ? target.ps2Positions : target.wiiPositions) = p;
        (flavour == Flavour::PS2 ? target.ps2Normals : target.wiiNormals) = n;
    }
    // The path is stored in the normalised form that look-ups use. Console sets get none, so
    // GetPath stays empty for them.
    if (flavour == Flavour::DX) {
        tvk::ResourceName normalised;
        NormalisedPath(path, normalised);
        m_path.reset(CopyText(normalised.c_str()));
        m_path_crc = CalcStringCRC32(m_path.get());
    }
    // Has to follow the file's own targets, since virtual ones are copied from them. A missing
    // definition file is no failure.
    LoadVirtualMorphTargets(path);
    return true;
}

bool MorphTargets::LoadMorphTargets(const char* path, const RENDER_BLOCK* block)
{
    // The list takes over ownership: destroyAll deletes the set, so it must have been made with
    // new.
    if (!Read(path, Flavour::DX, block)) return false;
    std::lock_guard<std::mutex> guard(TargetListLock());
    TargetList().Add(this);
    return true;
}

// Without a block the vertex counts are not compared with a mesh, and the set is not listed.
bool MorphTargets::StreamMorphTargetsPS2(const char* path) { return Read(path, Flavour::PS2, nullptr); }
bool MorphTargets::StreamMorphTargetsWII(const char* path) { return Read(path, Flavour::Wii, nullptr); }

void MorphTargets::LoadVirtualMorphTargets(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    tvk::ResourceName name;
    if (length < kExtensionLength || !name.assign(path)) return;
    // The definition file sits beside the target file: "head_jaw.qmt" leads to "head_jaw.def".
    name.replaceTail(kExtensionLength, ".def");
    DefFileObject definitions(name.c_str(), false);
    if (!definitions.IsValid() || !definitions.OpenSection(kVirtualSection)) return;
    // The commands are gathered first so that the array grows once; the references taken in the
    // loop below stay good because nothing resizes it there.
    std::vector<std::pair<std::string, std::string>> commands;
    while (definitions.OpenNextCommand()) {
        const char* source = definitions.GetCommandParamText(0);
        commands.emplace_back(definitions.GetCommandName() ? definitions.GetCommandName() : "", source ? source : "");
    }
    if (commands.empty()) return;
    const int32_t existing = m_count;
    Resize(existing + int32_t(commands.size()));
    // Resize has set the count to include the new blank slots. It goes back so that look-ups see
    // filled targets alone, and rises by one with each copy. With 3 targets and 2 commands, one
    // naming an unknown source, the set ends with 4. A command may also copy a virtual target made
    // by an earlier command.
    m_count = existing;
    for (const auto& [target, source] : commands) {
        const int32_t from = GetMorphTargetIndex(CalcStringCRC32(source.c_str()));
        if (from < 0) continue;
        MORPH_TARGET& copy = m_targets[m_count];
        copy.CopyFrom(m_targets[from]);
        copy.name = CopyText(target.c_str());
        // Must come after CopyFrom, which brings the source's CRC along.
        copy.nameCRC = CalcStringCRC32(target.c_str());
        ++m_count;
    }
    // Raised again because Resize counted its change before the new names were in place.
    MorphBindings::CountChange();
}

void MorphTargets::LoadMorphTargetsVB()
{
    for (int32_t i = 0; i < m_count; ++i) {
        MORPH_TARGET& target = m_targets[i];
        // The slot tells of a finished buffer and the flag of one already posted, so calling this
        // again posts nothing twice.
        if (target.vertexBuffer.slot != -1 || target.bufferRequested) continue;
        if (!target.vertexData) {
            // Nothing to upload: the renderer is never asked to copy from nothing.
            LOG("Stalo sa nieco skarede, v morph targete je morp_vertex == NULL!");
            continue;
        }
        // The flag stays false without a renderer, so a later call tries again.
        if (!g_renderer) continue;
        g_renderer->LoadMorphTargetBuffers(&target);
        target.bufferRequested = true;
    }
}

void MorphTargets::UnloadMorphTargetsVB()
{
    if (!g_renderer) return;
    // Uploads still queued point at the targets: they run first.
    if (g_renderer->IsRenderThread()) g_renderer->WaitForFlushAllCommands();
    for (int32_t i = 0; i < m_count; ++i) {
        MORPH_TARGET& target = m_targets[i];
        if (target.vertexBuffer.slot != -1) g_renderer->UnloadMorphTargetBuffers(&target);
        // Cleared so that LoadMorphTargetsVB can post the target again from the vertex data it
        // keeps.
        target.bufferRequested = false;
    }
}

int32_t MorphTargets::GetMorphTargetIndex(uint32_t crc) const
{
    // The first match wins. Virtual targets stand after the file's own, so one that reuses an
    // existing name is not found by it.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_targets[i].nameCRC == crc) return i;
    return -1;
}

int32_t MorphTargets::GetMorphTargetIndex(const char* name) const
{
    return name ? GetMorphTargetIndex(CalcStringCRC32(name)) : -1;
}

MorphTargets* MorphTargets::getMorphTarget(const char* path)
{
    tvk::ResourceName normalised;
    if (!NormalisedPath(path, normalised)) return nullptr;
    // The lock covers the search, not the life of the result: the pointer holds until destroyAll
    // deletes the set.
    std::lock_guard<std::mutex> guard(TargetListLock());
    return FindListed(normalised);
}

MorphTargets* MorphTargets::getOrLoadMorphTarget(const char* path, uint32_t p1, uint32_t p2, const RENDER_BLOCK* block)
{
    tvk::ResourceName normalised;
    if (!NormalisedPath(path, normalised)) return nullptr;
    std::lock_guard<std::mutex> guard(TargetListLock());
    // The block is compared when a file is read; a set already listed comes back without that
    // check.
    if (MorphTargets* listed = FindListed(normalised)) return listed;
    if (!FileObject::FileExists(path, p1, p2)) return nullptr;
    auto loaded = std::make_unique<MorphTargets>();
    // A failed load deletes the unlisted set and leaves the list as it was, so the next request
    // reads the file again.
    if (!loaded->Read(path, Flavour::DX, block)) return nullptr;
    TargetList().Add(loaded.get());
    return loaded.release();
}

void MorphTargets::destroyAll()
{
    SimpleListDynamic<MorphTargets*, 4, 0> doomed;
    {
        std::lock_guard<std::mutex> guard(TargetListLock());
        // The sets are taken off the list under the lock but deleted after it is released, since a
        // destructor may wait for the renderer to flush its commands. From here on look-ups find
        // an empty list.
        doomed = std::move(TargetList());
        TargetList() = SimpleListDynamic<MorphTargets*, 4, 0>();
    }
    for (MorphTargets* set : doomed) delete set;
}

int32_t MorphTargets::getCount()
{
    std::lock_guard<std::mutex> guard(TargetListLock());
    return TargetList().GetCount();
}
