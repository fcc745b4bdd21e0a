/*
 * Pairs GL names with, for lockable textures and most buffers, a copy of the contents in memory. A
 * lock checks the request and hands out a pointer into that copy, and the unlock sends just the
 * locked part to GL; dynamic default-pool buffers have no copy and map GL storage instead. Classes
 * that own GL names free them in ReleaseDeviceObjects, which their destructors call only while the
 * device pointer is set. Surfaces of texture levels belong to their texture and pass counts and
 * locks on to it. The GL calls act on the current context, so one must be current on the calling
 * thread.
 */
#include "platform/gfx/Resources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/Device.h"
#include "platform/gfx/Dxt.h"

namespace tvk::gfx {

// ---------------------------------------------------------------------------------------------
// Resource

Resource::Resource(Device* device, Pool pool) : m_device(device), m_pool(pool)
{
    // The device is null for surfaces that a texture makes for its own levels, so those are not
    // registered here.
    if (m_device) m_device->track(this);
}

Resource::~Resource()
{
    if (m_device) m_device->untrack(this);
}

// A level's surface reports the count of its texture; its own m_refs is not used while m_container
// is set.
uint32_t Resource::refCount() const { return m_container ? m_container->refCount() : m_refs; }

uint32_t Resource::AddRef()
{
    if (m_container) return m_container->AddRef();
    return ++m_refs;
}

uint32_t Resource::Release()
{
    if (m_container) return m_container->Release();
    // An extra Release at zero answers 0; without this test the unsigned count would wrap to
    // 4294967295.
    if (m_refs == 0) return 0;
    const uint32_t left = --m_refs;
    // The count is returned from a local because the members are gone after the delete.
    if (left == 0) delete this;
    return left;
}

// ---------------------------------------------------------------------------------------------
// Textures

BaseTexture::BaseTexture(Device* device, ResourceType type, uint32_t width, uint32_t height, uint32_t levels,
                         uint32_t usage, Format format, Pool pool)
    : Resource(device, pool), m_type(type), m_width(width), m_height(height), m_levels(levels), m_usage(usage),
      m_format(format)
{
    // State and surfaces sit in flat arrays indexed by face * levels + level: in a cube texture
    // with 7 levels, face 2 level 3 is entry 17. No GL texture is made here; m_gl stays 0, and
    // upload does nothing until it is set.
    m_levelState.resize(size_t(faces()) * levels);
    m_surfaces.resize(size_t(faces()) * levels);
    if (lockable()) {
        // Each side halves per level and stops at 1: level 5 of a 64 x 16 texture is 2 x 1,
        // because 16 >> 5 gives 0 and is raised to 1.
        for (uint32_t face = 0; face < faces(); ++face)
            for (uint32_t level = 0; level < levels; ++level)
                m_levelState[size_t(face) * levels + level].memory.assign(
                    size_t(FormatLevelSize(format, std::max(width >> level, 1u), std::max(height >> level, 1u))), 0);
    }
}

BaseTexture::~BaseTexture()
{
    // Each derived destructor has to make this call itself: by the time ~Resource runs, the
    // virtual call would reach the empty base version.
    if (m_device) ReleaseDeviceObjects();
}

void BaseTexture::ReleaseDeviceObjects()
{
    // The device hears of each surface while the object still exists. Slots that were never asked
    // for are null and are skipped. The surfaces themselves stay, so pointers held by callers
    // remain valid when only the GL texture is released.
    for (auto& surface : m_surfaces)
        if (surface && m_device) m_device->forgetSurface(surface.get());
    if (m_gl) {
        const GLuint name = m_gl;
        glDeleteTextures(1, &name);
        m_gl = 0;
    }
}

uint32_t BaseTexture::glTarget() const { return m_type == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

bool BaseTexture::lockable() const
{
    // Decides whether the constructor allocates level memory, so lock can rely on that memory
    // wherever this holds. A default-pool texture qualifies only with Dynamic usage.
    return m_pool != Pool::Default || (m_usage & Usage::Dynamic);
}

uint32_t BaseTexture::SetLOD(uint32_t lod)
{
    const uint32_t previous = m_lod;
    // Other pools ignore the call and answer 0, whatever the value was.
    if (m_pool != Pool::Managed) return 0;
    // Clamped to the smallest level: with 5 levels, a request for 9 stores 4. The subtraction
    // needs at least one level, or it would wrap. The log line below records the value as
    // requested.
    m_lod = std::min(lod, m_levels - 1);
    if (m_device && m_gl) {
        m_device->log("SetLOD #%u %u", serial(), lod);
        glBindTexture(glTarget(), m_gl);
        glTexParameteri(glTarget(), GL_TEXTURE_BASE_LEVEL, GLint(m_lod));
        // The bind above replaced whatever texture was bound on the active unit, so the device
        // must learn that its bindings have moved.
        m_device->textureBindingChanged();
    }
    return previous;
}

Result BaseTexture::levelDesc(uint32_t level, SurfaceDesc& out) const
{
    if (level >= m_levels) return Result::InvalidCall;
    out.format = m_format;
    out.type = ResourceType::Surface;
    out.usage = m_usage;
    out.pool = m_pool;
    out.width = std::max(m_width >> level, 1u);
    out.height = std::max(m_height >> level, 1u);
    return Result::Ok;
}

Result BaseTexture::lock(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags)
{
    // Cleared first, so a refused lock does not leave the caller with values from an earlier one.
    out = LockedRect();
    if (level >= m_levels || face >= faces() || !lockable()) return Result::InvalidCall;
    LevelState& state = m_levelState[size_t(face) * m_levels + level];
    // One lock at a time for each face and level; different levels may be locked together, as each
    // has its own state.
    if (state.locked) return Result::InvalidCall;
    const int32_t w = int32_t(std::max(m_width >> level, 1u)), h = int32_t(std::max(m_height >> level, 1u));
    Rect r = rect ? *rect : Rect{0, 0, w, h};
    // Empty and inverted rectangles are refused as well as those that reach outside the level, so
    // upload can subtract the edges without wrapping.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > w || r.bottom > h)
        return Result::InvalidCall;
    const bool compressed = IsCompressedFormat(m_format);
    // On a level 10 texels wide, a right edge of 8 or 10 passes and one of 6 is refused.
    if (compressed) {
        // Whole blocks: a rectangle starts on a block edge and ends on one or at the level's edge.
        if ((r.left & 3) || (r.top & 3) || ((r.right & 3) && r.right != w) || ((r.bottom & 3) && r.bottom != h))
            return Result::InvalidCall;
    }
    const uint32_t pitch = FormatPitch(m_format, uint32_t(w));
    // For compressed formats the pitch covers a row of blocks and FormatBytes gives the size of a
    // block, so a rectangle at left 8, top 4 starts one pitch and two blocks into the level.
    const size_t offset = compressed ? size_t(r.top / 4) * pitch + size_t(r.left / 4) * FormatBytes(m_format)
                                     : size_t(r.top) * pitch + size_t(r.left) * FormatBytes(m_format);
    // State changes only after all checks have passed, so a refused lock leaves the level as it
    // was. The rectangle is kept because unlock is not given one and uploads from this.
    state.locked = true;
    state.readOnly = (flags & Lock::ReadOnly) != 0;
    state.lockRect = r;
    out.pitch = int32_t(pitch);
    out.bits = state.memory.data() + offset;
    if (m_device)
        m_device->log("LockRect #%u %u %u %d %d %d %d 0x%x", serial(), face, level, r.left, r.top, r.right, r.bottom,
                      flags);
    return Result::Ok;
}

Result BaseTexture::unlock(uint32_t face, uint32_t level)
{
    if (level >= m_levels || face >= faces()) return Result::InvalidCall;
    LevelState& state = m_levelState[size_t(face) * m_levels + level];
    if (!state.locked) return Result::InvalidCall;
    state.locked = false;
    if (m_device) m_device->log("UnlockRect #%u %u %u", serial(), face, level);
    // System-memory and scratch textures live only in memory, and a read-only lock has nothing new
    // to send. Without a device the unlock still succeeds, and the contents stay in the memory
    // copy.
    if (!state.readOnly && m_device && m_pool != Pool::SystemMem && m_pool != Pool::Scratch)
        upload(face, level, state.lockRect);
    return Result::Ok;
}

void BaseTexture::upload(uint32_t face, uint32_t level, const Rect& rect)
{
    if (!m_gl) return;
    const LevelState& state = m_levelState[size_t(face) * m_levels + level];
    const uint32_t w = std::max(m_width >> level, 1u);
    const uint32_t h = std::max(m_height >> level, 1u);
    // The six cube face targets are consecutive GL values, so the face number can be added to the
    // first. The bind below takes the whole cube target instead.
    const GLenum target = m_type == ResourceType::CubeTexture ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
    const Device::GlFormat gl = m_device->glFormat(m_format);
    glBindTexture(glTarget(), m_gl);
    // Rows are read with no padding between them; the default alignment of 4 would skip bytes
    // after rows whose length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (IsCompressedFormat(m_format)) {
        const uint32_t pitch = FormatPitch(m_format, w);
        const uint32_t blockBytes = FormatBytes(m_format);
        // The left and top edges are block aligned by lock, and the far edges round up to take in
        // a partial last block. On a level 10 wide, a rectangle from 8 to 10 covers block 2 alone
        // (bx0 = 2, bx1 = 13 / 4 = 3), while rw stays 2, the texel width GL expects at the edge.
        const uint32_t bx0 = uint32_t(rect.left) / 4, by0 = uint32_t(rect.top) / 4;
        const uint32_t bx1 = (uint32_t(rect.right) + 3) / 4, by1 = (uint32_t(rect.bottom) + 3) / 4;
        const uint32_t rw = std::min(uint32_t(rect.right), w) - uint32_t(rect.left);
        const uint32_t rh = std::min(uint32_t(rect.bottom), h) - uint32_t(rect.top);
        if (m_device->hasS3tc()) {
            // The blocks of the rectangle are gathered into one tight run, since GL expects the
            // data size to match exactly the blocks the rectangle covers.
            std::vector<uint8_t> blocks(size_t(bx1 - bx0) * (by1 - by0) * blockBytes);
            for (uint32_t by = by0; by < by1; ++by)
                std::memcpy(&blocks[size_t(by - by0) * (bx1 - bx0) * blockBytes],
                            &state.memory[size_t(by) * pitch + size_t(bx0) * blockBytes], size_t(bx1 - bx0) * blockBytes);
            glCompressedTexSubImage2D(target, GLint(level), rect.left, rect.top, GLsizei(rw), GLsizei(rh),
                                      GLenum(gl.internalFormat), GLsizei(blocks.size()), blocks.data());
        } else {
            // Without S3TC in the driver the blocks are decoded here and stored as A8R8G8B8.
            std::vector<uint32_t> texels(size_t(w) * h);
            // Decodes the whole level even for a small rectangle; the row length and start offset
            // below then pick the rectangle out of it.
            DecodeDxt(m_format, state.memory.data(), w, h, texels.data());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
            glTexSubImage2D(target, GLint(level), rect.left, rect.top, GLsizei(rw), GLsizei(rh), GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, texels.data() + size_t(rect.top) * w + rect.left);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
    } else {
        const uint32_t bytes = FormatBytes(m_format);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w));
        // The row length makes GL step a full level row between rectangle rows. At left 3, top 2
        // on a level 64 wide, the source starts at texel 2 * 64 + 3 = 131. This agrees with the
        // address lock gave out only while FormatPitch equals the width times the texel size.
        glTexSubImage2D(target, GLint(level), rect.left, rect.top, rect.width(), rect.height(), gl.format, gl.type,
                        state.memory.data() + (size_t(rect.top) * w + size_t(rect.left)) * bytes);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // Back to the GL default, as with the row length above, so that other uploads do not inherit
    // these settings.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_device->textureBindingChanged();
}

Surface* BaseTexture::surface(uint32_t face, uint32_t level)
{
    if (level >= m_levels || face >= faces()) return nullptr;
    std::unique_ptr<Surface>& slot = m_surfaces[size_t(face) * m_levels + level];
    // Made on first request and then kept, so repeated calls for a level answer the same pointer.
    if (!slot) {
        // The null device keeps the constructor from registering the surface; the real pointer is
        // filled in afterwards. The container must be set too, since AddRef, Release and the
        // destructor all go by it.
        slot.reset(new Surface(nullptr, Surface::Kind::TextureLevel, m_format, std::max(m_width >> level, 1u),
                               std::max(m_height >> level, 1u), m_pool));
        slot->m_device = m_device;
        slot->m_container = this;
        slot->m_texture = this;
        slot->m_face = face;
        slot->m_level = level;
        slot->m_serial = serial();
    }
    // Counts on the texture, so a caller holding only the level surface keeps the whole texture
    // alive and must call Release on the surface.
    AddRef();
    return slot.get();
}

Surface* Texture::GetSurfaceLevel(uint32_t level) { return surface(0, level); }

Result CubeTexture::LockRect(CubeFace face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags)
{
    return lock(uint32_t(face), level, out, rect, flags);
}

Result CubeTexture::UnlockRect(CubeFace face, uint32_t level) { return unlock(uint32_t(face), level); }

Surface* CubeTexture::GetCubeMapSurface(CubeFace face, uint32_t level) { return surface(uint32_t(face), level); }

// ---------------------------------------------------------------------------------------------
// Surfaces

Surface::Surface(Device* device, Kind kind, Format format, uint32_t width, uint32_t height, Pool pool)
    : Resource(device, pool), m_kind(kind), m_format(format), m_width(width), m_height(height)
{
    // Only these surfaces get memory of their own, and LockRect takes empty memory as the sign
    // that a surface cannot be locked.
    if (kind == Kind::OffscreenPlain && pool != Pool::Default)
        m_memory.assign(size_t(FormatLevelSize(format, width, height)), 0);
}

Surface::~Surface()
{
    // Surfaces of textures are freed by their texture and were never tracked.
    if (m_container) m_device = nullptr;
    // For a texture's surface the pointer was just cleared, which also stops the base destructor
    // from unregistering an object that was never registered.
    if (m_device) ReleaseDeviceObjects();
}

void Surface::ReleaseDeviceObjects()
{
    if (m_device) m_device->forgetSurface(this);
    if (m_gl) {
        const GLuint name = m_gl;
        // Depth surfaces are renderbuffers, whose names GL keeps apart from texture names, so the
        // kind must choose the delete call.
        if (m_kind == Kind::DepthStencil)
            glDeleteRenderbuffers(1, &name);
        else
            glDeleteTextures(1, &name);
        m_gl = 0;
    }
}

uint32_t Surface::glName() const { return m_texture ? m_texture->glName() : m_gl; }

Result Surface::GetDesc(SurfaceDesc& out) const
{
    out.format = m_format;
    out.type = ResourceType::Surface;
    out.usage = m_kind == Kind::DepthStencil ? Usage::DepthStencil
                : (m_kind == Kind::RenderTarget || m_kind == Kind::BackBuffer) ? Usage::RenderTarget
                : m_texture ? m_texture->GetUsage()
                            : 0;
    out.pool = m_pool;
    out.width = m_width;
    out.height = m_height;
    return Result::Ok;
}

Result Surface::LockRect(LockedRect& out, const Rect* rect, uint32_t flags)
{
    out = LockedRect();
    // A level's lock state lives in the texture, so locking through the surface and through the
    // texture exclude each other.
    if (m_texture) return m_texture->lock(m_face, m_level, out, rect, flags);
    if (m_memory.empty() || m_locked) return Result::InvalidCall;
    Rect r = rect ? *rect : Rect{0, 0, int32_t(m_width), int32_t(m_height)};
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > int32_t(m_width) ||
        r.bottom > int32_t(m_height))
        return Result::InvalidCall;
    m_locked = true;
    out.pitch = int32_t(pitch());
    out.bits = m_memory.data() + size_t(r.top) * pitch() + size_t(r.left) * FormatBytes(m_format);
    return Result::Ok;
}

