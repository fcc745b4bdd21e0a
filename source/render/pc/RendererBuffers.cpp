// RendererBuffers.cpp: the pooled vertex and index buffers of mesh geometry (load and destroy
// handlers, references with a grace period, rebuilds of changed render blocks) and the two dynamic
// buffers of immediate drawing.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "render/Renderer.h"

namespace {

using namespace tvk::gfx;

// Pool kinds placed by the rotating cursor.
constexpr uint32_t kCursorVertexKind = 3;
constexpr uint32_t kCursorIndexKind = 2;
// Bytes per element, which UpdateRenderBlockBuffers multiplies by the counts to size its loads. A
// triangle is three and an edge two of the 16-bit indices that LoadPoolBuffer asks for with
// Format::Index16, so these sizes and that format must change together.
constexpr uint32_t kVertexBytes = 32;
constexpr uint32_t kTriangleBytes = 6;
constexpr uint32_t kEdgeBytes = 4;
// Streams a mesh draw may bind.
constexpr uint32_t kMeshStreams = 6;

// False when no host is installed, so ReleasePoolBuffer then destroys at once instead of queueing.
bool WorldDestructing()
{
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    return host && host->IsWorldDestructing();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Load and destroy handlers

bool Renderer::LoadPoolBuffer(RQ_COMMAND* command, bool index)
{
    // The outcome goes into the command as well as the return value: thirdFlag for index loads,
    // firstFlag for vertex loads. It is cleared first so that every early return below leaves it
    // 0.
    uint8_t& stored = index ? command->thirdFlag : command->firstFlag;
    stored = 0;
    if (!m_device) return false;
    auto& pool = index ? m_indexPool : m_vertexPool;
    // Nothing of this kind stays bound while a buffer is created or written. The cached slot
    // numbers go to -1 along with the device state; otherwise a later draw could take a buffer for
    // bound when the device has none.
    if (index) {
        m_device->SetIndices(nullptr);
        m_bound.indexSlot = -1;
    } else {
        for (uint32_t stream = 0; stream < kMeshStreams; ++stream) m_device->SetStreamSource(stream, nullptr, 0, 0);
        m_bound.vertexSlot = m_bound.vertexOffset = -1;
    }
    // Held from the slot search to the user count, so two loads cannot pick the same free slot and
    // no reference is dropped halfway through.
    std::lock_guard<std::mutex> guard(m_poolLock);
    // With -1 the load makes a new buffer; with any other value it adds its data to that slot's
    // existing buffer at command->offset.
    int32_t slot = command->poolIndex;
    if (slot == -1) {
        // A free slot has no kind and no buffer (a buffer whose destroy could not be posted keeps
        // its slot).
        auto isFree = [&pool](uint32_t s) { return pool[s].kind == 0 && !pool[s].buffer; };
        const uint32_t cursorKind = index ? kCursorIndexKind : kCursorVertexKind;
        uint32_t& cursor = index ? m_indexCursor : m_vertexCursor;
        if (command->kind == cursorKind) {
            // The search starts one past the slot taken last and wraps: after the last slot comes
            // slot 0. It tries each slot at most once, so a full pool ends the loop with slot
            // still -1.
            for (uint32_t probe = 0; probe < kPoolSlots && slot < 0; ++probe) {
                cursor = (cursor + 1) % kPoolSlots;
                if (isFree(cursor)) slot = int32_t(cursor);
            }
        } else {
            // The other kinds take the lowest free slot and leave the cursor alone.
            for (uint32_t s = 0; s < kPoolSlots && slot < 0; ++s)
                if (isFree(s)) slot = int32_t(s);
        }
        if (slot < 0 || command->capacity == 0) return false;
        Buffer* buffer = index ? static_cast<Buffer*>(m_device->CreateIndexBuffer(command->capacity, Usage::WriteOnly,
                                                                                   Format::Index16, Pool::Managed))
                               : static_cast<Buffer*>(m_device->CreateVertexBuffer(command->capacity,
                                                                                    Usage::WriteOnly, Pool::Managed));
        if (!buffer) return false;
        BufferPoolEntry& entry = pool[size_t(slot)];
        // Clears what the slot's previous use left behind, so that the counts below start from the
        // entry's defaults.
        entry = BufferPoolEntry();
        entry.buffer = buffer;
        entry.kind = command->kind;
        entry.capacity = command->capacity;
        ++(index ? m_statsIndexBuffers : m_statsVertexBuffers);
        // The chosen slot goes back into the command, where UpdateRenderBlockBuffers reads it for
        // the block's references. New buffers are filled from their start, whatever offset was
        // asked for.
        command->poolIndex = slot;
        command->offset = 0;
    }
    // The entry must exist and the data fit where it goes.
    if (slot < 0 || uint32_t(slot) >= kPoolSlots || !pool[size_t(slot)].buffer) return false;
    BufferPoolEntry& entry = pool[size_t(slot)];
    // Added in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    if (uint64_t(command->offset) + command->length > entry.capacity) return false;
    // A load of length 0 writes nothing but still counts as a user below. When a load fails in
    // here after making its buffer, the entry keeps its kind without a user, and
    // UpdateRenderBlocks releases it once keepAlive is 0.
    if (command->length > 0) {
        if (!command->source) return false;
        void* data = nullptr;
        if (entry.buffer->Lock(command->offset, command->length, &data, 0) != Result::Ok) return false;
        std::memcpy(data, command->source, command->length);
        entry.buffer->Unlock();
    }
    entry.used += command->length;
    // One user per successful load, taken back by DropPoolReference. Dropping a reference does not
    // lower the used bytes; they return to 0 when the whole slot is released.
    entry.users += 1;
    stored = 1;
    return true;
}

// The queue handlers ignore the return value; whoever posted the command finds the outcome in its
// flag.
void Renderer::DoLoadVertexBuffer(RQ_COMMAND* command) { LoadPoolBuffer(command, false); }
void Renderer::DoLoadFurVertexBuffer(RQ_COMMAND* command) { LoadPoolBuffer(command, false); }
void Renderer::DoLoadMorphTargetBuffer(RQ_COMMAND* command) { LoadPoolBuffer(command, false); }
void Renderer::DoLoadIndexBuffer(RQ_COMMAND* command) { LoadPoolBuffer(command, true); }

// Unbinds the pool's buffers, empties the slot and releases the buffer. DropPoolReference and
// UpdateRenderBlocks have already set the kind to 0, so clearing the pointer is what makes the
// slot free for new loads.
void Renderer::DestroyPoolBuffer(bool index, int32_t slot)
{
    if (slot < 0 || uint32_t(slot) >= kPoolSlots) return;
    if (m_device) {
        if (index) {
            m_device->SetIndices(nullptr);
            m_bound.indexSlot = -1;
        } else {
            for (uint32_t stream = 0; stream < kMeshStreams; ++stream) m_device->SetStreamSource(stream, nullptr, 0, 0);
            m_bound.vertexSlot = m_bound.vertexOffset = -1;
        }
    }
    Buffer* buffer = nullptr;
    {
        // Only the pointer is taken out under the lock; the release itself happens after it, so
        // loads on other threads do not wait for the device.
        std::lock_guard<std::mutex> guard(m_poolLock);
        BufferPoolEntry& entry = (index ? m_indexPool : m_vertexPool)[size_t(slot)];
        buffer = entry.buffer;
        entry.buffer = nullptr;
        uint32_t& live = index ? m_statsIndexBuffers : m_statsVertexBuffers;
        // A slot that is already empty does not count down, and the unsigned counter cannot wrap
        // below 0.
        if (buffer && live > 0) --live;
    }
    if (buffer) buffer->Release();
}

void Renderer::DoDestroyVertexBuffer(RQ_COMMAND* command) { DestroyPoolBuffer(false, command->poolIndex); }
void Renderer::DoDestroyIndexBuffer(RQ_COMMAND* command) { DestroyPoolBuffer(true, command->poolIndex); }

// ---------------------------------------------------------------------------------------------
// References

void Renderer::DropPoolReference(bool index, int32_t slot)
{
    if (slot < 0 || uint32_t(slot) >= kPoolSlots) return;
    bool release = false;
    {
        // The decision is made under the lock but carried out after it: ReleasePoolBuffer can
        // reach DestroyPoolBuffer, which takes the same non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> guard(m_poolLock);
        BufferPoolEntry& entry = (index ? m_indexPool : m_vertexPool)[size_t(slot)];
        if (entry.users > 0) entry.users -= 1;
        // A buffer drawn in the last frames stays for UpdateRenderBlocks to release.
        release = entry.users == 0 && entry.keepAlive == 0 && entry.kind != 0;
        // Clearing the kind marks the release as under way, so neither a second drop nor
        // UpdateRenderBlocks starts another one. The slot is not reused yet, because a free slot
        // must also have no buffer.
        if (release) entry.kind = entry.capacity = entry.used = entry.keepAlive = 0;
    }
    if (release) ReleasePoolBuffer(index, slot);
}

// A null reference or slot -1 holds nothing. After the drop the reference goes back to its default
// value, so it does not keep the number of a slot that may soon hold other data.
void Renderer::DropBufferRef(bool index, tvk::RenderBufferRef* ref)
{
    if (!ref || ref->slot == -1) return;
    DropPoolReference(index, ref->slot);
    *ref = tvk::RenderBufferRef();
}

void Renderer::ReleasePoolBuffer(bool index, int32_t slot)
{
    // Outside world destruction the caller is the render thread and destroys at once. A destroy
    // command that cannot be posted (the queue is shut down) leaves the buffer in its slot, where
    // no new load takes the slot.
    if (!WorldDestructing()) {
        DestroyPoolBuffer(index, slot);
    } else if (RQ_COMMAND* command = TakeCommandSlot()) {
        command->handler = index ? &Renderer::DoDestroyIndexBuffer : &Renderer::DoDestroyVertexBuffer;
        command->poolIndex = slot;
        PushCommandToQueue(command);
    }
}

// Drops the block's vertex, triangle and edge references, the last two from the index pool, and
// takes any waiting rebuild off the list. It answers true even when the block cannot be found.
bool Renderer::UnloadRenderBlockBuffers(GeometrySet* set, int32_t block)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::RenderBlockView view;
    if (geometry && geometry->GetRenderBlock(set, block, view)) {
        const std::pair<tvk::RenderBufferRef*, bool> refs[] = {
            {view.vertexBuffer, false}, {view.triangleBuffer, true}, {view.edgeBuffer, true}};
        for (const auto& [ref, index] : refs) DropBufferRef(index, ref);
    }
    // Without this the next UpdateRenderBlocks would load buffers again for a block just unloaded.
    // It is also how a successful rebuild leaves the list.
    const PendingRebuild key{set, block};
    auto found = std::lower_bound(m_pendingRebuilds.begin(), m_pendingRebuilds.end(), key);
    if (found != m_pendingRebuilds.end() && *found == key) m_pendingRebuilds.erase(found);
    return true;
}

// Fur vertices live in the vertex pool, but their reference is not among the three that
// UnloadRenderBlockBuffers drops, so they need this call of their own.
bool Renderer::UnloadFurVertexBuffers(RENDER_BLOCK* block)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::RenderBlockView view;
    if (geometry && geometry->GetRenderBlock(block, view)) DropBufferRef(false, view.furBuffer);
    return true;
}

