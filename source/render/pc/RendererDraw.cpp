// RendererDraw.cpp: the vertex declarations, the draws of mesh render blocks (plain, morphed,
// furred and the console-preview layouts) and the immediate draws through the dynamic buffers and
// the quad and rectangle batches.
#include <algorithm>
#include <cstring>
#include <vector>

#include "render/Renderer.h"

namespace {

using namespace tvk::gfx;
using tvk::RenderBlockView;
using tvk::RenderBufferRef;

// The size covers a 12-byte position and five 4-byte elements, as laid out in BlockStatic and
// BlockSkinned. It also serves as the stream stride, the divisor that turns a buffer offset into a
// base vertex, and the step through the source vertices in DrawConsolePreview, so a change of
// layout touches all of these.
constexpr uint32_t kBlockVertexBytes = 32;
constexpr uint32_t kStreamBytes = 8;  // fur and morph elements
constexpr uint32_t kFirstConsoleLayout = 56;
// Indexed by declaration minus 56. Each stride must equal the end of the last element in the
// matching entry of DeclarationTable: declaration 57, for example, ends with a 4-byte normal at
// offset 24, hence 28.
constexpr uint32_t kConsoleStrides[4] = {24, 28, 20, 24};
// Colour of console-preview vertices of objects without vertex lighting.
constexpr uint32_t kUnlitPreviewColor = 0xFF800080u;
// Floats of the per-object constant block holding the morph weights.
constexpr uint32_t kMorphScaledWeights = 40;
constexpr uint32_t kMorphWeights = 44;
// A shader register holds four floats, so float 40 of the object constants is register 10, and the
// unscaled weights from float 44 fall in register 11. The three constants have to move together.
constexpr uint32_t kMorphRegister = 10;

VertexElement E(uint16_t stream, uint16_t offset, uint8_t type, uint8_t usage, uint8_t index)
{
    return {stream, offset, type, 0, usage, index};
}

using Elements = std::vector<VertexElement>;

Elements BlockStatic()
{
    using namespace tvk::gfx::DeclType;
    using namespace tvk::gfx::DeclUsage;
    return {E(0, 0, Float3, Position, 0), E(0, 12, UByte4N, Normal, 0), E(0, 16, UByte4N, Tangent, 1),
            E(0, 20, Short2, TexCoord, 1), E(0, 24, UByte4N, Tangent, 0), E(0, 28, Short2, TexCoord, 0)};
}

// Same 32 bytes as the static layout, but bytes 16 to 23 hold bone indices and weights where
// BlockStatic has tangent 1 and texture coordinate 1.
Elements BlockSkinned()
{
    using namespace tvk::gfx::DeclType;
    using namespace tvk::gfx::DeclUsage;
    return {E(0, 0, Float3, Position, 0),     E(0, 12, UByte4N, Normal, 0),     E(0, 16, UByte4, BlendIndices, 0),
            E(0, 20, UByte4N, BlendWeight, 0), E(0, 24, UByte4N, Tangent, 0), E(0, 28, Short2, TexCoord, 0)};
}

Elements With(Elements base, const Elements& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Four targets, each in a stream of its own from 2 to 5, with an 8-byte element of position and
// normal. Usage indices start at 1 because index 0 belongs to the base vertex in stream 0.
// BindMorphStreams relies on the same numbering when it binds target k to stream 2 + k.
Elements Morph()
{
    Elements morph;
    for (uint8_t n = 1; n <= 4; ++n) {
        morph.push_back(E(uint16_t(n + 1), 0, DeclType::UByte4N, DeclUsage::Position, n));
        morph.push_back(E(uint16_t(n + 1), 4, DeclType::UByte4N, DeclUsage::Normal, n));
    }
    return morph;
}

// The extra tangent and texture coordinate read from stream 1, which BindFurStream fills. The
// usage indices are parameters because a usage and index pair may occur only once in a
// declaration: static blocks already use index 1 and so take 2, while skinned blocks have index 1
// free.
Elements StreamOne(uint8_t tangent, uint8_t texcoord)
{
    return {E(1, 0, DeclType::UByte4N, DeclUsage::Tangent, tangent), E(1, 4, DeclType::Short2, DeclUsage::TexCoord, texcoord)};
}

// The element list of each created declaration index.
std::vector<std::pair<uint32_t, Elements>> DeclarationTable()
{
    using namespace tvk::gfx::DeclType;
    using namespace tvk::gfx::DeclUsage;
    std::vector<std::pair<uint32_t, Elements>> table;
    for (uint32_t index : {0u, 4u, 5u, 6u}) table.push_back({index, BlockStatic()});
    table.push_back({1, With(BlockStatic(), Morph())});
    table.push_back({2, BlockSkinned()});
    table.push_back({3, With(BlockSkinned(), Morph())});
    table.push_back({7, {E(0, 0, Float4, Position, 0), E(0, 16, UByte4, TexCoord, 0), E(0, 20, Short2, TexCoord, 1),
                         E(0, 24, Short2, TexCoord, 2), E(0, 28, Short2, TexCoord, 3)}});
    table.push_back({8, With(BlockStatic(), StreamOne(2, 2))});
    table.push_back({9, With(With(BlockStatic(), StreamOne(2, 2)), Morph())});
    table.push_back({10, With(BlockSkinned(), StreamOne(1, 1))});
    table.push_back({11, With(With(BlockSkinned(), StreamOne(1, 1)), Morph())});
    table.push_back({32, {E(0, 0, Float2, Position, 0)}});
    // Declarations 33 to 37 carry one to five texture coordinate sets after a 2D position. With
    // two sets, index 34 gets coordinates at offsets 8 and 16, so its vertices are 24 bytes long.
    for (uint32_t sets = 1; sets <= 5; ++sets) {
        Elements elements{E(0, 0, Float2, Position, 0)};
        for (uint32_t k = 0; k < sets; ++k) elements.push_back(E(0, uint16_t(8 + 8 * k), Float2, TexCoord, uint8_t(k)));
        table.push_back({32 + sets, elements});
    }
    table.push_back({40, {E(0, 0, Float3, Position, 0)}});
    table.push_back({41, {E(0, 0, Float3, Position, 0), E(0, 12, Float2, TexCoord, 0)}});
    table.push_back({42, {E(0, 0, Float3, Position, 0), E(0, 12, Float2, TexCoord, 0), E(0, 20, Float2, TexCoord, 1)}});
    table.push_back({48, {E(0, 0, Float3, Position, 0), E(0, 12, UByte4N, DeclUsage::Color, 0)}});
    table.push_back({49, {E(0, 0, Float3, Position, 0), E(0, 12, UByte4N, DeclUsage::Color, 0), E(0, 16, Float2, TexCoord, 0)}});
    table.push_back({50, {E(0, 0, Float3, Position, 0), E(0, 12, UByte4N, DeclUsage::Color, 0), E(0, 16, UByte4N, DeclUsage::Color, 1),
                          E(0, 20, UByte4N, DeclUsage::Color, 2)}});
    table.push_back({56, {E(0, 0, Float3, Position, 0), E(0, 12, Short2, TexCoord, 0), E(0, 16, Short2, TexCoord, 1),
                          E(0, 20, UByte4N, Normal, 0)}});
    table.push_back({57, {E(0, 0, Float3, Position, 0), E(0, 12, Short2, TexCoord, 0), E(0, 16, UByte4, BlendIndices, 0),
                          E(0, 20, UByte4N, BlendWeight, 0), E(0, 24, UByte4N, Normal, 0)}});
    table.push_back({58, {E(0, 0, Float3, Position, 0), E(0, 12, Short2, TexCoord, 0), E(0, 16, Short2, TexCoord, 1)}});
    table.push_back({59, {E(0, 0, Float3, Position, 0), E(0, 12, Short2, TexCoord, 0), E(0, 16, Short2, TexCoord, 1),
                          E(0, 20, UByte4N, DeclUsage::Color, 0)}});
    return table;
}

void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

}  // namespace

bool Renderer::CreateDeclarations()
{
    // The device receives only a pointer and no count, so each list is copied and closed with the
    // end marker before it is passed on. The first failure stops the loop and leaves the
    // declarations made so far in the array.
    for (const auto& [index, elements] : DeclarationTable()) {
        Elements list = elements;
        list.push_back(kDeclEnd);
        m_declarations[index] = m_device->CreateVertexDeclaration(list.data());
        if (!m_declarations[index]) return false;
    }
    return true;
}

VertexDeclaration* Renderer::GetVertexDeclaration(uint32_t index) const
{
    return index < kDeclarationCount ? m_declarations[index] : nullptr;
}

// Selects what the following block draws work on. Only the pointers are stored, and they are
// looked up again at each draw, so the objects must outlive those draws. The object, set and index
// matter for morph targets and vertex lighting; the block itself supplies the buffers and counts.
void Renderer::SetCurrentRenderBlock(RenderableObject* object, GeometrySet* set, int32_t blockIndex, RENDER_BLOCK* block)
{
    m_currentObject = object;
    m_currentSet = set;
    m_currentBlockIndex = blockIndex;
    m_currentBlock = block;
}

// ---------------------------------------------------------------------------------------------
// Render-block draws

bool Renderer::BindPoolStream(uint32_t stream, const RenderBufferRef* ref, uint32_t stride)
{
    if (!ref || ref->slot < 0 || uint32_t(ref->slot) >= kPoolSlots) return false;
    std::lock_guard<std::mutex> guard(m_poolLock);
    BufferPoolEntry& entry = m_vertexPool[size_t(ref->slot)];
    if (!entry.buffer) return false;
    m_device->SetStreamSource(stream, static_cast<VertexBuffer*>(entry.buffer), ref->offset, stride);
    // Each use sets the count back to its full value.
    entry.keepAlive = kKeepAliveFrames;
    return true;
}

// Binds stream 0 and the index buffer for a block, skipping device calls when m_bound shows the
// same binding is already in place. Both slots are checked before anything is bound, so a false
// result leaves the device and m_bound untouched.
bool Renderer::BindBlockStreams(const RenderBlockView& block, bool edges, bool atOffset)
{
    const RenderBufferRef* vertices = block.vertexBuffer;
    const RenderBufferRef* indices = edges ? block.edgeBuffer : block.triangleBuffer;
    if (!vertices || !indices) return false;
    std::lock_guard<std::mutex> guard(m_poolLock);
    if (vertices->slot < 0 || uint32_t(vertices->slot) >= kPoolSlots || !m_vertexPool[size_t(vertices->slot)].buffer)
        return false;
    if (indices->slot < 0 || uint32_t(indices->slot) >= kPoolSlots || !m_indexPool[size_t(indices->slot)].buffer)
        return false;
    // Plain draws bind at offset 0 and reach the block through the base vertex; morph and fur
    // draws bind at the block's offset. The bound words record what is really bound.
    BufferPoolEntry& vertexEntry = m_vertexPool[size_t(vertices->slot)];
    const int32_t offset = atOffset ? int32_t(vertices->offset) : 0;
    if (m_bound.vertexSlot != vertices->slot || m_bound.vertexOffset != offset) {
        m_device->SetStreamSource(0, static_cast<VertexBuffer*>(vertexEntry.buffer), uint32_t(offset), kBlockVertexBytes);
        m_bound.vertexSlot = vertices->slot;
        m_bound.vertexOffset = offset;
    }
    // Renewed even when the binding was skipped, since a buffer that stays bound over many draws
    // is still in use.
    vertexEntry.keepAlive = kKeepAliveFrames;
    BufferPoolEntry& indexEntry = m_indexPool[size_t(indices->slot)];
    // Only the slot is compared: the index buffer is bound whole, and DrawBlock reaches the
    // block's indices through the start index.
    if (m_bound.indexSlot != indices->slot) {
        m_device->SetIndices(static_cast<IndexBuffer*>(indexEntry.buffer));
        m_bound.indexSlot = indices->slot;
    }
    indexEntry.keepAlive = kKeepAliveFrames;
    return true;
}

// Picks the target for morph slot k and writes its two weights into the object constants, one
// multiplied by the target's scale and one as given. With scale 0.5 and weight 0.8, float 40 + k
// becomes 0.4 and float 44 + k becomes 0.8.
MORPH_TARGET* Renderer::SelectMorphTarget(uint32_t k, MorphTargets* targets, const tvk::MorphStateView& state,
                                          MORPH_TARGET* previous)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    MORPH_TARGET* target = nullptr;
    // Slot 0 is looked up even when its index is -1, because it has no previous target to fall
    // back on. If it finds none, the null result makes BindMorphStreams fail, unless a later slot
    // is reached first by its own lookup, and the null slot 0 still stops the draw.
    if (geometry && (k == 0 || state.indices[k] != -1)) target = geometry->GetMorphTargetAt(targets, state.indices[k]);
    if (k > 0 && !target) {
        // No target: the stream keeps a valid buffer (the previous target) with weight 0.
        m_objectConstants[kMorphScaledWeights + k] = 0.0f;
        m_objectConstants[kMorphWeights + k] = 0.0f;
        return previous;
    }
    tvk::MorphTargetView view;
    // A target whose view cannot be read counts as unscaled.
    const float scale = target && geometry->GetMorphTarget(target, view) ? view.scale : 1.0f;
    m_objectConstants[kMorphScaledWeights + k] = scale * state.weights[k];
    m_objectConstants[kMorphWeights + k] = state.weights[k];
    return target;
}

