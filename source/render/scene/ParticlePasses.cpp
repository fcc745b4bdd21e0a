// ParticlePasses.cpp: the frame's particles: the units the particle system writes for the camera,
// their sort into buckets between the transparent records sorted with particles, and the four
// passes that draw a bucket (blended, alpha mask, refraction, wireframe) in batches of at most 64
// quads, changing device state only between batches.
#include "render/scene/ParticlePasses.h"

#include <algorithm>

#include "materials/Material.h"
#include "particles/EmitZone.h"
#include "particles/Particle.h"
#include "render/Renderer.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"

namespace tvk {

void ParticleFrameDeleter::operator()(ParticleFrame* frame) const { delete frame; }

float ParticleZoneFovBias(int32_t zoneIndex)
{
    // An index outside the zone table, negative ones included, gives no zone and so a bias of 0.
    const EmitZone* zone = zoneIndex >= 0 && zoneIndex < Particle::GetZoneIndexCnt() ? Particle::GetIndexZone(zoneIndex)
                                                                                     : nullptr;
    return zone ? zone->fovBias : 0.0f;
}

}  // namespace tvk

namespace {

namespace Blend = tvk::gfx::Blend;
namespace Cmp = tvk::gfx::Cmp;

constexpr uint32_t kDeclParticle = 49, kDeclParticleMask = 40, kDeclParticleLines = 48;
// With the greater-or-equal test, pixels with alpha 0 to 3 are rejected and 4 is the first that
// passes.
constexpr uint32_t kParticleAlphaReference = 4;
constexpr uint32_t kPlainVertexShader = 0, kPlainPixelShader = 0;
constexpr uint32_t kParticleTransparentList = 0x20;
// Scene textures the particle programs read: the depth (or geometry) target and the copy of the
// scene drawn so far.
constexpr uint32_t kSceneDepthTexture = 1, kSceneCopyTexture = 2;
// Blend types of a unit: additive, alpha blended (others draw with the previous batch's state).
constexpr int32_t kBlendAdditive = 0, kBlendAlpha = 1;

struct ParticleVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// Six values of 4 bytes without padding. The size is handed to the quad stream as the vertex size,
// so a new member also needs a matching vertex declaration.
static_assert(sizeof(ParticleVertex) == 24);

struct ParticleLineVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(ParticleLineVertex) == 16);

// Returns a reference into the unit, valid only as long as the unit is. Every index other than 0,
// 1 and 2 gives corner3.
const VECTOR3& Corner(const ParticleRenderUnit& unit, int c)
{
    switch (c) {
    case 0: return unit.corner0;
    case 1: return unit.corner1;
    case 2: return unit.corner2;
    default: return unit.corner3;
    }
}

// Calls `draw` (first, end) for every batch the pass draws, in order; stops when it answers false
// (no buffer).
template <class Draw>
void ForEachDrawnBatch(tvk::ParticleBatchPass pass, const ParticleRenderUnit* units, int32_t count,
                       const int32_t* indices, const tvk::ParticleBatchView& view, bool mirror, Draw draw)
{
    // Without an index list the units are taken in their stored order.
    const auto unitAt = [&](int32_t k) -> const ParticleRenderUnit& { return units[indices ? indices[k] : k]; };
    for (int32_t begin = 0; begin < count;) {
        // Each batch starts where the last one ended, so the loop finishes only if the end is
        // greater than begin. The passes read blend, texture and field of view from the first unit
        // alone, so a batch must not mix units that differ in what its pass sets.
        const int32_t end = tvk::ParticleBatchEnd(pass, units, indices, begin, count, view);
        // A batch the pass does not draw is stepped over and the next one is tried; only a failed
        // draw ends the walk.
        if (tvk::ParticleBatchDrawn(pass, unitAt(begin), unitAt(end - 1), view, mirror) && !draw(begin, end)) return;
        begin = end;
    }
}

