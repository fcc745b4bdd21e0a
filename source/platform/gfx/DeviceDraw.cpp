// DeviceDraw.cpp: clearing and drawing, and the application of the device model's state to the GL
// context at draw time (framebuffers, viewport, render and sampler states, constants, programs,
// vertex input).
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/DeviceInternals.h"

namespace tvk::gfx {
namespace {

// The uniform buffer bindings of the program preludes.
constexpr GLuint kVertexConstantBinding = 0;
// These numbers are used in two places that must agree: CurrentProgram ties each named uniform
// block to its number after linking, and ApplyConstants binds the matching buffer there.
constexpr GLuint kPixelConstantBinding = 1;
constexpr GLuint kStateBinding = 2;

// `alpha` matters only for SrcAlphaSat, whose factor is one in the alpha equation. BothSrcAlpha
// and BothInvSrcAlpha fall to the default here and are replaced by ApplyRenderStates, because they
// decide both factors at once.
GLenum GlBlend(uint32_t blend, bool alpha)
{
    switch (blend) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return alpha ? GL_ONE : GL_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// Values outside the four cases, Add included, give plain addition.
GLenum GlBlendOp(uint32_t op)
{
    switch (op) {
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Cmp::Always and values outside the enumeration share the default, so an unexpected value lets
// everything pass.
GLenum GlCompare(uint32_t cmp)
{
    switch (cmp) {
    case Cmp::Never: return GL_NEVER;
    case Cmp::Less: return GL_LESS;
    case Cmp::Equal: return GL_EQUAL;
    case Cmp::LessEqual: return GL_LEQUAL;
    case Cmp::Greater: return GL_GREATER;
    case Cmp::NotEqual: return GL_NOTEQUAL;
    case Cmp::GreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The names cross over between the two models: GL_INCR and GL_DECR clamp at the ends of the range,
// so they stand for the saturating operations, while the plain Incr and Decr need the _WRAP forms.
GLenum GlStencilOp(uint32_t op)
{
    switch (op) {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum GlAddress(uint32_t mode)
{
    switch (mode) {
    case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TexAddress::Border: return GL_CLAMP_TO_BORDER;
    case TexAddress::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum GlPrimitive(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    // Reached only by a number cast to PrimitiveType that matches no enumerator.
    return GL_TRIANGLES;
}

// The format arguments of glVertexAttribPointer. `size` is a component count, except for colours,
// where it holds the symbol GL_BGRA.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// The types without normalisation reach the program as floats of the same value (a UByte4 byte of
// 200 reads 200.0), while the normalised ones are scaled to 0..1 or -1..1. A new type needs its
// size in ElementBytes too, since the bounds check relies on it.
AttributeFormat GlAttribute(uint8_t type)
{
    switch (type) {
    case DeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
    case DeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
    case DeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
    case DeclType::Float4: return {4, GL_FLOAT, GL_FALSE};
    // The bytes lie in memory as blue, green, red, alpha; GL_BGRA swaps them so that the program
    // reads red in x. GL accepts this size only with normalisation on.
    case DeclType::Color: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case DeclType::Short2: return {2, GL_SHORT, GL_FALSE};
    case DeclType::Short4: return {4, GL_SHORT, GL_FALSE};
    case DeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
    case DeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
    case DeclType::UShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::UShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::Float16x2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case DeclType::Float16x4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
    }
}

// Bytes of one element of a declaration type.
uint32_t ElementBytes(uint8_t type)
{
    switch (type) {
    case DeclType::Float1: return 4;
    case DeclType::Float2: return 8;
    case DeclType::Float3: return 12;
    case DeclType::Float4: return 16;
    case DeclType::Short4:
    case DeclType::Short4N:
    case DeclType::UShort4N:
    case DeclType::Float16x4: return 8;
    // Four bytes fit the remaining types: four 8-bit components (Color, UByte4, UByte4N) or two
    // 16-bit ones (Short2, Short2N, UShort2N, Float16x2).
    default: return 4;
    }
}

// "in_TEXCOORD1" -> usage and index; false for names the layer does not know.
bool ParseInputName(const char* name, uint8_t& usage, uint8_t& index)
{
    if (std::strncmp(name, "in_", 3) != 0) return false;
    name += 3;
    for (uint8_t u = 0; u < DeclUsage::Count; ++u) {
        const char* usageName = DeclUsageName(u);
        const size_t length = std::strlen(usageName);
        if (std::strncmp(name, usageName, length) != 0) continue;
        const char* digits = name + length;
        // A digit must follow at once, so a usage whose name is only the beginning of the one in
        // the program is passed over and the search goes on.
        if (*digits < '0' || *digits > '9') continue;
        int value = 0;
        while (*digits >= '0' && *digits <= '9') value = value * 10 + (*digits++ - '0');
        // Trailing characters or an index above 15 refuse the whole name: "in_TEXCOORD1" gives
        // index 1, but "in_TEXCOORD16" and "in_TEXCOORD1x" give false.
        if (*digits || value > 15) return false;
        usage = u;
        index = uint8_t(value);
        return true;
    }
    return false;
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace

// Offsets and strides of every stream take part, even of streams the program does not read. A
// change there costs a needless respecification but can never leave a stale one in use.
bool Device::InputKey::operator==(const InputKey& other) const
{
    return program == other.program && declaration == other.declaration && buffers == other.buffers &&
           offsets == other.offsets && strides == other.strides;
}

// Orders by the colour surfaces in slot order, then by depth, as the map of framebuffers requires.
// The key holds bare addresses and no references, so an entry must not outlive the surfaces it
// names.
bool Device::FramebufferKey::operator<(const FramebufferKey& other) const
{
    if (colors != other.colors) return colors < other.colors;
    return depth < other.depth;
}

// Forgets what the GL context is believed to hold, so that the next draw specifies it all again.
// To be called after GL work that bypasses the tracking fields. The values set on the device are
// untouched.
void Device::InvalidateGlState()
{
    m_framebufferDirty = m_renderStatesDirty = m_viewportDirty = true;
    m_samplersDirty = m_texturesDirty = 0xFFFF;
    // Zero would not do as "unknown": it is a real binding in GL (the default framebuffer, no
    // program). ~0u matches no name in use, so the next comparison fails and the object is bound.
    m_boundFramebuffer = ~0u;
    m_glCurrentProgram = ~0u;
    m_inputValid = false;
    // The uniform buffers keep their contents: only their bindings are made again.
    m_uboBindingsDirty = true;
    m_boundUniformBuffer = ~0u;
}

// ---------------------------------------------------------------------------------------------
// Framebuffers

void Device::AttachSurface(uint32_t attachment, Surface* surface)
{
    // Works on the framebuffer bound at the moment, so the caller binds it first. A null surface
    // empties the attachment point.
    if (!surface) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        return;
    }
    if (surface->isRenderbuffer()) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->glName());
        return;
    }
    // GL numbers the six cube faces consecutively from POSITIVE_X, so face 3 is three further on,
    // NEGATIVE_Y. A surface that is not part of a cube texture attaches as a 2D image.
    GLenum target = GL_TEXTURE_2D;
    if (surface->texture() && surface->texture()->GetType() == ResourceType::CubeTexture)
        target = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->face());
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, surface->glName(), GLint(surface->level()));
}

// Finds or builds the framebuffer object for a set of surfaces and leaves it bound in either case.
// Each distinct set is attached only once; later calls only look it up and bind it if another one
// is bound.
uint32_t Device::FramebufferFor(Surface* const* colors, uint32_t colorCount, Surface* depth)
{
    FramebufferKey key;
    // Slots past `colorCount` stay null in the key, so one colour alone and the same colour
    // followed by three nulls share a framebuffer.
    for (uint32_t i = 0; i < colorCount && i < kMaxRenderTargets; ++i) key.colors[i] = colors[i];
    key.depth = depth;
    auto found = m_framebuffers.find(key);
    if (found != m_framebuffers.end()) {
        if (m_boundFramebuffer != found->second) glBindFramebuffer(GL_FRAMEBUFFER, found->second);
        m_boundFramebuffer = found->second;
        return found->second;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_boundFramebuffer = fbo;
    // Program output i goes to attachment i, and an empty slot gets GL_NONE so that its output is
    // dropped. The list belongs to the framebuffer object, so setting it here once is enough.
    GLenum buffers[kMaxRenderTargets];
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        AttachSurface(GL_COLOR_ATTACHMENT0 + i, key.colors[i]);
        buffers[i] = key.colors[i] ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
    }
    glDrawBuffers(GLsizei(kMaxRenderTargets), buffers);
    if (depth) {
        // D24S8 holds depth and stencil in one image and goes on the combined attachment point;
        // other depth formats have no stencil part to attach. Clear makes the same test before it
        // clears stencil.
        const bool stencil = depth->format() == Format::D24S8;
        AttachSurface(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth);
    }
    m_framebuffers.emplace(key, fbo);
    return fbo;
}

// The flag alone decides whether anything happens. Code that binds another framebuffer must set
// it, or the next draw or clear goes to the wrong images.
void Device::ApplyFramebuffer()
{
    if (!m_framebufferDirty) return;
    FramebufferFor(m_renderTargets.data(), kMaxRenderTargets, m_depthStencil);
    m_framebufferDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Render states

void Device::ApplyRenderStates()
{
    // The viewport has its own flag, so moving it does not send the whole block of render states
    // again.
    if (m_viewportDirty) {
        // `y` goes to GL unflipped although GL counts rows from the bottom: images are stored top
        // row first, so GL's row 0 is the top of the picture.
        glViewport(GLint(m_viewport.x), GLint(m_viewport.y), GLsizei(m_viewport.width), GLsizei(m_viewport.height));
        glDepthRange(m_viewport.minZ, m_viewport.maxZ);
        m_viewportDirty = false;
    }
    if (!m_renderStatesDirty) return;
    m_renderStatesDirty = false;
    auto rs = [this](RS state) { return m_renderStates[size_t(state)]; };
    // Float states are kept as their bit pattern in a uint32_t. The copy reinterprets the bits
    // (0x3F800000 is 1.0f), where a cast would convert the integer's value.
    auto rsf = [this](RS state) {
        float value;
        std::memcpy(&value, &m_renderStates[size_t(state)], sizeof(value));
        return value;
    };

    // With the test off GL writes no depth either, whatever the depth mask set below says.
    SetCapability(GL_DEPTH_TEST, rs(RS::ZEnable) != ZBuffer::False);
    glDepthFunc(GlCompare(rs(RS::ZFunc)));
    glDepthMask(rs(RS::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, rs(RS::FillMode) == Fill::Wireframe ? GL_LINE
                                     : rs(RS::FillMode) == Fill::Point   ? GL_POINT
                                                                         : GL_FILL);
    // Front faces are those that appear clockwise on screen (y down), the device model's default
    // front. The vertex programs turn clip space over, so in GL's window space (rows counted from
    // the bottom of the image, which is the top of the picture) that is counter-clockwise.
    glFrontFace(GL_CCW);
    const uint32_t cull = rs(RS::CullMode);
    // Values other than CW and CCW leave culling off. CW faces are GL's front faces by the choice
    // above, so culling CW culls GL_FRONT.
    SetCapability(GL_CULL_FACE, cull == Cull::CW || cull == Cull::CCW);
    glCullFace(cull == Cull::CW ? GL_FRONT : GL_BACK);

    SetCapability(GL_BLEND, rs(RS::AlphaBlendEnable) != 0);
    const uint32_t src = rs(RS::SrcBlend), dst = rs(RS::DestBlend);
    GLenum srcColor = GlBlend(src, false), dstColor = GlBlend(dst, false);
    // These two source values set the destination factor as well. With SrcBlend BothSrcAlpha and
    // DestBlend One the result is source alpha and one minus source alpha, and the One is ignored.
    if (src == Blend::BothSrcAlpha) srcColor = GL_SRC_ALPHA, dstColor = GL_ONE_MINUS_SRC_ALPHA;
    if (src == Blend::BothInvSrcAlpha) srcColor = GL_ONE_MINUS_SRC_ALPHA, dstColor = GL_SRC_ALPHA;
    // Unless separate alpha blending is on, alpha uses the colour factors and operation, so this
    // must follow the two overrides above.
    GLenum srcAlpha = srcColor, dstAlpha = dstColor, opAlpha = GlBlendOp(rs(RS::BlendOp));
    if (rs(RS::SeparateAlphaBlendEnable)) {
        srcAlpha = GlBlend(rs(RS::SrcBlendAlpha), true);
        dstAlpha = GlBlend(rs(RS::DestBlendAlpha), true);
        opAlpha = GlBlendOp(rs(RS::BlendOpAlpha));
    } else {
        // srcAlpha was copied from the factor made for colour; in the alpha equation the
        // saturating factor is one.
        if (src == Blend::SrcAlphaSat) srcAlpha = GL_ONE;
    }
    glBlendFuncSeparate(srcColor, dstColor, srcAlpha, dstAlpha);
    glBlendEquationSeparate(GlBlendOp(rs(RS::BlendOp)), opAlpha);
    const uint32_t factor = rs(RS::BlendFactor);
    // The constant is packed as ARGB, 8 bits each: 0x80FF0000 gives red 1.0, green 0, blue 0 and
    // alpha 128/255, about 0.5.
    glBlendColor(float((factor >> 16) & 0xFF) / 255.0f, float((factor >> 8) & 0xFF) / 255.0f,
                 float(factor & 0xFF) / 255.0f, float(factor >> 24) / 255.0f);

    SetCapability(GL_STENCIL_TEST, rs(RS::StencilEnable) != 0);
    const GLint ref = GLint(rs(RS::StencilRef) & 0xFF);
    const GLuint mask = rs(RS::StencilMask);
    glStencilFuncSeparate(GL_FRONT, GlCompare(rs(RS::StencilFunc)), ref, mask);
    glStencilOpSeparate(GL_FRONT, GlStencilOp(rs(RS::StencilFail)), GlStencilOp(rs(RS::StencilZFail)),
                        GlStencilOp(rs(RS::StencilPass)));
    // The Ccw states go to GL_BACK because the front faces are the ones clockwise on screen.
    // Reference and masks are shared by both sides. With the mode off both sides get the same
    // settings, so facing makes no difference.
    if (rs(RS::TwoSidedStencilMode)) {
        glStencilFuncSeparate(GL_BACK, GlCompare(rs(RS::CcwStencilFunc)), ref, mask);
        glStencilOpSeparate(GL_BACK, GlStencilOp(rs(RS::CcwStencilFail)), GlStencilOp(rs(RS::CcwStencilZFail)),
                            GlStencilOp(rs(RS::CcwStencilPass)));
    } else {
        glStencilFuncSeparate(GL_BACK, GlCompare(rs(RS::StencilFunc)), ref, mask);
        glStencilOpSeparate(GL_BACK, GlStencilOp(rs(RS::StencilFail)), GlStencilOp(rs(RS::StencilZFail)),
                            GlStencilOp(rs(RS::StencilPass)));
    }
    glStencilMask(rs(RS::StencilWriteMask));

    const RS writeStates[kMaxRenderTargets] = {RS::ColorWriteEnable, RS::ColorWriteEnable1, RS::ColorWriteEnable2,
                                               RS::ColorWriteEnable3};
    // Each render target has its own mask, so a pass can write colour to one target and leave
    // another alone.
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        const uint32_t bits = rs(writeStates[i]);
        glColorMaski(i, (bits & ColorWrite::Red) != 0, (bits & ColorWrite::Green) != 0, (bits & ColorWrite::Blue) != 0,
                     (bits & ColorWrite::Alpha) != 0);
    }

    const float bias = rsf(RS::DepthBias), slope = rsf(RS::SlopeScaleDepthBias);
    // Fill and line offsets switch together, so triangles drawn as wireframe get the same bias as
    // solid ones.
    SetCapability(GL_POLYGON_OFFSET_FILL, bias != 0.0f || slope != 0.0f);
    SetCapability(GL_POLYGON_OFFSET_LINE, bias != 0.0f || slope != 0.0f);
    // The bias is in depth units; GL's units are the smallest step of a 24-bit depth buffer.
    glPolygonOffset(slope, bias * float(1 << 24));

    SetCapability(GL_SCISSOR_TEST, rs(RS::ScissorTestEnable) != 0);
    // An inverted rectangle becomes an empty one; GL refuses a negative size and would keep the
    // previous rectangle. The rectangle is sent only here, so a change to it has to mark the
    // render states dirty.
    glScissor(m_scissor.left, m_scissor.top, std::max(m_scissor.width(), 0), std::max(m_scissor.height(), 0));
    // Only plane 0 exists in this device, hence the single bit. UpdateDeviceState reads the same
    // bit to decide whether the plane's equation is sent.
    SetCapability(GL_CLIP_DISTANCE0, (rs(RS::ClipPlaneEnable) & 1) != 0);
}

// ---------------------------------------------------------------------------------------------
// Samplers and textures

void Device::ApplySamplers()
{
    // Two masks with one bit per stage track textures and sampler states separately, so a new
    // texture does not resend the filters and a new filter does not rebind the texture.
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        const uint32_t bit = 1u << stage;
        if (m_texturesDirty & bit) {
            glActiveTexture(GL_TEXTURE0 + stage);
            BaseTexture* texture = m_textures[stage];
            if (texture) {
                glBindTexture(texture->glTarget(), texture->glName());
            } else {
                // The stage may have held a 2D or a cube texture before, and GL keeps a binding
                // for each target, so both are emptied.
                glBindTexture(GL_TEXTURE_2D, 0);
                glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            }
            m_texturesDirty &= ~bit;
        }
        if (!(m_samplersDirty & bit)) continue;
        m_samplersDirty &= ~bit;
        const auto& ss = m_samplerStates[stage];
        const GLuint sampler = m_glSamplers[stage];
        // A sampler object overrides the parameters stored in the texture. That keeps these states
        // with the stage, so one texture can be filtered differently on two stages.
        glBindSampler(stage, sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GlAddress(ss[size_t(SS::AddressU)])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GlAddress(ss[size_t(SS::AddressV)])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(GlAddress(ss[size_t(SS::AddressW)])));
        const uint32_t border = ss[size_t(SS::BorderColor)];
        const float borderColor[4] = {float((border >> 16) & 0xFF) / 255.0f, float((border >> 8) & 0xFF) / 255.0f,
                                      float(border & 0xFF) / 255.0f, float(border >> 24) / 255.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
        const uint32_t mag = ss[size_t(SS::MagFilter)], min = ss[size_t(SS::MinFilter)], mip = ss[size_t(SS::MipFilter)];
        // Anisotropic counts as linear here and for minification.
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag >= TexFilter::Linear ? GL_LINEAR : GL_NEAREST);
        const bool minLinear = min >= TexFilter::Linear;
        // The first half of GL's name is the filter within a level, the second the one between
        // levels. Min Linear with mip Point gives LINEAR_MIPMAP_NEAREST; with no mip filter the
        // plain value stands and only the base level is read.
        GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        if (mip == TexFilter::Point) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip >= TexFilter::Linear) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        // Kept between 1, the least GL accepts, and the device's maximum: a state of 0 gives 1,
        // and 16 on a device that allows 8 gives 8. Other minification filters switch anisotropy
        // off with 1.
        const float anisotropy = min == TexFilter::Anisotropic
                                     ? std::min(float(std::max(ss[size_t(SS::MaxAnisotropy)], 1u)), m_maxAnisotropy)
                                     : 1.0f;
        if (m_maxAnisotropy > 1.0f) glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        // The vendor fetch codes ride on the bias state; only real biases reach GL.
        float bias = 0.0f;
        std::memcpy(&bias, &ss[size_t(SS::MipMapLodBias)], sizeof(bias));
        // The state holds float bits, so 0xBF000000 is a bias of -0.5 and passes. Bit patterns
        // that read as numbers outside the range give 0, and so does a NaN, which fails both
        // comparisons.
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, (bias > -16.0f && bias < 16.0f) ? bias : 0.0f);
        // MaxMipLevel names the most detailed level allowed, which is a lower limit on GL's level
        // number: with 2, mipmapped sampling skips levels 0 and 1.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ss[size_t(SS::MaxMipLevel)]));
        // Sampling a D24S8 texture compares (a hardware shadow map); DF16 and DF24 read depth.
        const BaseTexture* texture = m_textures[stage];
        // This depends on the bound texture but runs on the sampler's dirty bit. Changing between
        // a D24S8 texture and another format must therefore mark the stage's sampler dirty too.
        const bool compare = texture && texture->GetFormat() == Format::D24S8;
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        // The result is one where the reference is at most the stored depth. GL ignores the
        // function while comparing is off.
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// ---------------------------------------------------------------------------------------------
// Constants

void Device::UploadConstantRange(uint32_t buffer, const float* registers, const RegisterRange& range)
{
    // `registers` points to the start of the whole block, not of the range. A register is four
    // floats, 16 bytes: the range 4 to 7 writes 48 bytes at offset 64, read from float 16 on.
    if (range.Empty()) return;
    if (m_boundUniformBuffer != buffer) {
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        m_boundUniformBuffer = buffer;
    }
    // The GL orders this write after the draws already issued, which keep the values they saw.
    glBufferSubData(GL_UNIFORM_BUFFER, GLintptr(range.low) * 16, GLsizeiptr(range.high - range.low) * 16,
                    registers + size_t(range.low) * 4);
}

// Builds the whole block afresh from the viewport and render states. A change to the viewport,
// clip plane or alpha test must set m_deviceStateDirty, or the programs go on using the old
// values.
void Device::UpdateDeviceState()
{
    // Three float4 registers: the pixel offset in floats 0 and 1, the clip plane in 4 to 7, the
    // alpha function and reference in 8 and 9. The rest stay zero.
    float block[kDeviceStateBytes / 4] = {};
    // Half a pixel towards the bottom right (in rows from the top), in clip units: pixel centres
    // on integer coordinates.
    block[0] = 1.0f / float(m_viewport.width);
    // Clip space spans 2 units across the viewport, so a pixel is 2/height and half of one is
    // 1/height: a height of 720 gives -1/720. The sign is negative because clip-space y points up.
    block[1] = -1.0f / float(m_viewport.height);
    // A switched-off plane goes to the programs as all zeros, which clips nothing: GL
    // implementations differ in whether a disabled clip distance is ignored.
    if (m_renderStates[size_t(RS::ClipPlaneEnable)] & 1) std::memcpy(block + 4, m_clipPlane, sizeof(m_clipPlane));
    if (m_renderStates[size_t(RS::AlphaTestEnable)]) {
        // An enabled test sends a value from Never to Always: larger numbers are cut to Always,
        // and those below Never become Always, so a bad function discards nothing.
        block[8] = float(std::min<uint32_t>(m_renderStates[size_t(RS::AlphaFunc)], Cmp::Always));
        if (block[8] < float(Cmp::Never)) block[8] = float(Cmp::Always);
        // Only the low byte counts, and it is sent in the range 0 to 255 rather than 0 to 1: a
        // state of 0x1FF sends 255.
        block[9] = float(m_renderStates[size_t(RS::AlphaRef)] & 0xFF);
    }
    UploadConstantRange(m_stateUbo, block, RegisterRange{0, kDeviceStateBytes / 16});
}

// Must run with the GL context current and before the draw call is issued, since it alone carries
// constants set on the device to the programs.
void Device::ApplyConstants()
{
    // The buffers hold whole blocks and keep what earlier draws left in them, so a draw sends
    // only the registers set since the draw before it: a pass that changes the world matrix per
    // draw sends three registers, not the whole block.
    if (m_uboBindingsDirty) {
        glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantBinding, m_vsUbo);
        glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantBinding, m_psUbo);
        glBindBufferBase(GL_UNIFORM_BUFFER, kStateBinding, m_stateUbo);
        // Binding an indexed target binds the generic one too.
        m_boundUniformBuffer = m_stateUbo;
        m_uboBindingsDirty = false;
    }
    if (m_deviceStateDirty) UpdateDeviceState();
    // The dirty range is one interval, not a set. Setting registers 0 and 200 gives [0, 201), and
    // the 199 between are sent too, harmlessly, because the array holds their current values.
    UploadConstantRange(m_vsUbo, m_vsConstants.data(), m_vsDirty);
    UploadConstantRange(m_psUbo, m_psConstants.data(), m_psDirty);
    m_vsDirty.Clear();
    m_psDirty.Clear();
    m_deviceStateDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Programs

const LinkedProgram* Device::CurrentProgram()
{
    // A draw needs both shaders; without either one the callers answer InvalidCall.
    if (!m_vertexShader || !m_pixelShader) return nullptr;
    // Shader ids identify the pair rather than addresses, so a shader made where a freed one stood
    // does not pick up the old program.
    const auto key = std::make_pair(m_vertexShader->id(), m_pixelShader->id());
    if (m_currentProgram && key == m_currentProgramKey) return m_currentProgram;
    m_currentProgram = nullptr;
    m_currentProgramKey = key;
    auto found = m_programs.find(key);
    if (found != m_programs.end() && found->second->program) m_currentProgram = found->second.get();
    // An entry whose program is 0 is a pair that failed to link before. It answers null again,
    // without another attempt.
    if (found != m_programs.end()) return found->second->program ? found->second.get() : nullptr;

    auto linked = std::make_unique<LinkedProgram>();
    const GLuint program = glCreateProgram();
    glAttachShader(program, m_vertexShader->glName());
    glAttachShader(program, m_pixelShader->glName());
    glLinkProgram(program);
    // The linked program keeps its own code, so the shader objects can be detached and later
    // deleted without harming it.
    glDetachShader(program, m_vertexShader->glName());
    glDetachShader(program, m_pixelShader->glName());
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    ++m_stats.programLinks;
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // GL's length includes the closing zero. At least one byte is kept so that an empty log
        // still gives a valid string; assigning through c_str() below drops everything from the
        // zero on.
        std::string text(size_t(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, text.data());
        m_lastError = text.c_str();
        glDeleteProgram(program);
        // Remembered as failed, so a broken pair is not linked again every draw.
        m_programs.emplace(key, std::move(linked));
        return nullptr;
    }
    linked->program = program;
    const struct {
        const char* name;
        GLuint binding;
    } blocks[] = {{"tvkVertexConstants", kVertexConstantBinding},
                  {"tvkPixelConstants", kPixelConstantBinding},
                  {"tvkDeviceState", kStateBinding}};
    for (const auto& block : blocks) {
        const GLuint index = glGetUniformBlockIndex(program, block.name);
        // A block that neither shader uses is removed by the linker and has no index, which is not
        // an error.
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, block.binding);
    }
    // glUniform1i writes to the program in use, so it is made current first and recorded as such.
    // PrepareDraw then has no need to switch to it again.
    glUseProgram(program);
    m_glCurrentProgram = program;
    // The sampler named s5 reads texture unit 5 for the life of the program. The values are stored
    // in the program, so they are set just once, after linking.
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        char name[8];
        std::snprintf(name, sizeof(name), "s%u", stage);
        const GLint location = glGetUniformLocation(program, name);
        if (location >= 0) glUniform1i(location, GLint(stage));
    }
    GLint attributes = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &attributes);
    for (GLint i = 0; i < attributes; ++i) {
        char name[64];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        uint8_t usage = 0, index = 0;
        const GLint location = glGetAttribLocation(program, name);
        // Built-in inputs such as gl_VertexID have no location and are left out, as are names
        // ParseInputName rejects.
        if (location >= 0 && ParseInputName(name, usage, index)) linked->inputs.push_back({location, usage, index});
    }
    // The map owns the program through a unique_ptr, so this address stays valid when further
    // pairs are added. InputKey relies on that too, as it compares programs by address.
    LinkedProgram* result = linked.get();
    m_programs.emplace(key, std::move(linked));
    m_currentProgram = result;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Vertex input

void Device::ApplyVertexInput(const LinkedProgram& program)
{
    // Everything the attribute pointers depend on goes into the key. Serials count from 1, so 0
    // stands for no declaration or no buffer.
    InputKey key;
    key.program = &program;
    key.declaration = m_declaration ? m_declaration->serial() : 0;
    for (uint32_t i = 0; i < kMaxStreams; ++i) {
        key.buffers[i] = m_streams[i].buffer ? m_streams[i].buffer->serial() : 0;
        key.offsets[i] = m_streams[i].offset;
        key.strides[i] = m_streams[i].stride;
    }
    if (m_inputValid && key == m_appliedInput) return;
    ++m_stats.inputLayouts;
    uint32_t enabled = 0;
    for (const LinkedProgram::Input& input : program.inputs) {
        const VertexElement* element = nullptr;
        // The first element with the right usage and index wins; VerticesInBuffers must choose the
        // same way, or it would check another element than the one drawn.
        if (m_declaration)
            for (const VertexElement& e : m_declaration->elements())
                if (e.usage == input.usage && e.usageIndex == input.index) {
                    element = &e;
                    break;
                }
        const Stream* stream = element ? &m_streams[element->stream] : nullptr;
        const GLuint location = GLuint(input.location);
        // With no element or no buffer behind it, the input reads the same constant for every
        // vertex. The array must be off for that, as an enabled one takes precedence.
        if (!element || !stream->buffer || !stream->buffer->glName()) {
            glDisableVertexAttribArray(location);
            glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        const AttributeFormat format = GlAttribute(element->type);
        // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call,
        // so the bind has to come first.
        glBindBuffer(GL_ARRAY_BUFFER, stream->buffer->glName());
        // The pointer argument is a byte offset into that buffer: a stream offset of 64 and an
        // element offset of 12 give 76.
        glVertexAttribPointer(location, format.size, format.type, format.normalized, GLsizei(stream->stride),
                              reinterpret_cast<const void*>(uintptr_t(stream->offset + element->offset)));
        glEnableVertexAttribArray(location);
        enabled |= 1u << location;
    }
    // Turns off arrays left on by the previous layout: if locations 0, 1 and 3 were on and now
    // only 0 and 1 are, 3 is disabled. Otherwise a draw could still fetch from a buffer no longer
    // meant for it.
    for (uint32_t location = 0; location < 32; ++location)
        if ((m_enabledAttribs & ~enabled) & (1u << location)) {
            bool used = false;
            for (const LinkedProgram::Input& input : program.inputs) used |= uint32_t(input.location) == location;
            if (!used) glDisableVertexAttribArray(location);
        }
    m_enabledAttribs = enabled;
    m_appliedInput = key;
    m_inputValid = true;
}

// Calls CurrentProgram, which may link, so the GL context must be current already. It also answers
// false when there is no usable program.
bool Device::VerticesInBuffers(int64_t first, uint64_t count)
{
    const LinkedProgram* program = CurrentProgram();
    // `first` can be negative when an indexed draw has a negative baseVertex that minIndex does
    // not make up for.
    if (!program || count == 0 || first < 0) return false;
    const uint64_t last = uint64_t(first) + count - 1;
    for (const LinkedProgram::Input& input : program->inputs) {
        // Without a declaration every input reads a constant, so there is nothing to overrun.
        if (!m_declaration) break;
        for (const VertexElement& e : m_declaration->elements()) {
            if (e.usage != input.usage || e.usageIndex != input.index) continue;
            // The program reads this element (an element no buffer backs reads a constant).
            const Stream& stream = m_streams[e.stream];
            // Checking the last vertex suffices, since addresses grow with the vertex number. That
            // vertex needs only the element's own bytes, not a full stride: with stride 32, a
            // Float3 at offset 12 and 4 vertices, 12 + 96 + 12 = 120 bytes are needed. The sum is
            // done in 64 bits so that it cannot wrap.
            if (stream.buffer && stream.buffer->glName() &&
                uint64_t(stream.offset) + e.offset + last * stream.stride + ElementBytes(e.type) > stream.buffer->GetSize())
                return false;
            break;
        }
    }
    return true;
}

// The caller has already made sure that an index buffer is bound and that the span lies within it.
bool Device::IndicesInRange(uint32_t start, uint32_t count, uint32_t minIndex, uint32_t vertexCount) const
{
    // A buffer without a copy in memory cannot be examined, so its indices are accepted as they
    // are.
    if (m_indices->m_memory.empty() || count == 0) return true;
    uint32_t lowest = 0, highest = 0;
    m_indices->SpanExtent(start, count, lowest, highest);
    // With minIndex 4 and vertexCount 10, indices 4 to 13 are accepted. The sum is widened so that
    // a large count does not wrap to a small limit.
    return lowest >= minIndex && uint64_t(highest) < uint64_t(minIndex) + vertexCount;
}

// Brings the GL context in line with the device's state, each step sending only what is marked as
// changed. The program comes first: without one nothing is touched, and the vertex input depends
// on it.
bool Device::PrepareDraw()
{
    const LinkedProgram* program = CurrentProgram();
    if (!program) return false;
    if (m_glCurrentProgram != program->program) {
        glUseProgram(program->program);
        m_glCurrentProgram = program->program;
    }
    ApplyFramebuffer();
    ApplyRenderStates();
    ApplySamplers();
    ApplyConstants();
    ApplyVertexInput(*program);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clear and draw

Result Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    // Logged before the lost-device test, so a recording holds the call even when nothing is
    // cleared. The draw calls do the same.
    log("Clear 0x%x 0x%08x %g %u", flags, color, double(z), stencil);
    if (m_lost != LostState::None) return Result::Ok;
    MakeCurrent();
    ApplyFramebuffer();
    // The viewport's rectangle (within the scissor rectangle when the test is on), every channel,
    // whatever the write masks say.
    Rect area{int32_t(m_viewport.x), int32_t(m_viewport.y), int32_t(m_viewport.x + m_viewport.width),
              int32_t(m_viewport.y + m_viewport.height)};
    // The overlap of the two rectangles: a viewport from 0 to 640 and a scissor from 100 to 900
    // leave 100 to 640. If they do not meet, the size comes out zero or negative and the clear
    // ends below with Ok.
    if (m_renderStates[size_t(RS::ScissorTestEnable)]) {
        area.left = std::max(area.left, m_scissor.left);
        area.top = std::max(area.top, m_scissor.top);
        area.right = std::min(area.right, m_scissor.right);
        area.bottom = std::min(area.bottom, m_scissor.bottom);
    }
    if (area.width() <= 0 || area.height() <= 0) return Result::Ok;
    // glClear ignores the viewport but obeys the scissor test, so the test is forced on to confine
    // the clear to the area.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.left, area.top, area.width(), area.height());
    GLbitfield bits = 0;
    if (flags & Clear::Target) {
        // glClear obeys the write masks as well, so those of the planes being cleared are opened
        // first. The colour goes to all bound render targets at once.
        for (uint32_t i = 0; i < kMaxRenderTargets; ++i) glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    // Asking for depth or stencil with no depth surface bound is not an error; that part is
    // skipped and the colour is still cleared.
    if ((flags & Clear::ZBuffer) && m_depthStencil) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & Clear::Stencil) && m_depthStencil && m_depthStencil->format() == Format::D24S8) {
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    // The scissor and write masks no longer match the device's render states, so the next draw
    // must send those again. This holds even when nothing was cleared, as the scissor has changed
    // by then.
    m_renderStatesDirty = true;
    return Result::Ok;
}

Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    log("DrawPrimitive %u %u %u", uint32_t(type), startVertex, primitiveCount);
    // A lost device and an empty draw both count as success, so the renderer can carry on without
    // checking each call.
    if (m_lost != LostState::None || primitiveCount == 0) return Result::Ok;
    MakeCurrent();
    // The bounds are checked before PrepareDraw, so a draw refused for them leaves framebuffer,
    // samplers and constants waiting for the next one.
    if (!VerticesInBuffers(startVertex, PrimitiveVertexCount(type, primitiveCount)) || !PrepareDraw())
        return Result::InvalidCall;
    glDrawArrays(GlPrimitive(type), GLint(startVertex), GLsizei(PrimitiveVertexCount(type, primitiveCount)));
    ++m_stats.draws;
    return Result::Ok;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t startIndex, uint32_t primitiveCount)
{
    log("DrawIndexedPrimitive %u %d %u %u %u %u", uint32_t(type), baseVertex, minIndex, vertexCount, startIndex,
        primitiveCount);
    if (m_lost != LostState::None || primitiveCount == 0) return Result::Ok;
    if (!m_indices || !m_indices->glName()) return Result::InvalidCall;
    const uint32_t indexBytes = m_indices->GetFormat() == Format::Index32 ? 4 : 2;
    const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    // The end of the index span in bytes: starting at 30 with 6 indices of 2 bytes needs 72.
    // Computed in 64 bits, so a huge startIndex cannot wrap past the test.
    if ((uint64_t(startIndex) + count) * indexBytes > m_indices->GetSize()) return Result::InvalidCall;
    MakeCurrent();
    // The two checks complete each other: the vertices the caller announces lie in the buffers,
    // and the indices stay within that announcement. With baseVertex 100, minIndex 4 and 10
    // vertices, vertices 104 to 113 are checked.
    if (!VerticesInBuffers(int64_t(baseVertex) + minIndex, vertexCount) ||
        !IndicesInRange(startIndex, count, minIndex, vertexCount) || !PrepareDraw())
        return Result::InvalidCall;
    // InputKey does not include the index buffer, so it is bound for every indexed draw, after
    // PrepareDraw has settled the vertex input.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices->glName());
    // The start is passed as a byte offset into the index buffer. GL adds baseVertex to each index
    // after reading it, so 16-bit indices can reach vertices beyond 65535.
    glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(count),
                             indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexBytes), baseVertex);
    ++m_stats.draws;
    return Result::Ok;
}

}  // namespace tvk::gfx
