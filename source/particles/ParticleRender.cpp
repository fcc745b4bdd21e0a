// Render preparation: every visible live particle becomes one or two camera-facing quads.
#include <algorithm>
#include <cmath>

#include "foundation/math/Basis.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/SineTables.h"
#include "particles/FrameColumns.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "particles/RecordFields.h"
#include "particles/TextureUV.h"
#include "particles/ValueColumns.h"

using tvk::particles::ReadField;

namespace {

constexpr uint32_t kSizeStateMultiplier = 21403u;
constexpr uint32_t kSizeStateIncrement = 2531011u;
constexpr int kTableSteps = 4096;
constexpr float kDefaultResponse = 0.5f;

bool Drawn(const EmitZone* zone) { return zone && (zone->state == EmitZone::UNREGISTERED || zone->state == EmitZone::SHOWN); }

VECTOR3 ToWorldAxes(const EmitZone& zone, const VECTOR3& v) { return zone.axes[0] * v.x + zone.axes[1] * v.y + zone.axes[2] * v.z; }

// The mask wraps the index, so callers may pass one beyond the table: three quarters of a turn
// plus the cosine's quarter is 3072 + 1024 = 4096, which reads entry 0.
float TableSin(int i)
{
    if (g_sin_table_4096) return g_sin_table_4096[i & (kTableSteps - 1)];
    return float(std::sin(double(float(i & (kTableSteps - 1)) * (6.2831855f / float(kTableSteps)))));
}

// Upright axes across c; a vertical c (no horizontal part) takes the x axis as its side instead of
// dividing by zero.
void Upright(const VECTOR3& c, VECTOR3& side, VECTOR3& up)
{
    const float h = std::sqrt(c.x * c.x + c.z * c.z);
    side = h > 0.0f ? VECTOR3(c.z / h, 0.0f, -c.x / h) : VECTOR3(1, 0, 0);
    up = VECTOR3(0, 1, 0);
}

// Channels are limited to 0..1 before packing, so no channel spills into its neighbour; an
// undefined channel (a file's NaN) is 0.
inline uint32_t Pack(float r, float g, float b, float a)
{
    auto channel = [](float c) { return c > 0.0f ? uint32_t(std::min(c, 1.0f) * 255.0f) : 0u; };
    // Alpha is the top byte, then red, green and blue: opaque red packs to 0xFFFF0000. The
    // fraction is cut off, so 0.5 becomes 127.
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void SetUvs(ParticleRenderUnit& unit, float left, float top, float right, float bottom)
{
    const float uv[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    std::copy(&uv[0][0], &uv[0][0] + 8, &unit.uv[0][0]);
}

}  // namespace

int Particle::GetParticleCnt() const
{
    int count = 0;
    for (int i = 0; i < m_zones.Count(); ++i)
        if (m_dataSize > 0 && Drawn(GetIndexZone(m_zones[i].zoneIndex))) count += m_zones[i].end / m_dataSize;
    // Must equal what PrepareParticle writes: a picture and a refraction holder together make two
    // units per record, while one of them or neither makes one.
    return m_holders[UVS] && m_holders[REFRACTION_UVS] ? 2 * count : count;
}

int Particle::GetAllParticleRenderSize()
{
    // The frame's drawing sizes its buffer here; `ComputeAllFaces` then walks the same registry.
    PublishLoaded();
    int total = 0;
    for (Particle* particle : all_particles)
        if (!particle->m_disabled) total += particle->GetParticleCnt();
    return total;
}

// Packs the units of all enabled definitions without gaps. The buffer must hold as many units as
// GetAllParticleRenderSize returned, and the records and zone states must not change between the
// two calls.
int Particle::ComputeAllFaces(ParticleRenderUnit* units, const VECTOR3& camera)
{
    int written = 0;
    for (Particle* particle : all_particles)
        if (!particle->m_disabled) written += particle->ComputeFaces(units + written, camera);
    return written;
}

// PrepareParticle moves both the unit cursor and the record pointer on, so the inner loop has no
// step of its own; the m_dataSize test keeps it from running for ever. m_sizeBound ends as -1 when
// no record was drawn.
int Particle::ComputeFaces(ParticleRenderUnit* units, const VECTOR3& camera)
{
    // Kept in a local while the units are written (a member could alias their floats).
    float sizeBound = -1.0f;
    const FrameColumns columns(*this);
    ParticleRenderUnit* cursor = units;
    for (int i = 0; i < m_zones.Count(); ++i) {
        const ParticleEmitZone& storage = m_zones[i];
        if (m_dataSize <= 0 || !Drawn(GetIndexZone(storage.zoneIndex))) continue;
        const int32_t id = global_zones.KeyAt(storage.zoneIndex);
        const char* record = reinterpret_cast<const char*>(storage.buffer.data());
        const char* end = record + storage.end;
        EmitZone* zone = GetIndexZone(storage.zoneIndex);
        while (record < end) PrepareParticle(columns, cursor, record, sizeBound, camera, id, zone, storage.zoneIndex);
    }
    m_sizeBound = sizeBound;
    return int(cursor - units);
}

[[gnu::always_inline]] inline void Particle::PrepareParticle(const FrameColumns& c, ParticleRenderUnit*& unit, const char*& record, float& sizeBound,
                                                             const VECTOR3& camera, int zoneId, EmitZone* storageZone, int storageIndex)
{
    const RecordLayout& at = m_layout;
    // 1-2. Seed, life and the lifetime for picture frames.
    int seed = ReadField<int32_t>(record, at.seed, 0);
    // A second seed, so that size, rotation and colour do not share the one that zoom and position
    // offset draw from. Unsigned arithmetic makes the overflow wrap; seed 0 gives 2531011.
    int second = int(uint32_t(seed) * kSizeStateMultiplier + kSizeStateIncrement);
    const float L = std::max(ReadField(record, at.life, 0.0f), 0.0f);
    StaticFloatValueHolder* lifetime = c.lifetime;
    StaticFramesValueHolder* frames = c.frames;
    float T = 1.0f;
    if (lifetime && frames) T = c.Lifetime(seed);
    // 3. Zone.
    const int32_t axes = c.settings[LOCAL_AXES];
    const int32_t lit = c.settings[LIT_BY_LIGHTS];
    EmitZone* zone = nullptr;
    int zoneIndex = -1;
    // The zone is kept when something below needs it: a bias, local axes or lighting. Otherwise it
    // stays null and the later zone steps are skipped.
    if (storageZone && (storageZone->zBias || storageZone->fovBias != 0.0f || axes != 0 || lit != 2)) {
        zone = storageZone;
        zoneIndex = storageIndex;
    }
    const bool local = zone && (axes == 1 || axes == 2);
    // 4-6. Frame, zoom, position, velocity, rotation.
    VECTOR3 D = ReadField(record, at.direction, VECTOR3(0, 0, 0));
    VECTOR3 side = ReadField(record, at.side, VECTOR3(0, 0, 0));
    if (local) {
        D = ToWorldAxes(*zone, D);
        side = ToWorldAxes(*zone, side);
    }
    float Z = ReadField(record, at.zoom, 1.0f);
    if (c.masterZoom) Z *= c.masterZoom.Get(seed, L);
    VECTOR3 P = ReadField(record, at.position, VECTOR3(0, 0, 0));
    // Without a velocity field the direction, already in world axes, takes its place in modes 2,
    // 3, 6, 7, 11 and 12.
    const VECTOR3 V = ReadField(record, at.velocity, D);
    QUAT orientation(0, 0, 0, 1);
    float angle = 0.0f;
    if (at.orientation >= 0) orientation = ReadField(record, at.orientation, orientation);
    else angle = ReadField(record, at.angle, 0.0f);
    if (zone && (axes == 2 || axes == 3)) P += zone->position;
    // 7. Position offset.
    if (c.position) {
        // Called for its effect, not its value. With frames the call above has already happened,
        // so a definition with a lifetime has made exactly one Lifetime call before the offset is
        // drawn.
        if (lifetime && !frames) c.Lifetime(seed);
        VECTOR3 offset;
        c.position.Get(offset, seed, L);
        P += local ? ToWorldAxes(*zone, offset) : offset;
    }
    // 8. The next record.
    record += m_dataSize;
    // 9-10. Distance and basis.
    const VECTOR3 C = P - camera;
    const float distance = mtLengthSq(C);
    VECTOR3 S(0, 0, 0), U(0, 0, 0);
    const int32_t mode = c.settings[ORIENTATION];
    switch (mode) {
    case 0: BuildPerpendicularBasis(C, S, U); break;
    case 1: Upright(C, S, U); break;
    case 2: BuildPerpendicularBasis(V, S, U); break;
    case 3: Upright(V, S, U); break;
    case 4: BuildPerpendicularBasis(D, S, U); break;
    case 5: Upright(D, S, U); break;
    case 6:
    case 11:
        S = Normalize(V);
        U = Normalize(CrossProduct(V, C));
        break;
    case 7:
    case 12:
        U = Normalize(V);
        S = Normalize(CrossProduct(V, C));
        break;
    case 8:
        // `side` need not be perpendicular to D: the first product gives the normal of their
        // plane, the second the axis in that plane across D.
        U = Normalize(CrossProduct(D, side));
        S = Normalize(CrossProduct(U, D));
        break;
    case 9:
        S = Normalize(D);
        U = Normalize(CrossProduct(D, C));
        break;
    case 10:
        U = Normalize(D);
        S = Normalize(CrossProduct(D, C));
        break;
    case 13:
    case 14: {
        const float h = std::sqrt(D.x * D.x + D.z * D.z);
        // `across` is perpendicular to D and as long as D: D = (3, 4, 0) gives h = 3, k = -4/3 and
        // across = (-4, 3, 0). A vertical D takes k = 0 to avoid dividing by zero.
        const float k = h > 0.0f ? -D.y / h : 0.0f;
        const VECTOR3 across(k * D.x, h, k * D.z);
        S = mode == 13 ? D : across;
        U = mode == 13 ? across : D;
        break;
    }
    case 15: {
        MATRIX4 m;
        mtQuatToMatrix(QUAT(-orientation.x, -orientation.y, -orientation.z, orientation.w), m);
        S = VECTOR3(m.m[0][0], m.m[0][1], m.m[0][2]);
        U = VECTOR3(m.m[1][0], m.m[1][1], m.m[1][2]);
        break;
    }
    default: break;
    }
    // 11. Sizes.
    const float WX = c.sizeX ? c.sizeX.Get(second, L) * Z : 0.0f;
    float WY = WX;
    // The Y size is a size of its own when the setting is 1, otherwise a ratio to WX. With sizeX
    // 2, sizeY 0.5 and zoom 3, WX is 6 and WY is 1.5 or 3.
    if (c.sizeY) WY = c.sizeY.Get(second, L) * (c.settings[SIZE_OR_SIDE_RATIO] == 1 ? Z : WX);
    sizeBound = std::max({sizeBound, WX, WY});
    // 12. Rotation.
    float sine = 0.0f, cosine = 1.0f;
    if (c.rotation || angle != 0.0f) {
        const float a = angle + (c.rotation ? c.rotation.Get(second, L) : 0.0f);
        // A file's NaN or infinite rotation has no angle: the quad stays unturned (its table index
        // would be an undefined float-to-integer conversion).
        if (std::isfinite(a)) {
            // Rotation is in turns, and floor wraps negative ones too: -0.25 becomes 0.75, entry
            // 3072, so sine is -1 and cosine 0.
            const float fraction = a - std::floor(a);
            sine = TableSin(int(fraction * float(kTableSteps)));
            cosine = TableSin(int(fraction * float(kTableSteps) + float(kTableSteps / 4)));
        }
    }
    // 13-16. Colour, opacity, blend, lighting.
    VECTOR4 colour(1, 1, 1, 1);
    if (c.colour) c.colour.Get(colour, second, L);
    // Saved before opacity and light are applied, as the refraction unit uses the plain colour.
    const VECTOR4 refractionColour = colour;
    float opacity = 1.0f;
    if (c.opacity) opacity = c.opacity.Get(second, L);
    if (c.closeTransparency) {
        const float R = c.closeTransparency.Get(second, L);
        // `distance` is already squared, so squares are compared and no root is needed. With R = 2
        // and a squared distance of 1, t is 0.25 and opacity is multiplied by 2.5 * 0.0625 =
        // 0.156. R = 0 fails the test, so t is not divided by zero.
        if (R * R > distance) {
            const float t = distance / (R * R);
            opacity *= (3.0f - 2.0f * t) * t * t;
        }
    }
    const int32_t blend = c.blend ? c.blend->GetVal(L) : 0;
    float r = colour.x, g = colour.y, b = colour.z, alpha = colour.w;
    if (blend == 1) alpha = opacity;
    else {
        alpha = 1.0f;
        r *= opacity;
        g *= opacity;
        b *= opacity;
    }
    if (lit != 2) {
        const float k = c.lightResponse ? c.lightResponse.Get(second, L) : kDefaultResponse;
        const COLOR light = zone ? zone->colour : COLOR(0, 0, 0, 0);
        if (c.emissiveLight) {
            const float e = c.emissiveLight.Get(second, L);
            r *= light.r * k + e;
            g *= light.g * k + e;
            b *= light.b * k + e;
        } else {
            // Moves from unlit to fully lit as k goes from 0 to 1: k = 0.5 with light 0.2 gives a
            // factor of 0.6.
            r *= k * (light.r - 1.0f) + 1.0f;
            g *= k * (light.g - 1.0f) + 1.0f;
            b *= k * (light.b - 1.0f) + 1.0f;
        }
        r = std::min(r, 1.0f);
        g = std::min(g, 1.0f);
        b = std::min(b, 1.0f);
    }
    // 17. Texture.
    // Every field of the unit is written below; only the zone fields keep their defaults unless
    // set (clearing the whole unit first went through a stack copy that stalled each particle).
    ParticleRenderUnit& out = *unit;
    out.zoneIndex = -1;
    out.zoneId = -1;
    float left = 0, top = 0, right = 1, bottom = 1;
    DynamicDiscreteTUVValueHolder* uvs = c.uvs;
    DynamicDiscreteTUVValueHolder* refraction = c.refraction;
    TEXTURE_STRUCT* texture = nullptr;
    // `out` stays bound to the first unit while the cursor moves on. With refraction alone the
    // cursor stays, and the refraction block below overwrites fields of this same unit and then
    // advances.
    if (uvs) {
        uvs->GetVals(texture, left, top, right, bottom, L);
        if (frames) frames->GetVal(left, top, right, bottom, second, L, T);
        ++unit;
    } else if (!refraction) ++unit;
    // 18-19. Zone fields and the unit's values.
    if (zone && (lit != 0 || zone->zBias || zone->fovBias != 0.0f)) {
        out.zoneIndex = zoneIndex;
        out.zoneId = zoneId;
    }
    if (zone && lit != 0) zone->lightNeed = true;
    out.colour = Pack(r, g, b, alpha);
    out.blend = blend;
    out.distance = distance;
    out.texture = texture;
    SetUvs(out, left, top, right, bottom);
    // 20-21. Centre offset, inclination and corners.
    VECTOR2 centreOffset(0, 0);
    if (c.centreOffset) c.centreOffset.Get(centreOffset, second, L);
    if (c.inclination) U += S * c.inclination.Get(second, L);
    // A and B run from the centre to the edges, so a plain quad is 2 * WX wide; modes 11 and 12
    // double one of them because there it spans the whole length.
    const VECTOR3 A = (S * cosine - U * sine) * (mode == 11 ? 2.0f * WX : WX);
    const VECTOR3 B = (U * cosine + S * sine) * (mode == 12 ? 2.0f * WY : WY);
    if (mode == 11) {
        // The quad slides along A through P as life passes: at L = 0 it starts at P, at L = 0.25 a
        // quarter lies behind P, and at L = 1 it ends there. Mode 12 does the same along B, and
        // neither uses the centre offset.
        out.corner0 = P + B - A * L;
        out.corner1 = P + B + A * (1.0f - L);
        out.corner2 = P - B + A * (1.0f - L);
        out.corner3 = P - B - A * L;
    } else if (mode == 12) {
        out.corner0 = P + B * L - A;
        out.corner1 = P + B * L + A;
        out.corner2 = P - B * (1.0f - L) + A;
        out.corner3 = P - B * (1.0f - L) - A;
    } else {
        const float ox = centreOffset.x, oy = centreOffset.y;
        // The offset is in half sizes: ox = 1 puts one edge at -2A and the opposite edge level
        // with P.
        out.corner0 = P + A * (-1.0f - ox) + B * (-1.0f - oy);
        out.corner1 = P + A * (1.0f - ox) + B * (-1.0f - oy);
        out.corner2 = P + A * (1.0f - ox) + B * (1.0f - oy);
        out.corner3 = P + A * (-1.0f - ox) + B * (1.0f - oy);
    }
    // 22. Refraction unit.
    if (refraction) {
        ParticleRenderUnit& target = *unit;
        // Carries over corners, distance and zone fields; colour, blend, texture and UVs are
        // replaced below.
        if (uvs) target = out;
        TEXTURE_STRUCT* refractionTexture = nullptr;
        float rl = 0, rt = 0, rr = 1, rb = 1;
        refraction->GetVals(refractionTexture, rl, rt, rr, rb, L);
        const float refractionAlpha = c.refractionIntensity ? c.refractionIntensity.Get(second, L) : 1.0f;
        target.colour = Pack(refractionColour.x, refractionColour.y, refractionColour.z, refractionAlpha);
        target.blend = ParticleRenderUnit::kRefractionBlend;
        target.texture = refractionTexture;
        SetUvs(target, rl, rt, rr, rb);
        ++unit;
    }
}
