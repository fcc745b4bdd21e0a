// Renderer.cpp: the renderer object (construction, destruction, threads, statistics) and the
// render-command queue.
#include "render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "files/TextureManager.h"
#include "foundation/MTL.h"
#include "platform/Clock.h"
#include "render/CharManager.h"
#include "render/RendererDebugDraw.h"

Renderer* g_renderer = nullptr;

namespace {

// The per-object constant block and its alignment.
constexpr size_t kObjectConstantBytes = 4096;
constexpr size_t kConstantAlignment = 16;
// Strides of the console-preview layouts 56..59.
constexpr uint32_t kConversionStrides[4] = {24, 28, 20, 24};
// A drain of the frame stops after this many milliseconds (tested after each command).
constexpr uint32_t kDrainBudgetMs = 30;

}  // namespace

// The object becomes `g_renderer` and installs its debug drawing before the class registry runs,
// so both are already in place when `RegisterClasses` is called.
Renderer::Renderer()
{
    for (uint32_t family = 0; family < kFamilyCount; ++family) {
        m_vertexShaders[family].assign(kVertexTableSize[family], nullptr);
        m_pixelShaders[family].assign(kPixelTableSize[family], nullptr);
    }
    // The 16 spare bytes leave room to round the start up to a multiple of 16: a block at 0x1008
    // is used from 0x1010. The storage pointer keeps the original address for freeing.
    m_objectConstantStorage.reset(new uint8_t[kObjectConstantBytes + kConstantAlignment]());
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_objectConstantStorage.get());
    m_objectConstants = reinterpret_cast<float*>((base + kConstantAlignment - 1) & ~uintptr_t(kConstantAlignment - 1));
    for (uint32_t i = 0; i < 4; ++i)
        m_conversion[i].reset(new uint8_t[size_t(kConversionVertices) * kConversionStrides[i]]());
    g_renderer = this;
    m_debugDraw = std::make_unique<tvk::RendererDebugDraw>(this);
    tvk::DebugDrawSeam::Install(m_debugDraw.get());
    // Before any material exists: the classes materials make their parameter objects from.
    if (tvk::RenderClassRegistrySeam* classes = tvk::RenderClassRegistrySeam::Installed()) classes->RegisterClasses();
    PublishScriptGlobal(true);
}

// Teardown follows dependencies: queued commands run while the device still exists, GPU resources
// go while it is current, and only then is the device deleted. The class registries go last.
Renderer::~Renderer()
{
    // Scripts lose the global first; values they copied from it read as dead once the handle goes.
    PublishScriptGlobal(false);
    // Commands still queued run (or, without a device, fail) so that what they own is freed.
    DrainQueue();
    // Runs after the drain, because a command pushed to an aborted ring is not executed.
    AbortCommandQueue();
    if (m_device) {
        m_device->MakeCurrent();
        DestroyResources(false);
        DestroyShaders(false);
        if (TextureManager* textures = TextureManager::getInstance()) {
            // The texture manager may serve another renderer by now; its textures and its renderer
            // pointer are touched only when it still refers to this one.
            if (textures->getRenderer() == this) textures->destroyAll(true);
        }
        DestroyAllBuffers(true);
    }
    DestroyRenderLists();
    for (uint32_t slot = 0; slot < kDynamicTextureCount; ++slot) ReleaseDynamicTexture(slot);
    if (TextureManager* textures = TextureManager::getInstance())
        if (textures->getRenderer() == this) textures->setRenderer(nullptr);
    delete m_device;
    m_device = nullptr;
    m_adapter.reset();
    // The globals are cleared only if they still point here, so a renderer or debug drawer
    // installed later stays in place.
    if (g_renderer == this) g_renderer = nullptr;
    if (tvk::DebugDrawSeam::Installed() == m_debugDraw.get()) tvk::DebugDrawSeam::Install(nullptr);
    if (tvk::RenderClassRegistrySeam* classes = tvk::RenderClassRegistrySeam::Installed()) classes->DeleteClasses();
}

// Only forgets the pointer; the renderer object itself is not destroyed.
void Renderer::ResetInstance() { g_renderer = nullptr; }

// The stored id decides how commands travel: the thread that calls this runs its own commands
// directly and drains the queue, while others go through the ring.
void Renderer::SetRenderThread() { m_renderThread.store(MTL::GetCurrentThreadId()); }

bool Renderer::IsRenderThread() const { return m_renderThread.load() == MTL::GetCurrentThreadId(); }

void Renderer::AddStats(uint32_t fullLights, uint32_t clipLights, uint32_t vertices, uint32_t faces, uint32_t grass,
                        uint32_t renderBlocks)
{
    m_statsFullLights += fullLights;
    m_statsClipLights += clipLights;
    m_statsVertices += vertices;
    m_statsFaces += faces;
    m_statsGrass += grass;
    m_statsRenderBlocks += renderBlocks;
}