MORPH_TARGET* Renderer::GetMorphTarget0(MorphTargets* targets, const tvk::MorphStateView& state)
{
    return SelectMorphTarget(0, targets, state, nullptr);
}
MORPH_TARGET* Renderer::GetMorphTarget1(MorphTargets* targets, const tvk::MorphStateView& state, MORPH_TARGET* previous)
{
    return SelectMorphTarget(1, targets, state, previous);
}
MORPH_TARGET* Renderer::GetMorphTarget2(MorphTargets* targets, const tvk::MorphStateView& state, MORPH_TARGET* previous)
{
    return SelectMorphTarget(2, targets, state, previous);
}
MORPH_TARGET* Renderer::GetMorphTarget3(MorphTargets* targets, const tvk::MorphStateView& state, MORPH_TARGET* previous)
{
    return SelectMorphTarget(3, targets, state, previous);
}

// Resolves the four targets of the current block, uploads their weights and binds their streams.
// On false, some streams may already have been changed, and DrawBlock then gives up the draw.
bool Renderer::BindMorphStreams()
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    if (!geometry) return false;
    MorphTargets* targets = geometry->GetMorphTargets(m_currentSet, m_currentBlockIndex);
    tvk::MorphStateView state;
    if (!targets || !geometry->GetMorphState(m_currentObject, m_currentBlockIndex, state)) return false;
    MORPH_TARGET* chosen[4];
    // The order matters: each call hands its result to the next as the fallback. If only slots 0
    // and 1 have targets, slots 2 and 3 repeat the target of slot 1 with weight 0, so the
    // declaration finds data in all its streams.
    chosen[0] = GetMorphTarget0(targets, state);
    chosen[1] = GetMorphTarget1(targets, state, chosen[0]);
    chosen[2] = GetMorphTarget2(targets, state, chosen[1]);
    chosen[3] = GetMorphTarget3(targets, state, chosen[2]);
    // Two registers cover floats 40 to 47, both sets of weights. The upload has to follow the four
    // selections, which write those floats.
    m_device->SetVertexShaderConstantF(kMorphRegister, m_objectConstants + kMorphScaledWeights, 2);
    for (uint32_t k = 0; k < 4; ++k) {
        tvk::MorphTargetView view;
        if (!chosen[k] || !geometry->GetMorphTarget(chosen[k], view) || !BindPoolStream(2 + k, view.buffer, kStreamBytes))
            return false;
    }
    return true;
}

