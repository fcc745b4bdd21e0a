// Pooled geometry buffers and the draw calls: packing into pool entries, the grace period of
// released buffers, rebuilds of changed blocks, the dynamic buffers, block draws with their base
// vertices and bind caching, quad batches, morph streams and the console-preview layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::RenderBufferRef;
using tvk::test::FakeRenderBlock;
using tvk::test::FakeRenderGeometry;
using tvk::test::FakeGeometrySet;
using tvk::test::RendererHarness;

// Blocks made of zeroed vertices and cyclic indices are uploaded through the renderer's command
// queue, and the tests then look at three things: the slot and offset written back into each
// block, the counters of the pool entries, and the calls the device logged. The fixture gives each
// test a fresh harness and renderer. Load must come before a draw of the block, and Frame lets
// time pass, since pending rebuilds run and grace periods count down with the frames. The expected
// strings follow from the sizes used here, 32 bytes a vertex and 2 bytes an index, so changing a
// block's size changes offsets, base vertices and start indices further down.
constexpr uint32_t kTwoMegabytes = 2097152;
constexpr uint32_t kHalfMegabyte = 524288;

// Makes a block whose indices stay within its vertices by wrapping round: Block(4, 2) gets the
// triangle indices 0, 1, 2, 3, 0, 1. The divisor is at least 1, so a block without vertices does
// not divide by zero.
FakeRenderBlock Block(uint32_t vertices, uint32_t triangles, uint32_t edges = 0)
{
    FakeRenderBlock block;
    block.vertices.assign(size_t(vertices) * 32, 0);
    for (uint32_t t = 0; t < triangles * 3; ++t) block.triangles.push_back(uint16_t(t % std::max(vertices, 1u)));
    for (uint32_t e = 0; e < edges * 2; ++e) block.edges.push_back(uint16_t(e % std::max(vertices, 1u)));
    return block;
}

size_t Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    // rfind from position 0 can match only at the very start, so the prefix is not searched for
    // inside the call text.
    return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// The harness owns the renderer; r and device are plain pointers borrowed from it and are good
// only as long as h lives.
class RendererBuffers : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<RendererHarness>();
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        device = r->GetD3DDevice();
    }

    // Posts the uploads of a block as the mesh loaders do (kind 1 into shared entries).
    void Load(FakeGeometrySet& set, int32_t index)
    {
        // The commands point straight into the vectors of this block, so the set must stay alive
        // and unchanged until they have run.
        FakeRenderBlock& b = set.blocks[size_t(index)];
        const struct {
            RQ_COMMAND::Handler handler;
            const void* data;
            uint32_t length, capacity;
            // At most one of the two flags is set: faces marks the triangle indices and edges the
            // edge indices, which share one handler and would otherwise look alike. Vertices set
            // neither.
            bool faces, edges;
        } streams[] = {{&Renderer::DoLoadVertexBuffer, b.vertices.data(), uint32_t(b.vertices.size()), kTwoMegabytes, false, false},
                       {&Renderer::DoLoadIndexBuffer, b.triangles.data(), uint32_t(b.triangles.size() * 2), kHalfMegabyte, true, false},
                       {&Renderer::DoLoadIndexBuffer, b.edges.data(), uint32_t(b.edges.size() * 2), kHalfMegabyte, false, true}};
        for (const auto& s : streams) {
            // An empty stream posts nothing, so a block without edges never gets an edge buffer.
            if (s.length == 0) continue;
            RQ_COMMAND* command = r->TakeCommandSlot();
            ASSERT_NE(command, nullptr);
            command->handler = s.handler;
            command->kind = 1;
            command->capacity = s.capacity;
            command->source = s.data;
            command->length = s.length;
            command->target = FakeRenderGeometry::Set(set);
            command->blockIndex = index;
            command->firstFlag = s.faces;
            command->secondFlag = s.edges;
            // The tests read the block's references right after Load, with no frame between, so
            // they count on the push running the command at once on this thread.
            r->PushCommandToQueue(command);
        }
    }

    // Runs an empty frame. The ASSERT macros leave only this helper when they fail, not the test
    // that called it.
    void Frame()
    {
        ASSERT_TRUE(r->BeginRendering(nullptr));
        ASSERT_TRUE(r->EndRendering(nullptr));
    }

    std::unique_ptr<RendererHarness> h;
    Renderer* r = nullptr;
    Device* device = nullptr;
};