bool Renderer::UnloadMorphTargetBuffers(MORPH_TARGET* target)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::MorphTargetView view;
    if (geometry && geometry->GetMorphTarget(target, view)) DropBufferRef(false, view.buffer);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rebuilds

bool Renderer::UpdateRenderBlockBuffers(GeometrySet* set, int32_t block)
{
    // Loads all new buffers before it lets go of the old ones, so a failed rebuild leaves the
    // block drawing with what it had.
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::RenderBlockView view;
    if (!geometry || !geometry->GetRenderBlock(set, block, view)) return false;
    struct Part {
        bool index;
        uint32_t count, bytes;
        const void* data;
        uint32_t kind;
        RQ_COMMAND command;
    };
    Part parts[3] = {{false, view.vertexCount, kVertexBytes, view.vertices, kCursorVertexKind, {}},
                     {true, view.triangleCount, kTriangleBytes, view.triangles, kCursorIndexKind, {}},
                     {true, view.edgeCount, kEdgeBytes, view.edges, kCursorIndexKind, {}}};
    for (uint32_t i = 0; i < 3; ++i) {
        Part& part = parts[i];
        if (part.count == 0) continue;
        // Computed in 64 bits: 200,000,000 vertices of 32 bytes make 6,400,000,000, which does not
        // fit 32 bits. The length test below then rejects the part before the truncated size is
        // used.
        const uint64_t length = uint64_t(part.count) * part.bytes;
        RQ_COMMAND& c = part.command;
        c.poolIndex = -1;
        c.kind = part.kind;
        c.capacity = c.length = uint32_t(length);
        c.source = part.data;
        const bool loaded = length <= 0xFFFFFFFFu && part.data && LoadPoolBuffer(&c, part.index);
        if (!loaded) {
            // Take back what the earlier parts counted; their buffers go at the next frame start.
            std::lock_guard<std::mutex> guard(m_poolLock);
            for (uint32_t j = 0; j < i; ++j) {
                // Empty parts were skipped above and have nothing to take back.
                if (parts[j].count == 0 || parts[j].command.poolIndex < 0) continue;
                BufferPoolEntry& entry = (parts[j].index ? m_indexPool : m_vertexPool)[size_t(parts[j].command.poolIndex)];
                entry.used -= parts[j].command.length;
                entry.users -= 1;
            }
            return false;
        }
    }
    // Must come before the new references are written, since it drops whatever the block's
    // references hold at that moment. It also removes the pending entry.
    UnloadRenderBlockBuffers(set, block);
    tvk::RenderBufferRef* refs[3] = {view.vertexBuffer, view.triangleBuffer, view.edgeBuffer};
    for (uint32_t i = 0; i < 3; ++i)
        if (refs[i]) *refs[i] = {parts[i].count ? parts[i].command.poolIndex : -1, 0};
    return true;
}