bool Renderer::BindFurStream(const RenderBlockView& block) { return BindPoolStream(1, block.furBuffer, kStreamBytes); }

// Common path of the eight block draws. It sets no vertex declaration, so the caller must already
// have set one that reads exactly the streams bound here: 0 for the block, 1 for fur, 2 to 5 for
// morphing.
void Renderer::DrawBlock(bool edges, bool morph, bool fur)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    RenderBlockView block;
    if (!m_device || !geometry || !m_currentBlock || !geometry->GetRenderBlock(m_currentBlock, block)) return;
    const uint32_t primitives = edges ? block.edgeCount : block.triangleCount;
    // The plain and fur draws skip empty blocks; the morph draws do not test.
    if (!morph && (block.vertexCount == 0 || primitives == 0)) return;
    const bool atOffset = morph || fur;
    if (!BindBlockStreams(block, edges, atOffset)) return;
    if (fur && !BindFurStream(block)) return;
    if (morph && !BindMorphStreams()) return;
    const RenderBufferRef* indices = edges ? block.edgeBuffer : block.triangleBuffer;
    // The base vertex is added to the index for every stream. A plain block at byte 6400 draws
    // from base vertex 200; with fur or morph streams, which start at their own offsets, that base
    // would skip 200 of their elements too, so stream 0 takes the offset instead and the base is
    // 0. The plain path needs vertex offsets that are multiples of 32.
    const int32_t baseVertex = atOffset ? 0 : int32_t(block.vertexBuffer->offset / kBlockVertexBytes);
    // Index offsets are in bytes and indices are 16 bits wide, so halving gives the start index.
    m_device->DrawIndexedPrimitive(edges ? PrimitiveType::LineList : PrimitiveType::TriangleList, baseVertex, 0,
                                   block.vertexCount, indices->offset / 2, primitives);
}