TEST_F(RendererBuffers, BlocksOfOneKindPackIntoOneEntry)
{
    FakeGeometrySet set;
    // Each block takes 1000 * 32 = 32000 bytes of vertices, so the second starts at 32000 and the
    // entry ends up with 64000 used.
    set.blocks = {Block(1000, 10), Block(1000, 10)};
    Load(set, 0);
    Load(set, 1);
    const RenderBufferRef& first = set.blocks[0].vertexBuffer;
    const RenderBufferRef& second = set.blocks[1].vertexBuffer;
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(second.slot, 0);
    EXPECT_EQ(second.offset, 32000u);
    // Ten triangles are 30 indices of 2 bytes, which puts the second block's indices at byte 60.
    EXPECT_EQ(set.blocks[1].triangleBuffer.offset, 60u);
    const BufferPoolEntry& entry = r->GetVertexPoolEntry(0);
    EXPECT_EQ(entry.users, 2);
    EXPECT_EQ(entry.used, 64000u);
    EXPECT_EQ(entry.kind, 1u);
    EXPECT_EQ(entry.capacity, kTwoMegabytes);
    EXPECT_EQ(r->GetStatsVertexBufferCount(), 1u);
    EXPECT_EQ(r->GetStatsIndexBufferCount(), 1u);
    // A block that does not fit the room left gets an entry of its own.
    FakeGeometrySet big;
    // 65536 * 32 is 2097152, the full capacity of an entry. With 64000 bytes already taken in
    // entry 0 it has to go to entry 1, and it still fits there to the last byte.
    big.blocks = {Block(65536, 1)};
    Load(big, 0);
    EXPECT_EQ(big.blocks[0].vertexBuffer.slot, 1);
    EXPECT_EQ(r->GetVertexPoolEntry(1).used, kTwoMegabytes) << "exactly full";
}

TEST_F(RendererBuffers, LoadsIntoEntriesOutsideThePoolsOrPastTheirEndStoreNothing)
{
    FakeGeometrySet set;
    set.blocks = {Block(4, 2)};
    Load(set, 0);
    // The handler is called directly with a command on the stack, so the pool index reaches it as
    // given. One value is negative, one is 256 and one lies far beyond.
    for (int32_t slot : {-7, 256, 999}) {
        RQ_COMMAND command;
        command.poolIndex = slot;
        command.source = set.blocks[0].vertices.data();
        command.length = 32;
        r->DoLoadVertexBuffer(&command);
        // The handler's outcome is read from firstFlag, where 0 stands for nothing stored.
        EXPECT_EQ(command.firstFlag, 0) << slot;
    }
    RQ_COMMAND past;
    past.poolIndex = 0;
    // The range starts 16 bytes before the end and is 32 bytes long, so it runs 16 bytes over
    // although its start is valid.
    past.offset = kTwoMegabytes - 16;
    past.source = set.blocks[0].vertices.data();
    past.length = 32;
    r->DoLoadVertexBuffer(&past);
    EXPECT_EQ(past.firstFlag, 0);
    EXPECT_EQ(r->GetVertexPoolEntry(0).users, 1) << "nothing counted";
    // Unloading through a reference outside the pools changes nothing and clears the reference.
    set.blocks[0].triangleBuffer = {300, 0};
    EXPECT_TRUE(r->UnloadRenderBlockBuffers(FakeRenderGeometry::Set(set), 0));
    EXPECT_EQ(set.blocks[0].triangleBuffer.slot, -1);
    // The overwritten reference was the one counted in index entry 0, so unloading cannot find
    // that entry any more and its count stays at 1.
    EXPECT_EQ(r->GetIndexPoolEntry(0).users, 1);
}