Result Surface::UnlockRect()
{
    if (m_texture) return m_texture->unlock(m_face, m_level);
    if (!m_locked) return Result::InvalidCall;
    m_locked = false;
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------
// Buffers

Buffer::Buffer(Device* device, uint32_t target, uint32_t size, uint32_t usage, Pool pool)
    : Resource(device, pool), m_target(target), m_size(size), m_usage(usage)
{
    // Only dynamic default-pool buffers go without a memory copy; a default-pool buffer without
    // Dynamic usage has one and is locked through it.
    const bool dynamic = pool == Pool::Default && (usage & Usage::Dynamic);
    if (!dynamic) m_memory.assign(size, 0);
    if (pool == Pool::SystemMem || pool == Pool::Scratch) return;
    GLuint name = 0;
    glGenBuffers(1, &name);
    m_gl = name;
    // The copy target is used for all buffer work here, as binding to the element array target
    // would change the index buffer of the bound vertex array.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size), nullptr, dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

Buffer::~Buffer()
{
    if (m_device) ReleaseDeviceObjects();
}

void Buffer::ReleaseDeviceObjects()
{
    if (m_gl) {
        // If the buffer was locked, m_locked stays set, so the owner's pending Unlock still
        // answers Ok but finds no mapping and no GL name to touch.
        if (m_mapped) {
            glBindBuffer(GL_COPY_WRITE_BUFFER, m_gl);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
            m_mapped = false;
        }
        const GLuint name = m_gl;
        glDeleteBuffers(1, &name);
        m_gl = 0;
    }
}

Result Buffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (data) *data = nullptr;
    if (!data || m_locked) return Result::InvalidCall;
    // Only the pair 0, 0 means the whole buffer; size 0 at another offset is refused below, as is
    // any lock of an empty buffer.
    if (offset == 0 && size == 0) size = m_size;
    // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass.
    if (uint64_t(offset) + size > m_size || size == 0) return Result::InvalidCall;
    if (m_device) m_device->log("Lock #%u %u %u 0x%x", serial(), offset, size, flags);
    m_locked = true;
    m_readOnly = (flags & Lock::ReadOnly) != 0;
    // Makes the extents remembered by SpanExtent stale. A lock that fails further down has counted
    // too, which costs no more than a fresh walk.
    if (!m_readOnly) ++m_writeLocks;
    m_lockOffset = offset;
    m_lockSize = size;
    if (!m_memory.empty()) {
        *data = m_memory.data() + offset;
        return Result::Ok;
    }
    // Without a memory copy there must be a GL buffer to map. The lock flag is taken back here and
    // after a failed map, or later locks would be refused.
    if (!m_gl || !m_device) {
        m_locked = false;
        return Result::InvalidCall;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_gl);
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & Lock::Discard) {
        // Fresh storage: draws still queued keep reading the old contents.
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_size), nullptr, GL_STREAM_DRAW);
        access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    } else if (flags & Lock::NoOverwrite) {
        // The map does not wait for the GPU, so the caller must keep off bytes that queued draws
        // read. The old contents of the range become undefined, so all of it that will be used has
        // to be written.
        access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    }
    // The pointer already stands at the offset, unlike the memory copy, where the offset is added.
    // With neither flag set, GL may wait here until draws using the buffer are done.
    void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(offset), GLsizeiptr(size), access);
    if (!mapped) {
        m_locked = false;
        return Result::Error;
    }
    m_mapped = true;
    *data = mapped;
    return Result::Ok;
}