void Renderer::DrawPrimitiveTriangles(uint32_t) { DrawBlock(false, false, false); }
void Renderer::DrawPrimitiveTrianglesMorph(uint32_t) { DrawBlock(false, true, false); }
void Renderer::DrawPrimitiveTrianglesFur(uint32_t) { DrawBlock(false, false, true); }
void Renderer::DrawPrimitiveTrianglesFurMorph(uint32_t) { DrawBlock(false, true, true); }
void Renderer::DrawPrimitiveEdges(uint32_t) { DrawBlock(true, false, false); }
void Renderer::DrawPrimitiveEdgesMorph(uint32_t) { DrawBlock(true, true, false); }
void Renderer::DrawPrimitiveEdgesFur(uint32_t) { DrawBlock(true, false, true); }
void Renderer::DrawPrimitiveEdgesFurMorph(uint32_t) { DrawBlock(true, true, true); }

// Rebuilds the block's vertices in system memory in one of the layouts 56 to 59 and draws them
// through the dynamic buffers, without using the pool. The source bytes are not checked against
// the layout: 57 reads bone data and so needs a skinned block, while the other three read texture
// coordinate 1 from a static one.
void Renderer::DrawConsolePreview(uint32_t declaration, bool edges)
{
    tvk::RenderGeometrySeam* geometry = tvk::RenderGeometrySeam::Installed();
    RenderBlockView block;
    if (!m_device || !geometry || !m_currentBlock || !geometry->GetRenderBlock(m_currentBlock, block)) return;
    const uint32_t primitives = edges ? block.edgeCount : block.triangleCount;
    const uint16_t* indices = edges ? block.edges : block.triangles;
    if (block.vertexCount == 0 || primitives == 0 || !block.vertices || !indices) return;
    // Tested before the subtraction below, which would wrap for smaller values, and before the
    // result indexes the strides and conversion arrays.
    if (declaration < kFirstConsoleLayout || declaration > kFirstConsoleLayout + 3) return;
    // The conversion arrays hold 16,384 vertices; a larger block is not drawn.
    if (block.vertexCount > kConversionVertices) return;
    const uint32_t layout = declaration - kFirstConsoleLayout;
    const uint32_t stride = kConsoleStrides[layout];
    uint8_t* out = m_conversion[layout].get();
    const uint16_t* lighting =
        layout == 3 ? geometry->GetVertexLightingData(m_currentObject, m_currentBlockIndex) : nullptr;
    for (uint32_t v = 0; v < block.vertexCount; ++v, out += stride) {
        const uint8_t* in = block.vertices + size_t(v) * kBlockVertexBytes;
        std::memcpy(out, in, 12);           // position
        std::memcpy(out + 12, in + 28, 4);  // texture coordinate 0
        switch (layout) {
        case 0:
            std::memcpy(out + 16, in + 20, 4);  // texture coordinate 1
            std::memcpy(out + 20, in + 12, 4);  // normal
            break;
        case 1:
            std::memcpy(out + 16, in + 16, 8);  // bone indices and weights
            std::memcpy(out + 24, in + 12, 4);  // normal
            break;
        case 2: std::memcpy(out + 16, in + 20, 4); break;
        case 3: {
            std::memcpy(out + 16, in + 20, 4);
            uint32_t color = kUnlitPreviewColor;
            if (lighting) {
                const uint16_t c = lighting[v];
                // Widens a 5-6-5 colour to eight bits a channel by shifting, with the low bits
                // left at zero and alpha set to 255. The value 0xFFFF becomes 0xFFF8FCF8, so full
                // intensity comes out slightly below 255.
                color = 0xFF000000u | uint32_t((c >> 11) & 31) << 19 | uint32_t((c >> 5) & 63) << 10 |
                        uint32_t(c & 31) << 3;
            }
            Store32(out + 20, color);
            break;
        }
        }
    }
    const uint32_t indexCount = primitives * (edges ? 2 : 3);
    // The call copies the vertices into the dynamic buffer before it returns, so the conversion
    // array is free for the next block.
    DrawPrimitive(declaration, edges ? PrimitiveType::LineList : PrimitiveType::TriangleList, primitives,
                  block.vertexCount, stride, m_conversion[layout].get(), indexCount, 2, indices);
}

