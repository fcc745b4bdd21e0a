// Resources.h: the objects a graphics device creates: textures (2-D and cube), surfaces, vertex
// and index buffers, vertex declarations, vertex and pixel shaders, and queries.
//
// Every object is reference counted: the creator holds one reference; `AddRef` takes another and
// `Release` drops one, deleting the object with the last. A surface that belongs to a texture
// (one of its levels or cube faces) shares the texture's count. While the device binds an object
// (a texture on a stage, a render target, a stream) it holds a reference of its own, so releasing
// a bound object never leaves the device with a dangling pointer. Objects outlive their device
// safely: once the device is gone they keep their memory but draw nothing.
//
// Memory pools follow the device model they stand in for: managed and system-memory objects keep
// their contents in memory (so they survive a device reset), and locking them hands out that
// memory; default-pool objects (render targets, depth surfaces, dynamic buffers) exist only on
// the device, are lost with it, and must all be released before the device can be reset.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace tvk::gfx {

class Device;
class Surface;

class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    uint32_t AddRef();
    uint32_t Release();
    Pool GetPool() const { return m_pool; }
    // The device that created the object; null once that device is gone.
    Device* GetDevice() const { return m_device; }
    // A number unique among the device's objects, which names the object in the call log.
    uint32_t serial() const { return m_serial; }
    uint32_t refCount() const;

protected:
    Resource(Device* device, Pool pool);
    virtual ~Resource();
    // Frees the device objects behind this one (the device is still there).
    virtual void ReleaseDeviceObjects() {}

    Device* m_device;
    Pool m_pool;
    // A surface of a texture forwards its count to the texture.
    Resource* m_container = nullptr;

private:
    friend class Device;
    friend class BaseTexture;
    uint32_t m_refs = 1;
    uint32_t m_serial = 0;
    // Created by the device for itself (the back buffer): not counted as the owner's object.
    bool m_internal = false;
};

class BaseTexture : public Resource {
public:
    ResourceType GetType() const { return m_type; }
    uint32_t GetLevelCount() const { return m_levels; }
    Format GetFormat() const { return m_format; }
    uint32_t GetUsage() const { return m_usage; }
    // The most detailed level sampled (managed textures); answers the previous value.
    uint32_t SetLOD(uint32_t lod);
    uint32_t GetLOD() const { return m_lod; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

    // Device internals.
    uint32_t glName() const { return m_gl; }
    uint32_t glTarget() const;

protected:
    BaseTexture(Device* device, ResourceType type, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                Format format, Pool pool);
    ~BaseTexture() override;
    void ReleaseDeviceObjects() override;

    uint32_t faces() const { return m_type == ResourceType::CubeTexture ? 6 : 1; }
    bool lockable() const;
    Result lock(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags);
    Result unlock(uint32_t face, uint32_t level);
    Result levelDesc(uint32_t level, SurfaceDesc& out) const;
    Surface* surface(uint32_t face, uint32_t level);
    // Uploads a rectangle of a level's memory copy to the device.
    void upload(uint32_t face, uint32_t level, const Rect& rect);

    ResourceType m_type;
    uint32_t m_width, m_height, m_levels, m_usage;
    Format m_format;
    uint32_t m_lod = 0;
    uint32_t m_gl = 0;
    struct LevelState {
        std::vector<uint8_t> memory;  // managed, dynamic and system-memory textures
        bool locked = false;
        bool readOnly = false;
        Rect lockRect;
    };
    std::vector<LevelState> m_levelState;  // faces x levels
    std::vector<std::unique_ptr<Surface>> m_surfaces;

    friend class Device;
    friend class Surface;
};

class Texture final : public BaseTexture {
public:
    Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const { return levelDesc(level, out); }
    // Locks the rectangle (the whole level for null); compressed formats lock whole 4 x 4 blocks.
    Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags)
    {
        return lock(0, level, out, rect, flags);
    }
    Result UnlockRect(uint32_t level) { return unlock(0, level); }
    // The level's surface, with a reference taken for the caller; null outside the levels.
    Surface* GetSurfaceLevel(uint32_t level);

private:
    friend class Device;
    using BaseTexture::BaseTexture;
};

class CubeTexture final : public BaseTexture {
public:
    Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const { return levelDesc(level, out); }
    Result LockRect(CubeFace face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags);
    Result UnlockRect(CubeFace face, uint32_t level);
    Surface* GetCubeMapSurface(CubeFace face, uint32_t level);

private:
    friend class Device;
    using BaseTexture::BaseTexture;
};

class Surface final : public Resource {
public:
    enum class Kind { TextureLevel, RenderTarget, DepthStencil, OffscreenPlain, BackBuffer };

    Result GetDesc(SurfaceDesc& out) const;
    // Lockable surfaces: texture levels of lockable textures and system-memory surfaces.
    Result LockRect(LockedRect& out, const Rect* rect, uint32_t flags);
    Result UnlockRect();

