// RendererLoads.cpp: the hand-over of device resources from loader threads: posting the uploads
// and releases of pooled geometry, the texture file reader the resource loader runs, and the
// texture helpers that act on records (temporary textures, levels, saving as DDS).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/FileObject.h"
#include "files/StreamManager.h"
#include "files/TextureConversion.h"
#include "files/TextureManager.h"
#include "files/rmAsyncJob.h"
#include "foundation/StringUtils.h"
#include "platform/gfx/DdsFile.h"
#include "render/Renderer.h"

namespace {

using namespace tvk::gfx;

// Bytes per vertex, triangle, edge, and fur or morph element. Counts are multiplied by these in 64
// bits before the check against an entry's capacity, so a large count cannot wrap around and pass.
constexpr uint32_t kVertexBytes = 32, kFaceBytes = 6, kEdgeBytes = 4, kStreamElementBytes = 8;
// Job results of the texture reader.
constexpr uint32_t kJobDone = 0, kJobFailed = 2;
// The memory class of textures never put into a stream's cartoon variants.
constexpr uint32_t kNoCartoonLevel = 2;

// Without an installed host the answer is false, and immediate releases are then carried out
// directly.
bool WorldDestructing()
{
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    return host && host->IsWorldDestructing();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Posting uploads

bool Renderer::PostUpload(RQ_COMMAND::Handler handler, uint32_t kind, uint32_t capacity, const void* source,
                          uint32_t length, void* target, int32_t blockIndex, bool faces, bool edges)
{
    // The command is filled in completely before it is pushed, since it may be run once it is in
    // the queue. Only the source pointer is stored, so the data must stay valid until the handler
    // has used it.
    RQ_COMMAND* command = TakeCommandSlot();
    // False means nothing was queued, and the source data is still the caller's to deal with.
    if (!command) return false;
    command->handler = handler;
    command->kind = kind;
    command->capacity = capacity;
    command->source = source;
    command->length = length;
    command->target = target;
    command->blockIndex = blockIndex;
    command->firstFlag = faces;
    command->secondFlag = edges;
    PushCommandToQueue(command);
    return true;
}

// Queues up to three uploads for one block: vertices, triangles and edges. It returns true on
// every path, also when there is no such block or a stream is left out.
bool Renderer::LoadRenderBlockBuffers(GeometrySet* set, int32_t block)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::RenderBlockView view;
    if (!geometry || !geometry->GetRenderBlock(set, block, view)) return true;
    tvk::RenderBlockView source;
    // Without a clone source the view called source stays as constructed, and cloned keeps its
    // fields from being used.
    const bool cloned = view.cloneSource && geometry->GetRenderBlock(view.cloneSource, source);
    struct Stream {
        const void* data;
        const void* sourceData;
        uint64_t length;
        tvk::RenderBufferRef* ref;
        const tvk::RenderBufferRef* sourceRef;
        bool index, faces, edges;
        uint32_t capacity;
    };
    const Stream streams[3] = {
        {view.vertices, source.vertices, uint64_t(view.vertexCount) * kVertexBytes, view.vertexBuffer,
         source.vertexBuffer, false, false, false, kVertexEntryBytes},
        {view.triangles, source.triangles, uint64_t(view.triangleCount) * kFaceBytes, view.triangleBuffer,
         source.triangleBuffer, true, true, false, kIndexEntryBytes},
        {view.edges, source.edges, uint64_t(view.edgeCount) * kEdgeBytes, view.edgeBuffer, source.edgeBuffer, true,
         false, true, kIndexEntryBytes},
    };
    for (const Stream& s : streams) {
        // A stream without data or elements needs no buffer and is passed over.
        if (!s.data || s.length == 0) continue;
        // Sharing is decided for each stream by its data pointer: a clone with vertices of its own
        // but its source's triangles uploads the vertices and shares the triangle entry.
        if (cloned && s.sourceData == s.data && s.sourceRef && s.ref) {
            // A clone shares its source's entry instead of uploading the same data again.
            std::lock_guard<std::mutex> guard(m_poolLock);
            // The user count and the copied reference change under one hold of the lock, so the
            // entry cannot be reset between them. If the source has no valid slot, both stay as
            // they are.
            const int32_t slot = s.sourceRef->slot;
            if (slot >= 0 && uint32_t(slot) < kPoolSlots) {
                (s.index ? m_indexPool : m_vertexPool)[size_t(slot)].users += 1;
                *s.ref = *s.sourceRef;
            }
            continue;
        }
        // One stream must fit one entry.
        if (s.length > s.capacity) continue;
        // The length has just been checked against a 32-bit capacity, so narrowing it loses
        // nothing.
        PostUpload(s.index ? &Renderer::DoLoadIndexBuffer : &Renderer::DoLoadVertexBuffer, 1, s.capacity, s.data,
                   uint32_t(s.length), set, block, s.faces, s.edges);
    }
    return true;
}

bool Renderer::LoadFurVertexBuffers(RENDER_BLOCK* block)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::RenderBlockView view;
    if (!geometry || !geometry->GetRenderBlock(block, view) || !view.furVertices || view.vertexCount == 0) return true;
    const uint64_t length = uint64_t(view.vertexCount) * kStreamElementBytes;
    // Fur data goes through a vertex upload but is limited to the size of an index entry; a longer
    // stream is not posted.
    if (length <= kIndexEntryBytes)
        PostUpload(&Renderer::DoLoadFurVertexBuffer, 2, kIndexEntryBytes, view.furVertices, uint32_t(length), block, 0,
                   false, false);
    return true;
}