// Writes the quads of units [begin, end) of the order through the quad stream.
template <class Vertex, class Fill>
bool WriteParticleQuads(Renderer& r, uint32_t declaration, const ParticleRenderUnit* units, const int32_t* indices,
                        int32_t begin, int32_t end, bool outlines, Fill fill)
{
    // One quad per unit and four vertices per quad: begin 10 and end 14 ask for 4 quads and then
    // write 16 vertices.
    const uint32_t n = uint32_t(end - begin);
    void* data = outlines ? r.BeginDrawRects(declaration, n, sizeof(Vertex)) : r.BeginDrawQuads(declaration, n, sizeof(Vertex));
    // Nothing was begun, so the matching end call is left out, and the false answer stops the
    // remaining batches.
    if (!data) return false;
    Vertex* out = static_cast<Vertex*>(data);
    for (int32_t k = begin; k < end; ++k) {
        const ParticleRenderUnit& unit = units[indices ? indices[k] : k];
        for (int c = 0; c < 4; ++c) fill(*out++, unit, c);
    }
    // The end call must be of the same kind as the begin call chosen above.
    if (outlines) r.EndDrawRects();
    else r.EndDrawQuads();
    return true;
}

// The corner number also picks the texture coordinates, so corner c and uv[c] must describe the
// same corner.
void FillTextured(ParticleVertex& v, const ParticleRenderUnit& unit, int c)
{
    const VECTOR3& p = Corner(unit, c);
    v = {p.x, p.y, p.z, unit.colour, unit.uv[c][0], unit.uv[c][1]};
}

// The mask pass needs no colour or texture, so a bare position is the whole vertex.
void FillPosition(VECTOR3& v, const ParticleRenderUnit& unit, int c) { v = Corner(unit, c); }

void FillLine(ParticleLineVertex& v, const ParticleRenderUnit& unit, int c)
{
    const VECTOR3& p = Corner(unit, c);
    v = {p.x, p.y, p.z, unit.colour};
}

}  // namespace

tvk::ParticleFrame& Renderer::GetParticleFrame()
{
    // Created on first use, so a setting such as SetSoftParticles can be made before any particles
    // are prepared. Later calls return the same frame.
    if (!m_particleFrame) m_particleFrame.reset(new tvk::ParticleFrame());
    return *m_particleFrame;
}

void Renderer::SetSoftParticles(bool on) { GetParticleFrame().softParticles = on; }

void Renderer::SortParticles(ParticleRenderUnit* units, int32_t count, const float* distances, int32_t distanceCount)
{
    // The sort works on the frame's train, whose buckets hold indices into units; the array must
    // therefore stay unchanged until the groups are drawn.
    tvk::SortParticleUnits(GetParticleFrame().train, units, count, distances, distanceCount);
}

// ---- The passes

namespace {

// Samplers, scene textures and constants the blended and refracting passes share.
void SetParticleSceneInputs(Renderer& r)
{
    // Slot 0 is the scene depth, slot 1 the copy of the scene and slot 2 the unit's own texture,
    // which the passes bind batch by batch.
    r.SetTextureAddressClamp(0);
    // Read without filtering, since averaging depths across an edge would give a depth where no
    // surface lies.
    r.SetTextureFilterNearest(0);
    r.SetTextureAddressClamp(1);
    r.SetTextureFilterBilinear(1);
    r.SetTextureAddressWrap(2);
    r.SetTextureFilterTrilinear(2);
    r.SetTextureNormal(0, kSceneDepthTexture);
    r.SetTextureNormal(1, kSceneCopyTexture);
    r.SetVSCWorldEyePosition();
    r.SetVSCXYTransform();
    r.SetVSCFogParams();
    r.SetVSCViewProjMatrix();
    r.SetPSCXYTransform();
    r.SetPSCFogColor(0);
    r.SetPSCHDRColor();
}

void ResetParticleSamplers(Renderer& r)
{
    r.SetTextureFilterNone(0, 2);
    // Takes the place of the depth texture in slot 0, so that it does not stay bound there after
    // the pass.
    r.SetTextureNormal(0, kSceneCopyTexture);
}

}  // namespace

