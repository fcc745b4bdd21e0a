// DeviceObjects.cpp: formats on GL, texture and surface creation, program compilation, and the
// device model's default state.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/gfx/DeviceInternals.h"

namespace tvk::gfx {
namespace {

// Largest width or height in texels that texture and surface creation accept. An edge of 16384
// passes, and 16385 returns null before any object is made.
constexpr uint32_t kMaxEdge = 16384;
// A program blob larger than this is refused before it reaches the compiler.
constexpr uint32_t kMaxProgramBytes = 1u << 20;

// A blob must begin with the tag of its stage. The tag is itself a GLSL line comment, so
// CompileProgram can leave it in the source it compiles.
const char* const kVertexHeader = "//tvk:vs";
const char* const kPixelHeader = "//tvk:ps";

// Put into both stages ahead of their preludes, so they share one layout. Under std140 the three
// vectors sit at byte offsets 0, 16 and 32, and a buffer bound to this block has to match that.
const char* const kStateBlock = R"(
layout(std140) uniform tvkDeviceState {
    vec4 tvk_PixelOffset;
    vec4 tvk_ClipPlane;
    vec4 tvk_AlphaTest;
};
)";

// The clip distance is taken first, so the plane applies to the position as the program wrote it,
// before the shift and the flips. The offset is scaled by w so that it is still the same shift
// after the perspective divide. For depth with w = 2, z = 0 becomes -2 and z = 2 stays 2.
const char* const kVertexPrelude = R"(
layout(std140) uniform tvkVertexConstants { vec4 vc[256]; };
out float gl_ClipDistance[1];
void tvkSetPosition(vec4 p)
{
    gl_ClipDistance[0] = dot(p, tvk_ClipPlane);
    p.xy += tvk_PixelOffset.xy * p.w;
    // Rows are stored top first: GL's window y (row index) runs down the picture, so clip y turns
    // over; clip z runs from 0 to w in the device model and from -w to w in GL.
    p.y = -p.y;
    p.z = 2.0 * p.z - p.w;
    gl_Position = p;
}
)";

// Fixed locations tie the four outputs to draw buffers 0 to 3. kPixelMain zeroes them before
// calling psMain, so an output the program never writes is still defined.
const char* const kPixelPrelude = R"(
layout(std140) uniform tvkPixelConstants { vec4 pc[224]; };
layout(location = 0) out vec4 oC0;
layout(location = 1) out vec4 oC1;
layout(location = 2) out vec4 oC2;
layout(location = 3) out vec4 oC3;
)";

// Alpha test after the program, as the device model applies it: the 8-bit alpha against the
// reference with the compare function (tvk_AlphaTest.x; 0 = off).
const char* const kPixelMain = R"(
void main()
{
    oC0 = vec4(0.0); oC1 = vec4(0.0); oC2 = vec4(0.0); oC3 = vec4(0.0);
    psMain();
    int func = int(tvk_AlphaTest.x);
    if (func != 0) {
        float a = floor(clamp(oC0.a, 0.0, 1.0) * 255.0 + 0.5);
        float r = tvk_AlphaTest.y;
        bool pass = func == 8 || (func == 2 && a < r) || (func == 3 && a == r) || (func == 4 && a <= r) ||
                    (func == 5 && a > r) || (func == 6 && a != r) || (func == 7 && a >= r);
        if (!pass) discard;
    }
}
)";

// The object must still exist when this is called, so callers fetch the log before deleting it.
std::string InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated even when GL reports a length of 0, which then gives an empty
    // string.
    std::string text(size_t(std::max(length, 1)), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    // GL's length counts the terminating NUL. Going through c_str() cuts the text there, so no NUL
    // ends up inside the returned string.
    return text.c_str();
}

// Returns a shader the caller must delete, or 0 with nothing left to free. A null error means the
// caller does not want the log.
GLuint CompileStage(GLenum stage, const char* source, std::string* error)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (error) *error = InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Counts halvings of the longer edge down to 1, plus the top level. For 256x64, 256 takes eight
// halvings, so the result is 9.
uint32_t FullLevelCount(uint32_t width, uint32_t height)
{
    uint32_t largest = std::max(width, height), count = 1;
    while (largest > 1) largest >>= 1, ++count;
    return count;
}

}  // namespace