Result Buffer::Unlock()
{
    if (!m_locked) return Result::InvalidCall;
    m_locked = false;
    if (m_device) m_device->log("Unlock #%u", serial());
    if (m_mapped) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_gl);
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        m_mapped = false;
        return Result::Ok;
    }
    // Sends only the locked bytes. Buffers without a GL name, and those whose device is gone, keep
    // the change in memory alone.
    if (m_gl && !m_readOnly && m_device) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_gl);
        glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(m_lockOffset), GLsizeiptr(m_lockSize),
                        m_memory.data() + m_lockOffset);
    }
    return Result::Ok;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t size, uint32_t usage, Pool pool)
    : Buffer(device, GL_ARRAY_BUFFER, size, usage, pool)
{
}

IndexBuffer::IndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool)
    : Buffer(device, GL_ELEMENT_ARRAY_BUFFER, size, usage, pool), m_format(format)
{
}

void IndexBuffer::SpanExtent(uint32_t start, uint32_t count, uint32_t& lowest, uint32_t& highest) const
{
    // Picks one of 64 slots, and a span that lands on a used slot replaces it. Spans (0, 36) and
    // (36, 36) go to slots 36 and 0, so neighbouring spans of equal length need not collide.
    KnownSpan& slot = m_knownSpans[(start * 2654435761u ^ count) % m_knownSpans.size()];
    // The slot number alone proves nothing, so start and count are compared in full, and the lock
    // count shows whether the contents may have changed since.
    if (slot.known && slot.start == start && slot.count == count && slot.writeLocks == m_writeLocks) {
        lowest = slot.lowest;
        highest = slot.highest;
        return;
    }
    // The caller must pass a span that lies inside the buffer and a buffer that has a memory copy;
    // neither is checked here. An empty span gives lowest UINT32_MAX and highest 0.
    auto walk = [&](const auto* indices) {
        lowest = UINT32_MAX;
        highest = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = indices[start + i];
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
        }
    };
    if (m_format == Format::Index32) walk(reinterpret_cast<const uint32_t*>(m_memory.data()));
    else walk(reinterpret_cast<const uint16_t*>(m_memory.data()));
    slot = {start, count, lowest, highest, m_writeLocks, true};
}