// A block without vertices or triangles loses its buffers at once; any other is only noted here
// and rebuilt by UpdateRenderBlocks. Missing edges do not stop a rebuild.
void Renderer::UpdateRenderBlock(GeometrySet* set, int32_t block)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    tvk::RenderBlockView view;
    const bool drawable = geometry && geometry->GetRenderBlock(set, block, view) && view.vertexCount > 0 &&
                          view.triangleCount > 0;
    if (!drawable) {
        UnloadRenderBlockBuffers(set, block);
        return;
    }
    const PendingRebuild key{set, block};
    // Inserting at the lower bound keeps the list sorted and free of duplicates, which the binary
    // searches rely on. A block changed ten times between two frames is rebuilt once.
    auto at = std::lower_bound(m_pendingRebuilds.begin(), m_pendingRebuilds.end(), key);
    if (at == m_pendingRebuilds.end() || !(*at == key)) m_pendingRebuilds.insert(at, key);
}

void Renderer::UpdateRenderBlock(GeometrySet* set, int32_t oldIndex, int32_t newIndex)
{
    // Only a waiting rebuild has to follow the new number. Writing the number in place could break
    // the order: with blocks 1, 2 and 3 of a set waiting, 3 renumbered to 0 belongs at the front.
    const PendingRebuild key{set, oldIndex};
    auto found = std::lower_bound(m_pendingRebuilds.begin(), m_pendingRebuilds.end(), key);
    if (found == m_pendingRebuilds.end() || !(*found == key)) return;
    m_pendingRebuilds.erase(found);
    // Renumbered, the pair keeps its sorted place (and stays one entry).
    const PendingRebuild moved{set, newIndex};
    auto at = std::lower_bound(m_pendingRebuilds.begin(), m_pendingRebuilds.end(), moved);
    if (at == m_pendingRebuilds.end() || !(*at == moved)) m_pendingRebuilds.insert(at, moved);
}