// Counts a frame per call and refreshes the rate once at least 250 ms have passed. 15 frames in
// 250 ms are 60 per second, so they add 30 to half the old value.
void Renderer::UpdateFrameStatistics(uint32_t tick)
{
    ++m_statsFrames;
    const uint32_t elapsed = tick - m_statsTick;
    if (elapsed > 249) {
        // The mean of the rate over the last quarter second and the previous value.
        m_statsFps = float(m_statsFrames) * 500.0f / float(elapsed) + m_statsFps * 0.5f;
        m_statsFrames = 0;
        m_statsTick = tick;
    }
}

// Assigning a fresh state drops everything remembered as bound.
void Renderer::ResetBoundState() { m_bound = BoundState(); }

// ---------------------------------------------------------------------------------------------
// Render commands

RQ_COMMAND* Renderer::TakeCommandSlot()
{
    // Tested before waiting, so that no new slot is taken once the queue is aborted.
    if (m_queue.ready.IsAborted()) return nullptr;
    if (IsRenderThread()) {
        // The render thread drains the queue to make room; waiting would wait for itself.
        while (m_queue.freeSlots.Poll() != SemaState::Done) {
            if (m_queue.ready.IsAborted()) return nullptr;
            DrainQueue();
            // Polled again right after the drain, so the sleep is only paid when the drain freed
            // nothing, for instance while other threads hold slots they have not pushed yet.
            if (m_queue.freeSlots.Poll() == SemaState::Done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else if (m_queue.freeSlots.Wait() != SemaState::Done) {
        return nullptr;
    }
    // `AbortCommandQueue` signals this semaphore to wake waiters, so a successful wait does not
    // prove a usable slot. The signal is passed on for the next waiter.
    if (m_queue.ready.IsAborted()) {
        m_queue.freeSlots.Signal();
        return nullptr;
    }
    int32_t slot;
    {
        SpinMutexGuard guard(&m_queue.slotLock);
        // `inUse` is both the number of slots taken and the index of the next free one in
        // `freeStack`. With 3 in use, `freeStack[3]` is taken and the count becomes 4; a return
        // writes its slot to index 3 and goes back to 3.
        const int32_t top = m_queue.inUse.load();
        slot = m_queue.freeStack[top];
        m_queue.inUse.store(top + 1);
    }
    // No lock is needed from here on, as the slot now belongs to this caller alone.
    RQ_COMMAND* command = &m_queue.pool[slot];
    *command = RQ_COMMAND();
    return command;
}

void Renderer::ReturnCommandSlot(RQ_COMMAND* command)
{
    {
        SpinMutexGuard guard(&m_queue.slotLock);
        const int32_t top = m_queue.inUse.load() - 1;
        m_queue.freeStack[top] = SlotOf(command);
        m_queue.inUse.store(top);
    }
    // Signalled only after the slot is back on the stack, so a woken thread finds a valid entry
    // there.
    m_queue.freeSlots.Signal();
}

void Renderer::PushCommandToQueue(RQ_COMMAND* command)
{
    if (!command) return;
    // On the render thread the command runs at once, ahead of any still waiting in the ring.
    if (IsRenderThread()) {
        ProcessSingleCommand(command);
        ReturnCommandSlot(command);
        return;
    }
    if (m_queue.ready.Push(uint32_t(SlotOf(command)), true) < 0) {
        // An aborted ring takes nothing: the slot goes back, with whatever the command owns.
        if (command->handler == &Renderer::DoLoadTexture || command->handler == &Renderer::DoLoadMorphTargetBuffer)
            std::free(const_cast<void*>(command->source));
        ReturnCommandSlot(command);
    }
}

// The time budget is tested after a command has run, so a waiting command makes progress even if
// it alone takes longer than 30 ms. With `drainAll` the rest runs without a limit, and the
// particles' end of loading follows once the ring is empty.
void Renderer::ProcessCommandsFromQueue(bool drainAll)
{
    const uint32_t start = tvk::platform::TickMs();
    uint32_t slot = 0;
    while (m_queue.ready.Pop(slot, false) >= 0) {
        RQ_COMMAND* command = &m_queue.pool[slot];
        ProcessSingleCommand(command);
        ReturnCommandSlot(command);
        if (tvk::platform::TickMs() - start >= kDrainBudgetMs) break;
    }
    if (!drainAll) return;
    DrainQueue();
    if (tvk::RenderSceneSeam* scene = tvk::RenderSceneSeam::Installed()) scene->EndParticleLoad();
}

// Has no time limit and also runs commands that other threads push meanwhile.
void Renderer::DrainQueue()
{
    uint32_t slot = 0;
    while (m_queue.ready.Pop(slot, false) >= 0) {
        RQ_COMMAND* command = &m_queue.pool[slot];
        ProcessSingleCommand(command);
        ReturnCommandSlot(command);
    }
}

// Takes the first buffer of the right kind with enough room at its end. With capacity 1000 and 900
// used, a length of 100 still fits, at offset 900. Nothing is reserved here: `used` stays as it
// was. Without a fit the result is -1 and offset 0.
int32_t Renderer::ChoosePoolEntry(const BufferPoolEntry* pool, uint32_t kind, uint32_t length, uint32_t& offset) const
{
    for (uint32_t slot = 0; slot < kPoolSlots; ++slot) {
        const BufferPoolEntry& entry = pool[slot];
        if (entry.kind == kind && entry.buffer && entry.capacity - entry.used >= length) {
            offset = entry.used;
            return int32_t(slot);
        }
    }
    offset = 0;
    return -1;
}

// Texture commands run and then free their source. Buffer loads first get a pool place, run, and
// then have that place written back to the geometry. Other commands just run.
void Renderer::ProcessSingleCommand(RQ_COMMAND* command)
{
    if (!command || !command->handler) return;
    const RQ_COMMAND::Handler handler = command->handler;
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    if (handler == &Renderer::DoLoadTexture || handler == &Renderer::DoUpdateTexture) {
        (this->*handler)(command);
        std::free(const_cast<void*>(command->source));
        command->source = nullptr;
        return;
    }
    const bool vertexLoad = handler == &Renderer::DoLoadVertexBuffer;
    const bool indexLoad = handler == &Renderer::DoLoadIndexBuffer;
    const bool furLoad = handler == &Renderer::DoLoadFurVertexBuffer;
    const bool morphLoad = handler == &Renderer::DoLoadMorphTargetBuffer;
    if (!vertexLoad && !indexLoad && !furLoad && !morphLoad) {
        (this->*handler)(command);
        return;
    }
    // Vertex and index loads share kind 1, each in its own pool; fur and morph loads take kind 2
    // from the vertex pool.
    const uint32_t kind = (vertexLoad || indexLoad) ? 1 : 2;
    {
        std::lock_guard<std::mutex> guard(m_poolLock);
        command->poolIndex = ChoosePoolEntry(indexLoad ? m_indexPool.data() : m_vertexPool.data(), kind,
                                             command->length, command->offset);
    }
    (this->*handler)(command);
    // An index load reports success in the third flag, because its first two say whether it
    // carries triangles and edges.
    const bool stored = indexLoad ? command->thirdFlag != 0 : command->firstFlag != 0;
    const tvk::RenderBufferRef written{command->poolIndex, command->offset};
    // A load that was not stored leaves the geometry's old reference untouched.
    if (stored && geometry) {
        tvk::RenderBlockView block;
        if (vertexLoad || indexLoad) {
            if (geometry->GetRenderBlock(static_cast<GeometrySet*>(command->target), command->blockIndex, block)) {
                if (vertexLoad && block.vertexBuffer) *block.vertexBuffer = written;
                if (indexLoad && command->firstFlag && block.triangleBuffer) *block.triangleBuffer = written;
                if (indexLoad && command->secondFlag && block.edgeBuffer) *block.edgeBuffer = written;
            }
        } else if (furLoad) {
            if (geometry->GetRenderBlock(static_cast<RENDER_BLOCK*>(command->target), block) && block.furBuffer)
                *block.furBuffer = written;
        } else {
            tvk::MorphTargetView target;
            if (geometry->GetMorphTarget(static_cast<MORPH_TARGET*>(command->target), target) && target.buffer)
                *target.buffer = written;
        }
    }
    // The morph data is freed whether or not the load succeeded; vertex, index and fur sources are
    // not freed here.
    if (morphLoad) {
        std::free(const_cast<void*>(command->source));
        command->source = nullptr;
    }
}

void Renderer::WaitForFlushAllCommands()
{
    // A slot counts as in use from the moment it is taken until its command has run, so zero also
    // covers commands still being filled in or executed, which an empty ring would not show.
    while (m_queue.inUse.load() > 0) {
        // The render thread runs the queue itself: the commands could not run otherwise.
        if (IsRenderThread()) DrainQueue();
        if (m_queue.inUse.load() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Renderer::AbortCommandQueue()
{
    // A second call returns here and adds no further signals to the semaphore.
    if (m_queue.ready.IsAborted()) return;
    // The abort comes before the signals, so that a woken poster already sees it when it tests the
    // ring again.
    m_queue.ready.Abort();
    // Posters waiting for a slot wake up, see the abort and post nothing.
    for (int32_t i = 0; i < RenderCommandQueue::kSlots; ++i) m_queue.freeSlots.Signal();
}