// ---------------------------------------------------------------------------------------------
// Declarations, shaders, queries

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements)
    : Resource(device, Pool::Managed), m_elements(std::move(elements))
{
}

Shader::Shader(Device* device, bool pixel, uint32_t gl, uint64_t id)
    : Resource(device, Pool::Managed), m_pixel(pixel), m_gl(gl), m_id(id)
{
}

Shader::~Shader()
{
    if (m_device) ReleaseDeviceObjects();
}

void Shader::ReleaseDeviceObjects()
{
    // The device lets go of the shader before the name is deleted, because GL may give the same
    // number to a later object.
    if (m_device) m_device->forgetShader(this);
    if (m_gl) {
        glDeleteShader(m_gl);
        m_gl = 0;
    }
}

Query::Query(Device* device) : Resource(device, Pool::Default)
{
    GLuint name = 0;
    glGenQueries(1, &name);
    m_gl = name;
}

Query::~Query()
{
    if (m_device) ReleaseDeviceObjects();
}

void Query::ReleaseDeviceObjects()
{
    if (m_gl) {
        // Ends the running count first, since GL allows one active samples-passed query at a time
        // and the target would otherwise stay occupied.
        if (m_begun) glEndQuery(GL_SAMPLES_PASSED);
        const GLuint name = m_gl;
        glDeleteQueries(1, &name);
        m_gl = 0;
        m_begun = false;
    }
}