// Swapping with an empty vector gives the memory back too, which clear() would not.
void Renderer::UpdateRenderBlocksReset() { std::vector<PendingRebuild>().swap(m_pendingRebuilds); }

// Runs from BeginRendering, outside world destruction: first it ages and releases unused pool
// slots, then it works through the waiting rebuilds.
void Renderer::UpdateRenderBlocks()
{
    std::vector<std::pair<bool, int32_t>> released;
    {
        std::lock_guard<std::mutex> guard(m_poolLock);
        for (bool index : {false, true}) {
            auto& pool = index ? m_indexPool : m_vertexPool;
            for (uint32_t slot = 0; slot < kPoolSlots; ++slot) {
                BufferPoolEntry& entry = pool[slot];
                if (entry.kind == 0) continue;
                // The grace period counts down once per call. A slot with keepAlive 2 and no users
                // is left at 1 by the first call, then reaches 0 and is released in the second.
                if (entry.keepAlive > 0) --entry.keepAlive;
                if (entry.keepAlive == 0 && entry.users == 0) {
                    entry.kind = entry.capacity = entry.used = 0;
                    released.emplace_back(index, int32_t(slot));
                }
            }
        }
    }
    // Done after the lock is gone, because destroying a buffer takes the mutex again.
    for (const auto& [index, slot] : released) ReleasePoolBuffer(index, slot);
    for (size_t i = 0; i < m_pendingRebuilds.size();) {
        // A copy, because the rebuild erases this element from the list. After the erase the next
        // pair stands at index i, so i advances only on failure.
        const PendingRebuild entry = m_pendingRebuilds[i];
        // A successful rebuild takes the pair off the list; a failed one stays for next frame.
        if (!UpdateRenderBlockBuffers(entry.set, entry.block)) ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Dynamic buffers

// Appends `count` elements of `size` bytes after the cursor (aligned to the element size), or
// starts the buffer again with a discarding lock when they do not fit; answers the first element.
uint32_t Renderer::LockDynamic(Buffer* buffer, uint32_t capacity, uint32_t& cursor, uint32_t count, uint32_t size,
                               void** data)
{
    // A null *data is the only sign of failure: the returned 0 is also a valid first element, so
    // callers must test the pointer.
    if (data) *data = nullptr;
    if (!buffer || !data || size == 0) return 0;
    const uint64_t bytes = uint64_t(count) * size;
    if (bytes == 0 || bytes > capacity) return 0;
    // Rounds up to a whole element: with the cursor at 100 and 32-byte vertices, first is 131 / 32
    // = 4 and the data starts at byte 128.
    uint64_t first = (uint64_t(cursor) + size - 1) / size;
    uint64_t offset = first * size;
    uint32_t flags = Lock::NoOverwrite;
    // In a buffer of 1024 bytes with the cursor at 1000, a 32-byte vertex would start at 1024 and
    // not fit, so writing begins again at 0. Discard lets draws still reading the old contents
    // finish, while NoOverwrite promises to leave earlier ranges alone.
    if (offset + bytes > capacity) {
        offset = 0;
        first = 0;
        flags = Lock::Discard;
    }
    cursor = uint32_t(offset + bytes);
    if (buffer->Lock(uint32_t(offset), uint32_t(bytes), data, flags) != Result::Ok) *data = nullptr;
    return uint32_t(first);
}

// The answer counts in strides, not bytes, so it can serve directly as the first vertex of a draw
// using the same stride.
uint32_t Renderer::LockDynamicVertexBuffer(uint32_t count, uint32_t stride, void** data)
{
    return LockDynamic(m_dynamicVertices, m_dynamicVertexCapacity, m_dynamicVertexCursor, count, stride, data);
}

uint32_t Renderer::LockDynamicIndexBuffer(uint32_t count, uint32_t indexSize, void** data)
{
    return LockDynamic(m_dynamicIndices, m_dynamicIndexCapacity, m_dynamicIndexCursor, count, indexSize, data);
}

// Goes with a lock that gave a pointer, and has to come before the draw that reads the data.
void Renderer::UnlockDynamicVertexBuffer()
{
    if (m_dynamicVertices) m_dynamicVertices->Unlock();
}

void Renderer::UnlockDynamicIndexBuffer()
{
    if (m_dynamicIndices) m_dynamicIndices->Unlock();
}