void Renderer::DrawPrimitiveTrianglesWii(uint32_t declaration) { DrawConsolePreview(declaration, false); }
void Renderer::DrawPrimitiveEdgesWii(uint32_t declaration) { DrawConsolePreview(declaration, true); }

// ---------------------------------------------------------------------------------------------
// Immediate draws

void Renderer::DrawPrimitive(uint32_t declaration, PrimitiveType type, uint32_t primitiveCount, uint32_t vertexCount,
                             uint32_t stride, const void* vertices)
{
    // An open batch still has the dynamic vertex buffer locked, so the draw is dropped rather than
    // locking it a second time.
    if (!m_device || !m_dynamicVertices || !vertices || vertexCount == 0 || m_batch.open) return;
    m_device->SetVertexDeclaration(GetVertexDeclaration(declaration));
    m_device->SetStreamSource(0, m_dynamicVertices, 0, stride);
    // BindBlockStreams rejects negative slots, so -1 matches no block and the next block draw has
    // to bind stream 0 again. The index slot keeps its value because this draw leaves the index
    // buffer alone.
    m_bound.vertexSlot = m_bound.vertexOffset = -1;
    void* data = nullptr;
    const uint32_t first = LockDynamicVertexBuffer(vertexCount, stride, &data);
    if (!data) return;
    std::memcpy(data, vertices, size_t(vertexCount) * stride);
    UnlockDynamicVertexBuffer();
    // The stream is bound at offset 0 with this stride, so the position returned by the lock
    // counts in vertices and serves directly as the start vertex.
    m_device->DrawPrimitive(type, first, primitiveCount);
}