// Gives the GL storage format, the client data layout and the channel swizzle for a device format.
// Callers read a zero internalFormat as "not supported". Assigning f replaces the whole struct,
// swizzle included, so a case with its own swizzle sets it afterwards and returns at once, while
// the others break to the identity copy at the end.
Device::GlFormat Device::glFormat(Format format) const
{
    GlFormat f;
    const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    std::memcpy(f.swizzle, identity, sizeof(identity));
    auto swizzle = [&](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r, f.swizzle[1] = g, f.swizzle[2] = b, f.swizzle[3] = a;
    };
    switch (format) {
    // The packed REV type reads each texel as one 32-bit word with alpha in the top byte, so
    // 0x80FF0000 is red with alpha 0x80.
    case Format::A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; break;
    // Same storage as A8R8G8B8, but sampling returns alpha 1 whatever the unused byte holds.
    case Format::X8R8G8B8:
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        return f;
    case Format::R5G6B5: f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    case Format::L8:
        f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        return f;
    // The single stored channel is red. The swizzle moves it to alpha and makes the colour read as
    // zero.
    case Format::A8:
        f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        return f;
    case Format::R32F:
        f = {GL_R32F, GL_RED, GL_FLOAT};
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        return f;
    case Format::G16R16:
        f = {GL_RG16, GL_RG, GL_UNSIGNED_SHORT};
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        return f;
    case Format::DXT1:
    case Format::DXT3:
    case Format::DXT5:
        // Without S3TC support the texture is stored as plain 32-bit texels. The compressed flag
        // stays unset, so UploadTextureObject takes the glTexImage2D path.
        if (!m_hasS3tc) {
            f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
            break;
        }
        // Format and type are 0 because glCompressedTexImage2D takes neither.
        f = {format == Format::DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
             : format == Format::DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                      : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
             0, 0, true};
        break;
    case Format::D24S8: f = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}; break;
    // Sampled depth arrives in red. The swizzle repeats it in green and blue, with alpha 1.
    case Format::DF16:
        f = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        return f;
    case Format::DF24:
        f = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        return f;
    default: return GlFormat();
    }
    std::memcpy(f.swizzle, identity, sizeof(identity));
    return f;
}

// Checks the arguments, creates the object and, unless it lives only in system memory, gives it GL
// storage. Refused arguments and GL errors return null, while running out of memory throws.
template <class T>
T* Device::CreateTextureObject(ResourceType type, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               Format format, Pool pool)
{
    if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge) return nullptr;
    const GlFormat gl = glFormat(format);
    if (!gl.internalFormat || format == Format::R8G8B8 || format == Format::Index16 || format == Format::Index32)
        return nullptr;
    const bool target = (usage & (Usage::RenderTarget | Usage::DepthStencil)) != 0;
    if (target && pool != Pool::Default) return nullptr;
    // Together with the next check, this makes depth formats and DepthStencil usage go hand in
    // hand: neither is accepted without the other.
    if ((usage & Usage::DepthStencil) && !IsDepthFormat(format)) return nullptr;
    if (IsDepthFormat(format) && !(usage & Usage::DepthStencil)) return nullptr;
    const uint32_t full = FullLevelCount(width, height);
    // Zero asks for the full chain, and a count beyond it is turned into 0 for the next line to
    // refuse. At 256x256 the full count is 9, so 0 becomes 9, 9 stays, and 10 returns null.
    if (levels == 0 || levels > full) levels = levels == 0 ? full : 0;
    if (levels == 0) return nullptr;

    T* texture = new T(this, type, width, height, levels, usage, format, pool);
    // These pools get no GL texture here.
    if (pool == Pool::SystemMem || pool == Pool::Scratch) return texture;
    try {
        return UploadTextureObject(texture, gl);
    } catch (const std::bad_alloc&) {
        // The reference is still ours, since the exception keeps the pointer from reaching the
        // caller. A GL error cannot lead to a second release, because that path returns null
        // instead of throwing.
        texture->Release();
        throw;
    }
}