// Hands the morph data over to the upload command, so that exactly one side frees it.
bool Renderer::LoadMorphTargetBuffers(MORPH_TARGET* target)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::MorphTargetView view;
    if (!geometry || !geometry->GetMorphTarget(target, view) || !view.data) return true;
    // The data is the command's from here on: it frees it after the upload.
    geometry->ForgetMorphTargetData(target);
    const uint64_t length = uint64_t(view.count) * kStreamElementBytes;
    // If the data is empty or too long, or no command slot is free, no handler will take it over,
    // so it is freed here. It must therefore come from malloc.
    if (length == 0 || length > kIndexEntryBytes ||
        !PostUpload(&Renderer::DoLoadMorphTargetBuffer, 2, kIndexEntryBytes, view.data, uint32_t(length), target, 0,
                    false, false))
        std::free(const_cast<uint8_t*>(view.data));
    return true;
}

// Rewrites part of an existing buffer at once, without the queue. The offset is in bytes but count
// is in elements of 8 bytes: offset 80 with count 10 writes bytes 80 to 159.
void Renderer::UpdateFurVertexBuffer(int32_t slot, uint32_t offset, const void* data, uint32_t count)
{
    if (!data || slot < 0 || uint32_t(slot) >= kPoolSlots) return;
    // The lock is held until the copy is done, so the release functions cannot reset the entry in
    // the meantime.
    std::lock_guard<std::mutex> guard(m_poolLock);
    BufferPoolEntry& entry = m_vertexPool[size_t(slot)];
    const uint64_t length = uint64_t(count) * kStreamElementBytes;
    // The length is 64 bits wide, so the sum cannot wrap and a range past the end of the entry is
    // refused.
    if (!entry.buffer || length == 0 || offset + length > entry.capacity) return;
    void* target = nullptr;
    if (entry.buffer->Lock(offset, uint32_t(length), &target, 0) != Result::Ok) return;
    std::memcpy(target, data, size_t(length));
    entry.buffer->Unlock();
}

// ---------------------------------------------------------------------------------------------
// Releases

void Renderer::DestroyVertexBuffer(int32_t slot, bool immediate)
{
    if (slot < 0 || uint32_t(slot) >= kPoolSlots) return;
    // While the world is being destructed even an immediate release goes through the queue.
    if (immediate && !WorldDestructing()) {
        DestroyPoolBuffer(false, slot);
    } else if (RQ_COMMAND* command = TakeCommandSlot()) {
        command->handler = &Renderer::DoDestroyVertexBuffer;
        command->poolIndex = slot;
        PushCommandToQueue(command);
    }
    std::lock_guard<std::mutex> guard(m_poolLock);
    BufferPoolEntry& entry = m_vertexPool[size_t(slot)];
    // The entry is cleared at once, even if the queued release has yet to run. With kind 0 it no
    // longer counts in GetVertexBuffersSize.
    entry.kind = entry.capacity = entry.used = entry.keepAlive = 0;
    entry.users = 0;
}