void Renderer::DrawPrimitive(uint32_t declaration, PrimitiveType type, uint32_t primitiveCount, uint32_t vertexCount,
                             uint32_t stride, const void* vertices, uint32_t indexCount, uint32_t indexSize,
                             const void* indices)
{
    // The dynamic index buffer holds 16-bit indices.
    if (!m_device || !m_dynamicVertices || !m_dynamicIndices || !vertices || !indices || vertexCount == 0 ||
        indexCount == 0 || indexSize != 2 || m_batch.open)
        return;
    // Every index must name one of the vertices given: the dynamic index buffer keeps no copy the
    // device could check the drawn indices against.
    const uint16_t* list = static_cast<const uint16_t*>(indices);
    if (std::any_of(list, list + indexCount, [vertexCount](uint16_t index) { return index >= vertexCount; })) return;
    m_device->SetVertexDeclaration(GetVertexDeclaration(declaration));
    m_device->SetStreamSource(0, m_dynamicVertices, 0, stride);
    m_device->SetIndices(m_dynamicIndices);
    m_bound.vertexSlot = m_bound.vertexOffset = m_bound.indexSlot = -1;
    void* vertexData = nullptr;
    const uint32_t firstVertex = LockDynamicVertexBuffer(vertexCount, stride, &vertexData);
    if (!vertexData) return;
    std::memcpy(vertexData, vertices, size_t(vertexCount) * stride);
    void* indexData = nullptr;
    const uint32_t firstIndex = LockDynamicIndexBuffer(indexCount, indexSize, &indexData);
    if (!indexData) {
        // The vertex range is already locked here and must be released before leaving, or the
        // buffer would stay locked for later draws.
        UnlockDynamicVertexBuffer();
        return;
    }
    std::memcpy(indexData, indices, size_t(indexCount) * indexSize);
    UnlockDynamicVertexBuffer();
    UnlockDynamicIndexBuffer();
    // The caller's indices count from 0 within its own vertices, and the base vertex shifts them
    // to where the copy landed: with firstVertex 300, index 2 reads vertex 302.
    m_device->DrawIndexedPrimitive(type, int32_t(firstVertex), 0, vertexCount, firstIndex, primitiveCount);
}