    // Device internals.
    Kind kind() const { return m_kind; }
    Format format() const { return m_format; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    BaseTexture* texture() const { return m_texture; }
    uint32_t face() const { return m_face; }
    uint32_t level() const { return m_level; }
    // The GL texture (or renderbuffer for depth surfaces) holding the surface's pixels.
    uint32_t glName() const;
    bool isRenderbuffer() const { return m_kind == Kind::DepthStencil; }
    uint8_t* memory() { return m_memory.data(); }
    uint32_t pitch() const { return FormatPitch(m_format, m_width); }

    ~Surface() override;

private:
    friend class Device;
    friend class BaseTexture;
    Surface(Device* device, Kind kind, Format format, uint32_t width, uint32_t height, Pool pool);
    void ReleaseDeviceObjects() override;

    Kind m_kind;
    Format m_format;
    uint32_t m_width, m_height;
    BaseTexture* m_texture = nullptr;  // container of a texture level
    uint32_t m_face = 0, m_level = 0;
    uint32_t m_gl = 0;                 // own texture or renderbuffer
    std::vector<uint8_t> m_memory;     // system-memory surfaces
    bool m_locked = false;
};

class Buffer : public Resource {
public:
    uint32_t GetSize() const { return m_size; }
    uint32_t GetUsage() const { return m_usage; }
    // Locks `size` bytes at `offset` (0, 0: the whole buffer). Discard gives fresh storage;
    // NoOverwrite promises not to touch what earlier draws use.
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock();

    uint32_t glName() const { return m_gl; }

protected:
    Buffer(Device* device, uint32_t target, uint32_t size, uint32_t usage, Pool pool);
    ~Buffer() override;
    void ReleaseDeviceObjects() override;

    uint32_t m_target;
    uint32_t m_size, m_usage;
    uint32_t m_gl = 0;
    std::vector<uint8_t> m_memory;  // managed and system-memory buffers
    bool m_locked = false, m_mapped = false, m_readOnly = false;
    uint32_t m_lockOffset = 0, m_lockSize = 0;
    // Counts the locks that may have written the contents: what was worked out from them is
    // stale once it moves.
    uint32_t m_writeLocks = 0;
    friend class Device;
};

class VertexBuffer final : public Buffer {
private:
    friend class Device;
    VertexBuffer(Device* device, uint32_t size, uint32_t usage, Pool pool);
};

class IndexBuffer final : public Buffer {
public:
    Format GetFormat() const { return m_format; }

private:
    friend class Device;
    IndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool);
    // The smallest and largest index among `count` indices from `start` of the system-memory copy.
    // A mesh draws the same spans pass after pass, so the extents are remembered until the next
    // lock that may write: the draw check then costs a look-up instead of a walk of every index.
    void SpanExtent(uint32_t start, uint32_t count, uint32_t& lowest, uint32_t& highest) const;

    struct KnownSpan {
        uint32_t start = 0, count = 0, lowest = 0, highest = 0;
        uint32_t writeLocks = 0;
        bool known = false;
    };
    Format m_format;
    mutable std::array<KnownSpan, 64> m_knownSpans{};
};

class VertexDeclaration final : public Resource {
public:
    const std::vector<VertexElement>& elements() const { return m_elements; }

private:
    friend class Device;
    VertexDeclaration(Device* device, std::vector<VertexElement> elements);
    std::vector<VertexElement> m_elements;
};

// A vertex or pixel program, compiled from GLSL of ours (see Device::CreateVertexShader).
class Shader : public Resource {
public:
    bool isPixel() const { return m_pixel; }
    uint32_t glName() const { return m_gl; }
    // Unique id, never reused, that keys the device's cache of linked programs.
    uint64_t id() const { return m_id; }

protected:
    Shader(Device* device, bool pixel, uint32_t gl, uint64_t id);
    ~Shader() override;
    void ReleaseDeviceObjects() override;

    bool m_pixel;
    uint32_t m_gl;
    uint64_t m_id;
    friend class Device;
};

class VertexShader final : public Shader {
private:
    friend class Device;
    using Shader::Shader;
};

class PixelShader final : public Shader {
private:
    friend class Device;
    using Shader::Shader;
};

class Query final : public Resource {
public:
    QueryType GetType() const { return QueryType::Occlusion; }
    Result Issue(uint32_t flags);
    // Samples that passed between Begin and End; StillDrawing while not available.
    Result GetData(uint32_t* samples, uint32_t flags);

private:
    friend class Device;
    explicit Query(Device* device);
    ~Query() override;
    void ReleaseDeviceObjects() override;
    uint32_t m_gl = 0;
    bool m_begun = false, m_issued = false;
};

}  // namespace tvk::gfx