void Renderer::DestroyIndexBuffer(int32_t slot, bool immediate)
{
    if (slot < 0 || uint32_t(slot) >= kPoolSlots) return;
    // Follows the same rule as DestroyVertexBuffer, but for the index pool.
    if (immediate && !WorldDestructing()) {
        DestroyPoolBuffer(true, slot);
    } else if (RQ_COMMAND* command = TakeCommandSlot()) {
        command->handler = &Renderer::DoDestroyIndexBuffer;
        command->poolIndex = slot;
        PushCommandToQueue(command);
    }
    std::lock_guard<std::mutex> guard(m_poolLock);
    BufferPoolEntry& entry = m_indexPool[size_t(slot)];
    entry.kind = entry.capacity = entry.used = entry.keepAlive = 0;
    entry.users = 0;
}

void Renderer::DestroyAllBuffers(bool immediate)
{
    // Goes through every slot, used or not. When the releases are queued this asks for one command
    // per slot and pool, so twice kPoolSlots in all.
    for (uint32_t slot = 0; slot < kPoolSlots; ++slot) DestroyVertexBuffer(int32_t(slot), immediate);
    for (uint32_t slot = 0; slot < kPoolSlots; ++slot) DestroyIndexBuffer(int32_t(slot), immediate);
}

uint32_t Renderer::GetVertexBuffersSize() const
{
    std::lock_guard<std::mutex> guard(m_poolLock);
    // Adds up the capacities of the entries in use, not the bytes filled in them, so the total
    // tells how much is reserved.
    uint32_t total = 0;
    for (const BufferPoolEntry& entry : m_vertexPool)
        if (entry.kind) total += entry.capacity;
    return total;
}

uint32_t Renderer::GetIndexBuffersSize() const
{
    std::lock_guard<std::mutex> guard(m_poolLock);
    uint32_t total = 0;
    for (const BufferPoolEntry& entry : m_indexPool)
        if (entry.kind) total += entry.capacity;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Texture records

void Renderer::DestroyTempTexture(TEXTURE_STRUCT* record, bool immediate)
{
    // With a texture manager the use count is its business. The code below counts only when there
    // is none, and only for records of level 1.
    if (TextureManager* textures = TextureManager::getInstance()) {
        textures->releaseUse(record, immediate, *this);
        return;
    }
    if (!record || record->level != 1) return;
    record->useCount -= 1;
    // The last user destroys the texture: a count of 2 drops to 1 and keeps it, a count of 1 drops
    // to 0 and releases it.
    if (record->useCount < 1) DestroyTexture(record, immediate);
}

void Renderer::DestroyTextureLevel(uint32_t level, bool immediate)
{
    if (TextureManager* textures = TextureManager::getInstance()) textures->destroyLevel(level, immediate);
}

bool Renderer::SaveTexture(TEXTURE_STRUCT* record, uint8_t** data, uint32_t* size)
{
    // The outputs are cleared first, so every failure below leaves a null pointer and a size of 0.
    // The size is optional, the data pointer is not.
    if (data) *data = nullptr;
    if (size) *size = 0;
    BaseTexture* texture = RecordTexture(record);
    if (!texture || !data) return false;
    const uint32_t faces = texture->GetType() == ResourceType::CubeTexture ? 6 : 1;
    const uint32_t levels = texture->GetLevelCount();
    // Holds one tightly packed copy per image, ordered by face and within a face by level from the
    // largest, which is the order of images in a DDS file.
    std::vector<std::vector<uint8_t>> copies;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            LockedRect locked;
            const Result r = faces == 6 ? static_cast<CubeTexture*>(texture)->LockRect(CubeFace(face), level, locked,
                                                                                       nullptr, Lock::ReadOnly)
                                        : static_cast<Texture*>(texture)->LockRect(level, locked, nullptr, Lock::ReadOnly);
            // The failed level is not locked and the earlier ones are already unlocked, so nothing
            // has to be undone here.
            if (r != Result::Ok) return false;
            const uint32_t w = MipSize(texture->GetWidth(), level), h = MipSize(texture->GetHeight(), level);
            const uint32_t pitch = FormatPitch(texture->GetFormat(), w), rows = FormatRows(texture->GetFormat(), h);
            std::vector<uint8_t> copy(size_t(pitch) * rows);
            // Copies row by row because the locked pitch may be larger than the packed one; a
            // single copy would carry the padding along.
            for (uint32_t row = 0; row < rows; ++row)
                std::memcpy(copy.data() + size_t(row) * pitch,
                            static_cast<const uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch), pitch);
            if (faces == 6)
                static_cast<CubeTexture*>(texture)->UnlockRect(CubeFace(face), level);
            else
                static_cast<Texture*>(texture)->UnlockRect(level);
            copies.push_back(std::move(copy));
        }
    }
    // The pointers refer into copies, which must stay unchanged until WriteDds has returned.
    std::vector<const uint8_t*> pointers;
    for (const auto& copy : copies) pointers.push_back(copy.data());
    const std::vector<uint8_t> file =
        WriteDds(texture->GetFormat(), texture->GetWidth(), texture->GetHeight(), levels, faces, pointers.data());
    if (file.empty()) return false;
    *data = new uint8_t[file.size()];
    // The caller receives an array made with new[] and has to free it with delete[].
    std::memcpy(*data, file.data(), file.size());
    if (size) *size = uint32_t(file.size());
    return true;
}