bool Renderer::UseSoftParticles()
{
    // Only shader modes 6 and 12 qualify, and a mirror view uses the plain programs whatever the
    // setting.
    return (m_shaderMode == 6 || m_shaderMode == 12) && GetParticleFrame().softParticles && !m_renderMirror;
}

void Renderer::RenderParticlesNormal(ParticleRenderUnit* units, int32_t count, const int32_t* indices)
{
    if (!units || count <= 0 || !m_device || !m_camera) return;
    const float cameraFov = m_camera->GetFov();
    const tvk::ParticleBatchView view{cameraFov, tvk::ParticleZoneFovBias};
    SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha);
    SetAlphaTest(1, Cmp::GreaterEqual, kParticleAlphaReference);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::LessEqual);
    // Particles are tested against the scene's depth but leave none of their own, so one quad
    // cannot hide another that is drawn later.
    SetDepthWrite(0);
    SetParticleSceneInputs(*this);
    SetSimpleVertexShader(TVK_SIMPLE_PARTICLE_VS, 0);
    SetSimplePixelShader(UseSoftParticles() ? TVK_SIMPLE_PARTICLE_SOFT_PS : TVK_SIMPLE_PARTICLE_PS);

    // Matches the blend factors set above, so a first batch of alpha blended units leaves them
    // alone.
    int32_t lastBlend = kBlendAlpha;
    TEXTURE_STRUCT* lastTexture = nullptr;
    float lastFov = cameraFov;
    ForEachDrawnBatch(tvk::ParticleBatchPass::Normal, units, count, indices, view, m_renderMirror,
                      [&](int32_t begin, int32_t end) {
                          const ParticleRenderUnit& first = units[indices ? indices[begin] : begin];
                          if (first.blend != lastBlend) {
                              // Additive units fog towards black, blended ones towards the fog.
                              if (first.blend == kBlendAdditive) {
                                  // The target is kept whole and the particle added to it: colour
                                  // 0.4 at alpha 0.5 over 0.3 gives 0.5.
                                  SetAlphaBlend(1, Blend::SrcAlpha, Blend::One);
                                  SetPSCFogColor(2);
                              } else if (first.blend == kBlendAlpha) {
                                  SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha);
                                  SetPSCFogColor(1);
                              }
                              // Remembered for unknown types as well. They keep the state in
                              // force, and the next batch of a known type sets its factors again.
                              lastBlend = first.blend;
                          }
                          if (first.texture != lastTexture) SetTexture(2, lastTexture = first.texture);
                          // Zones with a FOV bias draw with the near projection.
                          const float fov = tvk::ParticleFovValue(first, view);
                          if (fov != lastFov) {
                              // The vertex shader sees the new projection only after the upload
                              // that follows, so the two calls belong together in this order.
                              SetFOV(cameraFov, fov);
                              SetVSCViewProjMatrix();
                              lastFov = fov;
                          }
                          return WriteParticleQuads<ParticleVertex>(*this, kDeclParticle, units, indices, begin, end,
                                                                    false, FillTextured);
                      });
    // Done whether or not a batch changed the projection, and also after a failed draw. The pass
    // therefore always ends with the camera's own projection, which RenderMirrorParticles has to
    // undo.
    SetFOV(cameraFov, cameraFov);
    SetVSCViewProjMatrix();
    ResetParticleSamplers(*this);
}