TEST_F(RendererBuffers, ABufferDrawnThisFrameOutlivesItsLastReferenceByThreeFrames)
{
    FakeGeometrySet set;
    set.blocks = {Block(3, 1)};
    Load(set, 0);
    ASSERT_TRUE(r->BeginRendering(nullptr));
    r->SetCurrentRenderBlock(FakeRenderGeometry::Object(set), FakeRenderGeometry::Set(set), 0, FakeRenderGeometry::Block(set.blocks[0]));
    r->DrawPrimitiveTriangles();
    ASSERT_TRUE(r->EndRendering(nullptr));
    // Drawing sets the grace period to 3, and the end of the same frame does not count it down.
    EXPECT_EQ(r->GetVertexPoolEntry(0).keepAlive, 3u);
    // The block's reference is cleared at once; only the pool entry lives on.
    r->UnloadRenderBlockBuffers(FakeRenderGeometry::Set(set), 0);
    EXPECT_EQ(set.blocks[0].vertexBuffer.slot, -1);
    EXPECT_NE(r->GetVertexPoolEntry(0).buffer, nullptr) << "kept while the GPU may read it";
    Frame();
    Frame();
    EXPECT_NE(r->GetVertexPoolEntry(0).buffer, nullptr);
    // The third frame after the drawn one brings the count to its end: the buffer goes, the
    // entry's kind returns to 0 and the slot can be filled again.
    Frame();
    EXPECT_EQ(r->GetVertexPoolEntry(0).buffer, nullptr);
    EXPECT_EQ(r->GetVertexPoolEntry(0).kind, 0u);
    EXPECT_EQ(r->GetStatsVertexBufferCount(), 0u);
    // A buffer never drawn goes with its last reference.
    Load(set, 0);
    // This second load is not drawn before it is unloaded, so there is no grace period to wait
    // for.
    ASSERT_NE(r->GetIndexPoolEntry(0).buffer, nullptr);
    r->UnloadRenderBlockBuffers(FakeRenderGeometry::Set(set), 0);
    EXPECT_EQ(r->GetIndexPoolEntry(0).buffer, nullptr);
}

TEST_F(RendererBuffers, APendingRebuildFollowsItsBlockWhenRenumbered)
{
    FakeGeometrySet set;
    set.blocks = {Block(4, 2, 3), Block(4, 2, 3)};
    Load(set, 0);
    Load(set, 1);
    // Three calls, one list: the first puts block 0 on it, the second changes that item from 0 to
    // 1, and the third names block 7, which is not listed, and so adds nothing.
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 0);
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 0, 1);
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 7, 0);
    EXPECT_EQ(r->GetPendingRebuildCount(), 1u) << "renumbered, not added";
    Frame();
    // Only the renumbered block got a dedicated buffer of its own.
    EXPECT_EQ(r->GetVertexPoolEntry(uint32_t(set.blocks[1].vertexBuffer.slot)).kind, 3u);
    // Block 0 stays in the shared entry that Load gave it, which shows that the rebuild followed
    // the new number.
    EXPECT_NE(r->GetVertexPoolEntry(uint32_t(set.blocks[0].vertexBuffer.slot)).kind, 3u);
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 0);
    // The reset empties the list without rebuilding, so block 0, listed just before, is forgotten.
    r->UpdateRenderBlocksReset();
    EXPECT_EQ(r->GetPendingRebuildCount(), 0u);
}