// Locks room for four vertices per quad or rectangle and returns the address for the caller to
// fill. The buffer stays locked until EndBatch draws it, and the declaration, stream and indices
// set here must still be bound then. On null no batch is open, and the matching end call does
// nothing.
void* Renderer::BeginBatch(uint32_t declaration, uint32_t count, uint32_t stride, IndexBuffer* indices, bool rects)
{
    // One batch holds at most 1024 quads or rectangles (the reach of the index buffers).
    if (!m_device || !m_dynamicVertices || !indices || m_batch.open || count == 0 || count > kQuadBatchMax) return nullptr;
    m_device->SetVertexDeclaration(GetVertexDeclaration(declaration));
    m_device->SetStreamSource(0, m_dynamicVertices, 0, stride);
    m_device->SetIndices(indices);
    m_bound.vertexSlot = m_bound.vertexOffset = m_bound.indexSlot = -1;
    void* data = nullptr;
    const uint32_t first = LockDynamicVertexBuffer(4 * count, stride, &data);
    if (!data) return nullptr;
    // The batch is recorded only once the lock has succeeded. Three quads give 12 vertices and 6
    // triangles; three rectangles give 12 vertices and 12 lines.
    m_batch.open = true;
    m_batch.rects = rects;
    m_batch.vertexCount = 4 * count;
    m_batch.firstVertex = first;
    // Two triangles a quad, four lines a rectangle.
    m_batch.primitiveCount = (rects ? 4 : 2) * count;
    return data;
}

void Renderer::EndBatch(bool rects)
{
    // An end call of the other kind is ignored and leaves the batch open, so the matching one must
    // still follow before immediate draws work again.
    if (!m_batch.open || m_batch.rects != rects) return;
    m_batch.open = false;
    UnlockDynamicVertexBuffer();
    // The prepared index buffer is read from its start for each batch, and the base vertex moves
    // its pattern to the vertices just written.
    m_device->DrawIndexedPrimitive(rects ? PrimitiveType::LineList : PrimitiveType::TriangleList,
                                   int32_t(m_batch.firstVertex), 0, m_batch.vertexCount, 0, m_batch.primitiveCount);
}

void* Renderer::BeginDrawQuads(uint32_t declaration, uint32_t quadCount, uint32_t stride)
{
    return BeginBatch(declaration, quadCount, stride, m_quadIndices, false);
}

void Renderer::EndDrawQuads() { EndBatch(false); }

void* Renderer::BeginDrawRects(uint32_t declaration, uint32_t rectCount, uint32_t stride)
{
    return BeginBatch(declaration, rectCount, stride, m_rectIndices, true);
}

void Renderer::EndDrawRects() { EndBatch(true); }