void Renderer::RenderParticlesRefraction(ParticleRenderUnit* units, int32_t count, const int32_t* indices)
{
    // Returning here for an empty bucket also spares the copy of the scene below.
    if (!units || count <= 0 || !m_device || !m_camera) return;
    const tvk::ParticleBatchView view{m_camera->GetFov(), tvk::ParticleZoneFovBias};
    // The refraction reads the scene drawn so far.
    EndRenderToNormalAntialiased(kSceneCopyTexture);
    // Only red, green and blue are written, which leaves the alpha laid down by
    // RenderParticlesAlphaMask in place.
    SetColorWrite(0, 7);
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(1, Cmp::GreaterEqual, kParticleAlphaReference);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::LessEqual);
    SetDepthWrite(0);
    SetParticleSceneInputs(*this);
    SetSimpleVertexShader(TVK_SIMPLE_PARTICLE_REFRACT_VS, 0);
    SetSimplePixelShader(UseSoftParticles() ? TVK_SIMPLE_PARTICLE_REFRACT_SOFT_PS : TVK_SIMPLE_PARTICLE_REFRACT_PS);
    TEXTURE_STRUCT* lastTexture = nullptr;
    ForEachDrawnBatch(tvk::ParticleBatchPass::Refraction, units, count, indices, view, m_renderMirror,
                      [&](int32_t begin, int32_t end) {
                          // Texture is the only state that changes between batches here; blending
                          // is off and the projection is not switched.
                          TEXTURE_STRUCT* texture = units[indices ? indices[begin] : begin].texture;
                          if (texture != lastTexture) SetTexture(2, lastTexture = texture);
                          return WriteParticleQuads<ParticleVertex>(*this, kDeclParticle, units, indices, begin, end,
                                                                    false, FillTextured);
                      });
    ResetParticleSamplers(*this);
}

void Renderer::RenderParticlesAlphaMask(ParticleRenderUnit* units, int32_t count, const int32_t* indices)
{
    if (!units || count <= 0 || !m_device || !m_camera) return;
    const tvk::ParticleBatchView view{m_camera->GetFov(), tvk::ParticleZoneFovBias};
    // Channel bit 8 is alpha alone, so the mask leaves the visible colours as they are. The
    // refraction pass writes the other three channels.
    SetColorWrite(0, 8);
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::LessEqual);
    SetDepthWrite(0);
    SetVSCViewProjMatrix();
    SetSimpleVertexShader(TVK_SIMPLE_PARTICLE_MASK_VS, 0);
    SetSimplePixelShader(TVK_SIMPLE_PARTICLE_MASK_PS);
    ForEachDrawnBatch(tvk::ParticleBatchPass::AlphaMask, units, count, indices, view, m_renderMirror,
                      [&](int32_t begin, int32_t end) {
                          return WriteParticleQuads<VECTOR3>(*this, kDeclParticleMask, units, indices, begin, end,
                                                             false, FillPosition);
                      });
}

void Renderer::RenderParticlesWireframe(ParticleRenderUnit* units, int32_t count, const int32_t* indices)
{
    if (!units || count <= 0 || !m_device || !m_camera) return;
    const float cameraFov = m_camera->GetFov();
    const tvk::ParticleBatchView view{cameraFov, tvk::ParticleZoneFovBias};
    SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha);
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::LessEqual);
    SetDepthWrite(0);
    SetVSCColor(COLOR(1.0f, 1.0f, 1.0f, 1.0f));
    SetVSCViewProjMatrix();
    SetSimpleVertexShader(kPlainVertexShader, 0);
    SetSimplePixelShader(kPlainPixelShader);
    int32_t lastBlend = kBlendAlpha;
    float lastFov = cameraFov;
    ForEachDrawnBatch(tvk::ParticleBatchPass::Wireframe, units, count, indices, view, m_renderMirror,
                      [&](int32_t begin, int32_t end) {
                          const ParticleRenderUnit& first = units[indices ? indices[begin] : begin];
                          if (first.blend != lastBlend) {
                              if (first.blend == kBlendAdditive) SetAlphaBlend(1, Blend::SrcAlpha, Blend::One);
                              else if (first.blend == kBlendAlpha) SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha);
                              lastBlend = first.blend;
                          }
                          const float fov = tvk::ParticleFovValue(first, view);
                          if (fov != lastFov) {
                              SetFOV(cameraFov, fov);
                              SetVSCViewProjMatrix();
                              lastFov = fov;
                          }
                          // Passing true for outlines selects the rectangle stream instead of
                          // filled quads; the corners are written in the same order.
                          return WriteParticleQuads<ParticleLineVertex>(*this, kDeclParticleLines, units, indices,
                                                                        begin, end, true, FillLine);
                      });
    SetFOV(cameraFov, cameraFov);
    SetVSCViewProjMatrix();
}