TEST_F(RendererBuffers, ChangedBlocksAreRebuiltOnceAtTheNextFrameStart)
{
    FakeGeometrySet set;
    // The second block has vertices but no triangles, the case in which an update unloads instead
    // of listing.
    set.blocks = {Block(4, 2, 3), Block(4, 0)};
    Load(set, 0);
    Load(set, 1);
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 1);
    EXPECT_EQ(r->GetPendingRebuildCount(), 0u) << "a block without triangles is unloaded at once";
    EXPECT_EQ(set.blocks[1].vertexBuffer.slot, -1);
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 0);
    r->UpdateRenderBlock(FakeRenderGeometry::Set(set), 0);
    EXPECT_EQ(r->GetPendingRebuildCount(), 1u) << "listed once";
    Frame();
    EXPECT_EQ(r->GetPendingRebuildCount(), 0u);
    const FakeRenderBlock& rebuilt = set.blocks[0];
    ASSERT_GE(rebuilt.vertexBuffer.slot, 0);
    EXPECT_EQ(rebuilt.vertexBuffer.offset, 0u);
    EXPECT_EQ(r->GetVertexPoolEntry(uint32_t(rebuilt.vertexBuffer.slot)).kind, 3u) << "a dedicated buffer";
    // A dedicated buffer is exactly as large as its data: 4 vertices of 32 bytes make 128, 2
    // triangles make 6 indices or 12 bytes, and 3 edges also make 6 indices or 12 bytes.
    EXPECT_EQ(r->GetVertexPoolEntry(uint32_t(rebuilt.vertexBuffer.slot)).capacity, 4u * 32);
    EXPECT_EQ(r->GetIndexPoolEntry(uint32_t(rebuilt.triangleBuffer.slot)).capacity, 12u);
    EXPECT_EQ(r->GetIndexPoolEntry(uint32_t(rebuilt.edgeBuffer.slot)).capacity, 12u);
    // Both index streams are 12 bytes long, so sizes alone would not tell whether they had been
    // put into one buffer.
    EXPECT_NE(rebuilt.triangleBuffer.slot, rebuilt.edgeBuffer.slot);
}

TEST_F(RendererBuffers, DynamicLocksAppendAfterTheCursorAndRewindWhenFull)
{
    std::vector<std::string> calls;
    device->SetCallLog(&calls);
    void* data = nullptr;
    // The returned value is the first vertex in units of the stride, not a byte offset. With
    // stride 1 the two are the same, and the cursor stands at byte 100 afterwards.
    EXPECT_EQ(r->LockDynamicVertexBuffer(100, 1, &data), 0u);
    r->UnlockDynamicVertexBuffer();
    // Byte 100 is no multiple of 24, so the start is rounded up to 5 * 24 = 120. The 240 bytes
    // locked there move the cursor to 360.
    EXPECT_EQ(r->LockDynamicVertexBuffer(10, 24, &data), 5u) << "cursor 100, stride 24";
    ASSERT_NE(data, nullptr);
    r->UnlockDynamicVertexBuffer();
    // 2097152 / 24 is 87381 whole vertices, or 2097144 bytes. They fit the buffer but not the room
    // behind byte 360, so the lock starts over at 0.
    EXPECT_EQ(r->LockDynamicVertexBuffer(kTwoMegabytes / 24, 24, &data), 0u) << "does not fit: from the start";
    r->UnlockDynamicVertexBuffer();
    // A request one byte too large answers 0, just like a lock at the start; only the null pointer
    // tells them apart. It locks nothing, which is why three locks are counted below.
    EXPECT_EQ(r->LockDynamicVertexBuffer(kTwoMegabytes + 1, 1, &data), 0u);
    EXPECT_EQ(data, nullptr) << "larger than the buffer: nothing";
    device->SetCallLog(nullptr);
    ASSERT_EQ(Count(calls, "Lock "), 3u);
    std::vector<std::string> locks;
    // The word after "Lock " names the buffer and is cut off, leaving offset, size and flags. The
    // flags are 0x1000 while appending and change to 0x2000 on the lock that rewinds.
    for (const std::string& c : calls)
        if (c.rfind("Lock ", 0) == 0) locks.push_back(c.substr(c.find(' ', 5) + 1));
    EXPECT_EQ(locks[0], "0 100 0x1000");
    EXPECT_EQ(locks[1], "120 240 0x1000");
    EXPECT_EQ(locks[2], "0 " + std::to_string(kTwoMegabytes / 24 * 24) + " 0x2000");
}