// ---------------------------------------------------------------------------------------------
// The texture file reader of the resource loader

void Renderer::DoLoadTextureFromFile(rmAsyncJob* job)
{
    if (!job) return;
    // Failure is set in advance, so each early return below reports it without further work.
    job->status = kJobFailed;
    TEXTURE_STRUCT* record = static_cast<TEXTURE_STRUCT*>(job->resource);
    if (!record || record->name.length() == 0) return;
    const baseString& name = record->name;
    // A Wii texture is converted into an equivalent DDS image instead of being read as it is (the
    // test is exact and looks at the last four characters only).
    if (!g_is_creating_stream && name.length() >= 4 && std::strcmp(name.c_str() + name.length() - 4, ".wit") == 0) {
        // Cleared before the conversion, so a failure does not leave old values in the job for the
        // finish step.
        job->param1 = 0;
        job->param2 = 0;
        uint8_t* converted = nullptr;
        uint32_t convertedSize = 0;
        if (!ConvertTextureWii2DDS(name.c_str(), &converted, &convertedSize)) return;
        // The finish step frees the data with free(): hand it over in a block of that kind.
        void* data = std::malloc(convertedSize);
        if (data) std::memcpy(data, converted, convertedSize);
        // The converter's array is released whether or not the copy could be made, and so before
        // that is tested.
        delete[] converted;
        if (!data) return;
        job->param1 = reinterpret_cast<uintptr_t>(data);
        job->param2 = convertedSize;
        job->status = kJobDone;
        return;
    }
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(name.c_str());
    FileObject file(name.c_str(), FOM_READ);
    if (!file.IsValid()) return;
    const uint32_t size = file.GetFileSize();
    record->fileSize = size;
    job->param2 = size;
    // An empty file still gets one byte, since malloc(0) may return null and would then look like
    // a failure. Such a file finishes as done with a size of 0.
    void* data = std::malloc(size ? size : 1);
    if (!data) return;
    const int read = file.Read(data, size);
    // While a stream is created, the "_cartoon" variant is read too, only to put it into the stream.
    if (g_is_creating_stream && record->level != kNoCartoonLevel) {
        // The variant's name is put together from the parts, so with folder "a/", base "wall" and
        // extension "dds" it is "a/wall_cartoon.dds".
        baseString folder, base, extension;
        SplitPath(name, folder, base, extension);
        const baseString variant = folder + base + "_cartoon." + extension;
        FileObject cartoon(variant.c_str(), FOM_READ);
        // A missing variant is no error, and its contents are thrown away after reading. The job's
        // result depends only on the main file.
        if (cartoon.IsValid()) {
            std::vector<uint8_t> scratch(cartoon.GetFileSize());
            if (!scratch.empty()) cartoon.Read(scratch.data(), uint32_t(scratch.size()));
        }
    }
    // A short read counts as a failure: the block is freed and both parameters are cleared, so the
    // finish step does not see a freed pointer.
    if (read != int(size)) {
        std::free(data);
        job->param1 = 0;
        job->param2 = 0;
        return;
    }
    // From here on the malloc block belongs to the finish step, which frees it. The status changes
    // last, once the data is in place.
    job->param1 = reinterpret_cast<uintptr_t>(data);
    job->status = kJobDone;
}