// Allocates GL storage for each face and level of a texture already built. On a GL error it
// releases the texture itself, so after a null return the caller must not touch the old pointer.
template <class T>
T* Device::UploadTextureObject(T* texture, const GlFormat& gl)
{
    const ResourceType type = texture->GetType();
    const Format format = texture->GetFormat();
    const uint32_t width = texture->GetWidth(), height = texture->GetHeight(), levels = texture->GetLevelCount();
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->m_gl = name;
    const GLenum bindTarget = texture->glTarget();
    glBindTexture(bindTarget, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t face = 0; face < texture->faces(); ++face) {
        // The six cube face targets are consecutive GL values, so the face index can be added to
        // the first.
        const GLenum imageTarget =
            type == ResourceType::CubeTexture ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
        for (uint32_t level = 0; level < levels; ++level) {
            // The shorter edge reaches 1 before the longer one and must stay there. Level 7 of
            // 256x64 is 2x1, not 2x0.
            const uint32_t w = std::max(width >> level, 1u), h = std::max(height >> level, 1u);
            if (gl.compressed) {
                // Level states are stored face by face: with 9 levels, face 2 level 3 is entry 21.
                const std::vector<uint8_t>& memory = texture->m_levelState[size_t(face) * levels + level].memory;
                std::vector<uint8_t> zeros;
                const uint8_t* data = memory.data();
                // With no memory copy, zeros are supplied so that the blocks start with defined
                // contents.
                if (memory.empty()) {
                    zeros.assign(size_t(FormatLevelSize(format, w, h)), 0);
                    data = zeros.data();
                }
                glCompressedTexImage2D(imageTarget, GLint(level), GLenum(gl.internalFormat), GLsizei(w), GLsizei(h), 0,
                                       GLsizei(FormatLevelSize(format, w, h)), data);
            } else {
                glTexImage2D(imageTarget, GLint(level), gl.internalFormat, GLsizei(w), GLsizei(h), 0, gl.format, gl.type,
                             nullptr);
            }
        }
    }
    // Puts back GL's initial unpack alignment, which is context-wide state.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(bindTarget, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000, so a chain shorter than the full one would count as
    // incomplete and not sample properly.
    glTexParameteri(bindTarget, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glTexParameteriv(bindTarget, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
    // The bind above replaced the texture on the active unit, so the device has to be told.
    textureBindingChanged();
    if (glGetError() != GL_NO_ERROR) {
        texture->Release();
        return nullptr;
    }
    // Lockable textures start as zeros on the device too, as their memory copy does.
    if (texture->lockable() && !gl.compressed && !IsDepthFormat(format))
        for (uint32_t face = 0; face < texture->faces(); ++face)
            for (uint32_t level = 0; level < levels; ++level)
                texture->upload(face, level,
                                Rect{0, 0, int32_t(std::max(width >> level, 1u)), int32_t(std::max(height >> level, 1u))});
    return texture;
}

// The template bodies live in this source file, so the two texture types are instantiated here for
// callers elsewhere to link against.
template Texture* Device::CreateTextureObject<Texture>(ResourceType, uint32_t, uint32_t, uint32_t, uint32_t, Format,
                                                       Pool);
template Texture* Device::UploadTextureObject<Texture>(Texture*, const GlFormat&);
template CubeTexture* Device::UploadTextureObject<CubeTexture>(CubeTexture*, const GlFormat&);
template CubeTexture* Device::CreateTextureObject<CubeTexture>(ResourceType, uint32_t, uint32_t, uint32_t, uint32_t,
                                                               Format, Pool);

// A colour surface is backed by a 2D texture with a single level. Depth and compressed formats are
// refused, and on a GL error the new surface is released and null returned.
Surface* Device::CreateColorSurface(Surface::Kind kind, uint32_t width, uint32_t height, Format format)
{
    if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge) return nullptr;
    const GlFormat gl = glFormat(format);
    if (!gl.internalFormat || gl.compressed || IsDepthFormat(format)) return nullptr;
    Surface* surface = new Surface(this, kind, format, width, height, Pool::Default);
    GLuint name = 0;
    glGenTextures(1, &name);
    surface->m_gl = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, GLsizei(width), GLsizei(height), 0, gl.format, gl.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // GL's default minifying filter uses mipmaps, and this texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    textureBindingChanged();
    if (glGetError() != GL_NO_ERROR) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// Clears each table first and then writes the defaults that differ from zero, so a state not named
// here is 0.
void Device::SetDefaultStates()
{
    auto& rs = m_renderStates;
    rs.fill(0);
    // Depth testing starts enabled only when m_autoDepth is set.
    rs[size_t(RS::ZEnable)] = m_autoDepth ? ZBuffer::True : ZBuffer::False;
    rs[size_t(RS::ZWriteEnable)] = 1;
    rs[size_t(RS::ZFunc)] = Cmp::LessEqual;
    rs[size_t(RS::FillMode)] = Fill::Solid;
    rs[size_t(RS::CullMode)] = Cull::CCW;
    rs[size_t(RS::SrcBlend)] = Blend::One;
    rs[size_t(RS::DestBlend)] = Blend::Zero;
    rs[size_t(RS::BlendOp)] = BlendOp::Add;
    rs[size_t(RS::SrcBlendAlpha)] = Blend::One;
    rs[size_t(RS::DestBlendAlpha)] = Blend::Zero;
    rs[size_t(RS::BlendOpAlpha)] = BlendOp::Add;
    rs[size_t(RS::BlendFactor)] = 0xFFFFFFFFu;
    rs[size_t(RS::AlphaFunc)] = Cmp::Always;
    rs[size_t(RS::StencilFunc)] = Cmp::Always;
    rs[size_t(RS::StencilMask)] = 0xFFFFFFFFu;
    rs[size_t(RS::StencilWriteMask)] = 0xFFFFFFFFu;
    rs[size_t(RS::StencilFail)] = StencilOp::Keep;
    rs[size_t(RS::StencilZFail)] = StencilOp::Keep;
    rs[size_t(RS::StencilPass)] = StencilOp::Keep;
    rs[size_t(RS::CcwStencilFunc)] = Cmp::Always;
    rs[size_t(RS::CcwStencilFail)] = StencilOp::Keep;
    rs[size_t(RS::CcwStencilZFail)] = StencilOp::Keep;
    rs[size_t(RS::CcwStencilPass)] = StencilOp::Keep;
    rs[size_t(RS::ColorWriteEnable)] = ColorWrite::All;
    rs[size_t(RS::ColorWriteEnable1)] = ColorWrite::All;
    rs[size_t(RS::ColorWriteEnable2)] = ColorWrite::All;
    rs[size_t(RS::ColorWriteEnable3)] = ColorWrite::All;
    for (auto& stage : m_samplerStates) {
        stage.fill(0);
        stage[size_t(SS::AddressU)] = stage[size_t(SS::AddressV)] = stage[size_t(SS::AddressW)] = TexAddress::Wrap;
        stage[size_t(SS::MagFilter)] = TexFilter::Point;
        stage[size_t(SS::MinFilter)] = TexFilter::Point;
        stage[size_t(SS::MipFilter)] = TexFilter::None;
        stage[size_t(SS::MaxAnisotropy)] = 1;
    }
    // A zero plane gives every position a clip distance of 0, and GL clips only negative
    // distances.
    std::memset(m_clipPlane, 0, sizeof(m_clipPlane));
    // Comes last: the tables were rewritten without any GL calls, so GL's current state may no
    // longer match them.
    InvalidateGlState();
}

namespace internal {

uint32_t CompileProgram(Device& device, bool pixel, const void* blob, uint32_t size)
{
    const char* header = pixel ? kPixelHeader : kVertexHeader;
    const size_t headerLength = std::strlen(header);
    // The size is checked before the blob is read, so a short one is never read past its end.
    if (!blob || size < headerLength || size > kMaxProgramBytes) {
        device.setLastError("not a program");
        return 0;
    }
    // Copies exactly size bytes, so the blob needs no terminating NUL.
    const std::string body(static_cast<const char*>(blob), size);
    // GL reads the source up to the first NUL, so one inside the body would cut off the rest,
    // including the main function added after it.
    if (body.compare(0, headerLength, header) != 0 || body.find('\0') != std::string::npos) {
        device.setLastError(pixel ? "not a pixel program" : "not a vertex program");
        return 0;
    }
    // The version directive has to come first, and the state block before the preludes, since the
    // vertex prelude uses its members.
    std::string source = "#version 330 core\n";
    source += kStateBlock;
    source += pixel ? kPixelPrelude : kVertexPrelude;
    // Restarts line numbering, so compile errors count from the first line of the blob, its tag,
    // and not from the text added above it.
    source += "#line 1\n";
    source += body;
    // The body must define vsMain or psMain for its stage. Both endings start with a newline, so a
    // last line without one, even a comment, cannot swallow them.
    source += pixel ? kPixelMain : "\nvoid main() { vsMain(); }\n";
    std::string error;
    const GLuint shader = CompileStage(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, source.c_str(), &error);
    if (!shader) device.setLastError(error);
    return shader;
}

// Both stages are compiled even if the first fails. No error string is passed, so the compile log
// is dropped.
uint32_t LinkProgram(const char* vertexSource, const char* pixelSource)
{
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, nullptr);
    const GLuint ps = CompileStage(GL_FRAGMENT_SHADER, pixelSource, nullptr);
    GLuint program = 0;
    if (vs && ps) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, ps);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program lives until that program is deleted, so deleting it here only
    // gives up our hold. This also frees the stage that compiled when the other did not.
    if (vs) glDeleteShader(vs);
    if (ps) glDeleteShader(ps);
    return program;
}

// The caller owns the returned framebuffer, which stays bound in place of the previous one. The
// texture must be a GL_TEXTURE_2D, and its level 0 is attached.
uint32_t SingleTextureFramebuffer(uint32_t texture)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    // The draw buffer choice is stored in the framebuffer object, so later binds need not repeat
    // it.
    glDrawBuffers(1, &buffer);
    return fbo;
}

}  // namespace internal
}  // namespace tvk::gfx