TEST_F(RendererBuffers, PlainDrawsReachTheirBlockThroughTheBaseVertexAndBindOnce)
{
    FakeGeometrySet set;
    set.blocks = {Block(100, 1), Block(10, 2), Block(0, 0)};
    Load(set, 0);
    Load(set, 1);
    // Block 0 fills 100 * 32 = 3200 bytes ahead of it.
    ASSERT_EQ(set.blocks[1].vertexBuffer.offset, 3200u);
    std::vector<std::string> calls;
    device->SetCallLog(&calls);
    // Block 1 is drawn first, so its non-zero base vertex has to be right on the first bind, and
    // going back to block 0 must not bind again.
    r->SetCurrentRenderBlock(FakeRenderGeometry::Object(set), FakeRenderGeometry::Set(set), 1, FakeRenderGeometry::Block(set.blocks[1]));
    r->DrawPrimitiveTriangles();
    r->SetCurrentRenderBlock(FakeRenderGeometry::Object(set), FakeRenderGeometry::Set(set), 0, FakeRenderGeometry::Block(set.blocks[0]));
    r->DrawPrimitiveTriangles();
    r->SetCurrentRenderBlock(FakeRenderGeometry::Object(set), FakeRenderGeometry::Set(set), 2, FakeRenderGeometry::Block(set.blocks[2]));
    r->DrawPrimitiveTriangles();  // empty: nothing
    r->DrawPrimitiveEdges();
    device->SetCallLog(nullptr);
    EXPECT_EQ(Count(calls, "SetStreamSource 0"), 1u);
    // Both blocks lie in the same vertex and index entries, so changing blocks changes only the
    // arguments of the draw.
    EXPECT_EQ(Count(calls, "SetIndices"), 1u);
    ASSERT_EQ(Count(calls, "DrawIndexedPrimitive"), 2u);
    // After the primitive type come base vertex, lowest index, vertex count, start index and
    // triangle count.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawIndexedPrimitive 4 100 0 10 3 2"), calls.end())
        << "base vertex 3200 / 32, start index 6 / 2";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawIndexedPrimitive 4 0 0 100 0 1"), calls.end());
}

TEST_F(RendererBuffers, MorphDrawsBindFourTargetsAndTheirWeights)
{
    FakeGeometrySet set;
    set.blocks = {Block(8, 2)};
    set.targets.resize(2);
    set.targets[0].Fill(8, 1);
    set.targets[0].scale = 2.0f;
    set.targets[1].Fill(8, 2);
    set.targets[1].scale = 4.0f;
    // Each of the four places names a target by its index, with -1 for none. The order 1, none, 0,
    // none puts the second target first, so a draw that ignored the indices would show.
    set.state.indices[0] = 1;
    set.state.indices[1] = -1;
    set.state.indices[2] = 0;
    set.state.indices[3] = -1;
    set.state.weights[0] = 0.5f;
    // The places without a target still carry weights, 0.9 here and 0.75 in the last one, so a
    // renderer that failed to force them to 0 would be caught.
    set.state.weights[1] = 0.9f;
    set.state.weights[2] = 0.25f;
    set.state.weights[3] = 0.75f;
    Load(set, 0);
    for (auto& target : set.targets) {
        // The cast holds only while the fake target keeps the memory layout of MORPH_TARGET.
        EXPECT_TRUE(r->LoadMorphTargetBuffers(reinterpret_cast<MORPH_TARGET*>(&target)));
        EXPECT_EQ(target.data, nullptr) << "the upload took the data over";
    }
    // Eight vertices of 8 bytes each take 64 bytes, so the second target follows the first at 64.
    ASSERT_EQ(set.targets[1].buffer.offset, 64u) << "both in one kind-2 entry";
    std::vector<std::string> calls;
    device->SetCallLog(&calls);
    r->SetCurrentRenderBlock(FakeRenderGeometry::Object(set), FakeRenderGeometry::Set(set), 0, FakeRenderGeometry::Block(set.blocks[0]));
    r->DrawPrimitiveTrianglesMorph();
    device->SetCallLog(nullptr);
    // Constants are read as single floats, four to a register: register 10 starts at c[40] and
    // register 11 at c[44].
    const float* c = device->GetVertexShaderConstants();
    EXPECT_FLOAT_EQ(c[40], 4.0f * 0.5f) << "register 10: scale times weight";
    EXPECT_FLOAT_EQ(c[41], 0.0f) << "no target: weight 0";
    EXPECT_FLOAT_EQ(c[42], 2.0f * 0.25f);
    EXPECT_FLOAT_EQ(c[43], 0.0f);
    EXPECT_FLOAT_EQ(c[44], 0.5f) << "register 11: the weights";
    EXPECT_FLOAT_EQ(c[46], 0.25f);
    // Buffers appear in the log by serial number, so the expected text has to be put together from
    // the entry's buffer.
    const std::string serial = std::to_string(r->GetVertexPoolEntry(uint32_t(set.targets[0].buffer.slot)).buffer->serial());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetStreamSource 2 #" + serial + " 64 8"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetStreamSource 3 #" + serial + " 64 8"), calls.end())
        << "a missing target repeats the previous one";
    // Stream 4 belongs to the third place, which names target 0 and therefore starts at offset 0.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetStreamSource 4 #" + serial + " 0 8"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawIndexedPrimitive 4 0 0 8 0 2"), calls.end());
}