// ---- The frame driver's particle steps

void Renderer::PrepareFrameParticles(bool withSortDepths)
{
    tvk::ParticleFrame& frame = GetParticleFrame();
    // Cleared first, so that without a camera or particles the group functions find nothing to
    // draw, even though the array still holds older units.
    frame.unitCount = 0;
    const int32_t size = m_camera ? Particle::GetAllParticleRenderSize() : 0;
    if (size > 0) {
        // The array only grows. Its size is therefore no measure of the units in use; unitCount
        // is.
        if (frame.units.size() < size_t(size)) frame.units.resize(size_t(size));
        // Keeps the count between 0 and the size asked for: with a size of 100, an answer of 120
        // becomes 100 and a negative one becomes 0.
        frame.unitCount = std::clamp(Particle::ComputeAllFaces(frame.units.data(), m_camera->GetPosition()), 0, size);
    }
    // Filled by PrepareNormalRenderLists, which has to run first for the particles to be split by
    // this frame's records.
    const auto& depths = GetSceneLists().normal.particleInterleaveDistances;
    const bool sorted = withSortDepths && depths.GetCount() > 0;
    // The sort runs even with no units, and without depths it is given a null pointer and a count
    // of 0.
    SortParticles(frame.units.data(), frame.unitCount, sorted ? depths.GetData() : nullptr, sorted ? depths.GetCount() : 0);
}

void Renderer::RenderParticleGroup(int32_t bucket)
{
    tvk::ParticleFrame& frame = GetParticleFrame();
    const tvk::ParticleTrain& train = frame.train;
    // A bucket the train does not have draws nothing, so callers may ask for a group without
    // checking the bucket count.
    if (frame.unitCount == 0 || bucket < 0 || bucket >= train.bucketCount) return;
    ParticleRenderUnit* units = frame.units.data();
    // Ordinary particles come first so that the scene copy taken by the refraction pass contains
    // them. The mask and refraction passes then draw the same units, mask first.
    RenderParticlesNormal(units, train.OrdinaryCount(bucket), train.OrdinaryBucket(bucket));
    RenderParticlesAlphaMask(units, train.RefractingCount(bucket), train.RefractingBucket(bucket));
    RenderParticlesRefraction(units, train.RefractingCount(bucket), train.RefractingBucket(bucket));
}

// Draws only the ordinary units of each bucket; refracting ones do not appear in mirror views.
void Renderer::RenderMirrorParticles()
{
    tvk::ParticleFrame& frame = GetParticleFrame();
    if (frame.unitCount == 0) return;
    // The pass ends by putting the camera's own projection back; every group (and what the view
    // draws after them) must see the reflected one.
    const MATRIX4 reflected = m_viewProj;
    for (int32_t b = 0; b < frame.train.bucketCount; ++b) {
        m_viewProj = reflected;
        RenderParticlesNormal(frame.units.data(), frame.train.OrdinaryCount(b), frame.train.OrdinaryBucket(b));
    }
    m_viewProj = reflected;
}

void Renderer::RenderParticleInterleave(uint32_t flags, bool drawParticles)
{
    tvk::NormalListSet& n = GetSceneLists().normal;
    const bool dynamicLights = n.frameLights.GetCount() > 0;
    // Leaves out the closing null. Three records give a count of 4 and so 3 entries; an empty list
    // would give -1 and is raised to 0.
    const int32_t entries = std::max(n.particleInterleave.GetCount() - 1, 0);
    for (int32_t k = 0; k < entries; ++k) {
        // Group k lies behind record k, so it is drawn first. Three records give the order group
        // 0, record 0, group 1, record 1, group 2, record 2, group 3.
        if (drawParticles) RenderParticleGroup(k);
        // Each record sorted with the particles draws alone, with the pass of its material's kind.
        RenderSortedEntry(n.particleInterleave[k], flags, dynamicLights);
    }
    // The last group holds what is nearer than every record. With no records this is group 0, the
    // only one drawn.
    if (drawParticles) RenderParticleGroup(entries);
}