Result Query::Issue(uint32_t flags)
{
    if (!m_device || !m_gl) return Result::InvalidCall;
    m_device->log("Issue #%u %s", serial(), (flags & Issue::Begin) ? "Begin" : "End");
    if (flags & Issue::Begin) {
        // A second Begin drops the count so far and starts again on the same name; GL raises an
        // error if a query is begun while one is active on the target.
        if (m_begun) glEndQuery(GL_SAMPLES_PASSED);
        glBeginQuery(GL_SAMPLES_PASSED, m_gl);
        m_begun = true;
        // A result from an earlier Begin and End pair is no longer offered: GetData answers
        // StillDrawing until the next End.
        m_issued = false;
    } else if (flags & Issue::End) {
        if (!m_begun) return Result::InvalidCall;
        glEndQuery(GL_SAMPLES_PASSED);
        m_begun = false;
        m_issued = true;
    }
    return Result::Ok;
}

Result Query::GetData(uint32_t* samples, uint32_t flags)
{
    if (!m_device || !m_gl) return Result::InvalidCall;
    if (m_device->isLost()) return Result::DeviceLost;
    if (!m_issued) return Result::StillDrawing;
    // Pushes queued commands to the GPU, so that a caller polling in a loop is not waiting for an
    // End that was never sent.
    if (flags & GetDataFlags::Flush) glFlush();
    GLuint available = 0;
    glGetQueryObjectuiv(m_gl, GL_QUERY_RESULT_AVAILABLE, &available);
    // Reading the result before it is available would block until the GPU catches up, so the
    // caller is told to ask again.
    if (!available) return Result::StillDrawing;
    GLuint result = 0;
    glGetQueryObjectuiv(m_gl, GL_QUERY_RESULT, &result);
    // A null pointer is allowed, for callers that only want to know whether the result has
    // arrived.
    if (samples) *samples = result;
    return Result::Ok;
}

}  // namespace tvk::gfx