TEST_F(RendererBuffers, QuadBatchesDrawTwoTrianglesAQuadFromIndexZero)
{
    std::vector<std::string> calls;
    device->SetCallLog(&calls);
    void* room = r->BeginDrawQuads(33, 3, 16);
    // Three quads of four vertices at 16 bytes each; the returned memory is valid for writing
    // until EndDrawQuads.
    ASSERT_NE(room, nullptr);
    std::memset(room, 0, 12 * 16);  // room for 12 vertices
    EXPECT_EQ(r->BeginDrawQuads(33, 1, 16), nullptr) << "one batch at a time";
    r->EndDrawQuads();
    void* lines = r->BeginDrawRects(32, 2, 8);
    ASSERT_NE(lines, nullptr);
    std::memset(lines, 0, 8 * 8);
    r->EndDrawRects();
    device->SetCallLog(nullptr);
    // The batch before has been ended, so the refusal here comes from the size and not from an
    // open batch.
    EXPECT_EQ(r->BeginDrawQuads(33, Renderer::kQuadBatchMax + 1, 16), nullptr) << "beyond the index buffer's reach";
    std::vector<std::string> draws;
    for (const std::string& call : calls)
        if (call.rfind("DrawIndexedPrimitive", 0) == 0) draws.push_back(call);
    ASSERT_EQ(draws.size(), 2u);
    // 12 vertices and 6 triangles for three quads, with start index 0.
    EXPECT_EQ(draws[0], "DrawIndexedPrimitive 4 0 0 12 0 6");
    EXPECT_EQ(draws[1].substr(0, 23), "DrawIndexedPrimitive 2 ");
    // The tail reads lowest index 0, 8 vertices, start index 0 and 8 lines for two rectangles. The
    // base vertex in front of it is left unchecked.
    EXPECT_EQ(draws[1].substr(draws[1].size() - 7), "0 8 0 8") << "four lines a rectangle";
}

// Draws block 0 of the set in the console layout 59 over the whole target and answers the colour
// of a pixel.
uint32_t DrawPreview(Renderer& r, FakeGeometrySet& set)
{
    Device& d = *r.GetD3DDevice();
    // The vertex shader swaps the first and third colour components, so the pixel read back
    // depends on the order in which the renderer stores them.
    const char* vs = "//tvk:vs\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 v;\n"
                     "void vsMain() { tvkSetPosition(vec4(in_POSITION0.xyz, 1.0)); v = in_COLOR0.zyxw; }\n";
    const char* ps = "//tvk:ps\nin vec4 v;\nvoid psMain() { oC0 = v; }\n";
    VertexShader* vertex = d.CreateVertexShader(vs, uint32_t(std::strlen(vs)));
    PixelShader* pixel = d.CreatePixelShader(ps, uint32_t(std::strlen(ps)));
    d.SetVertexShader(vertex);
    d.SetPixelShader(pixel);
    // Without depth test and culling neither the triangle's depth nor its winding can hide it.
    d.SetRenderState(RS::ZEnable, 0);
    d.SetRenderState(RS::CullMode, Cull::None);
    r.SetCurrentRenderBlock(FakeRenderGeometry::Object(set), FakeRenderGeometry::Set(set), 0, FakeRenderGeometry::Block(set.blocks[0]));
    r.DrawPrimitiveTrianglesWii(59);
    Surface* target = d.GetRenderTarget(0);
    // The target is copied to a system-memory surface of the same size and format, which can then
    // be locked for reading.
    Surface* copy = d.CreateOffscreenPlainSurface(target->width(), target->height(), Format::A8R8G8B8, Pool::SystemMem);
    d.GetRenderTargetData(target, copy);
    LockedRect locked;
    copy->LockRect(locked, nullptr, Lock::ReadOnly);
    const uint32_t pixelValue = static_cast<const uint32_t*>(locked.bits)[10 * target->width() + 10];
    copy->UnlockRect();
    copy->Release();
    vertex->Release();
    pixel->Release();
    return pixelValue;
}

TEST_F(RendererBuffers, ConsolePreviewColoursComeFromVertexLightingOrAreMagentaGrey)
{
    FakeGeometrySet set;
    set.blocks = {Block(3, 1)};
    // A triangle over the whole target in clip space.
    const float corners[3][3] = {{-1.0f, -1.0f, 0.5f}, {3.0f, -1.0f, 0.5f}, {-1.0f, 3.0f, 0.5f}};
    // The position is the first 12 bytes of the 32-byte vertex; the rest stays zero. The long side
    // of the triangle runs through the corner (1, 1), so the whole square from -1 to 1 is covered.
    for (int v = 0; v < 3; ++v) std::memcpy(&set.blocks[0].vertices[size_t(v) * 32], corners[v], 12);
    ASSERT_TRUE(r->BeginRendering(h->window->get()));
    // The block has no lighting yet, so this is the fallback colour.
    EXPECT_EQ(DrawPreview(*r, set), 0xFF800080u);
    const uint16_t white565[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    // The block only points at the local array, which has to outlive the draw below.
    set.blocks[0].lighting = white565;
    // Shifting the full 5-bit value gives 31 * 8 = 0xF8 and the full 6-bit value 63 * 4 = 0xFC, so
    // white does not reach 0xFF.
    EXPECT_EQ(DrawPreview(*r, set), 0xFFF8FCF8u) << "5:6:5 widened without repeating bits";
    ASSERT_TRUE(r->EndRendering(nullptr));
    // A block larger than the conversion arrays is not drawn.
    FakeGeometrySet huge;
    // One vertex above the limit is enough to be refused, in layout 59 as well as 60.
    huge.blocks = {Block(Renderer::kConversionVertices + 1, 1)};
    std::vector<std::string> calls;
    device->SetCallLog(&calls);
    r->SetCurrentRenderBlock(FakeRenderGeometry::Object(huge), FakeRenderGeometry::Set(huge), 0, FakeRenderGeometry::Block(huge.blocks[0]));
    r->DrawPrimitiveTrianglesWii(59);
    r->DrawPrimitiveTrianglesWii(60);
    device->SetCallLog(nullptr);
    // The short prefix counts every logged call that begins with "Draw", whichever draw call it
    // is.
    EXPECT_EQ(Count(calls, "Draw"), 0u);
}

}  // namespace
