// Whole frames of live particles: a seeded scene's quads and zone boxes, frame after frame, stay
// bit for bit what they were when the table below was taken (speed work must not move a bit).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "foundation/RndGen.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::ParticleStatics;
using tvk::test::SetHolder;

// The 45 frames of the test cover 1.5 s. That outlasts the swirl's longest life of 1.4 s, while
// the smoke, living 1 to 3 s, ends only in part. The step and the camera both enter the digests,
// so changing either makes the table stale.
constexpr float kFrameStep = 1.0f / 30.0f;
const VECTOR3 kFrameCamera(1.0f, 3.0f, -12.0f);

// FNV-1a over 32-bit words.
class Digest {
public:
    // Takes the bytes from the lowest up by shifting, so the result does not depend on the byte
    // order of the machine. The multiplication wraps at 64 bits, as the hash intends.
    void Add(uint32_t word)
    {
        for (int b = 0; b < 4; ++b) {
            m_value ^= (word >> (8 * b)) & 0xFFu;
            m_value *= 1099511628211ull;
        }
    }
    // Hashes the bit pattern, so even 0 and -0, which compare equal, give different digests.
    // Beside the uint32_t overload a plain int would be ambiguous, hence the casts where Add is
    // called.
    void Add(float value) { Add(std::bit_cast<uint32_t>(value)); }
    void Add(const VECTOR3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 14695981039346656037ull;
};

// Random draws from every keyed family, several keys, sizes on both sides, rotation, close
// transparency, lighting with an emissive part and inclination: a short life, so records die.
void MakeSwirl()
{
    // No pointer is handed back: constructing the definition registers it, and RunScene finds it
    // by its id.
    Particle* swirl = new Particle;
    swirl->SetName("particles\\test\\swirl");
    SetHolder(*swirl, Particle::LIFETIME, 1, {{"0.6", "1.4"}});
    SetHolder(*swirl, Particle::POSITION, 1, {{"0", "0", "0.1", "0", "0.05"}});
    SetHolder(*swirl, Particle::DAMPENING, 2, {{"0", "0.1", "0.3"}});
    SetHolder(*swirl, Particle::GRAVITY, 1, {{"0", "0", "-1", "0", "0.5"}, {"100", "0.2", "-3", "0", "0.2"}});
    SetHolder(*swirl, Particle::MASTER_ZOOM, 2, {{"0", "0.8", "1.2"}});
    SetHolder(*swirl, Particle::SIZE_X, 5, {{"0", "0.1", "0.2"}, {"50", "0.4", "0.6"}, {"100", "0.2", "0.3"}});
    SetHolder(*swirl, Particle::SIZE_Y, 2, {{"0", "1", "2"}});
    SetHolder(*swirl, Particle::ROTATION, 2, {{"0", "0", "0.5"}, {"100", "0.2", "1"}});
    SetHolder(*swirl, Particle::ROTATION_VELOCITY, 0, {{"0", "0.3"}});
    SetHolder(*swirl, Particle::OPACITY, 3, {{"0", "0", "0.2"}, {"30", "0.5", "0.9"}, {"100", "0", "0"}});
    SetHolder(*swirl, Particle::COLOR_SLOT, 1, {{"0", "( 1 0 0 1 )", "( 0 0 1 1 )"}, {"100", "( 0 1 0 1 )", "( 1 1 1 0.5 )"}});
    SetHolder(*swirl, Particle::CLOSE_TRANSPARENCY, 0, {{"0", "3"}});
    SetHolder(*swirl, Particle::LIGHT_RESPONSE, 1, {{"0", "0.7"}});
    SetHolder(*swirl, Particle::EMISSIVE_LIGHT, 0, {{"0", "0.2"}});
    SetHolder(*swirl, Particle::INCLINATION, 0, {{"0", "0.1"}});
    swirl->SetSetting(Particle::LIT_BY_LIGHTS, 1);
}

// The demo smoke as the frame benchmark has it, with a life that ends during the run.
void MakeSmoke()
{
    Particle* smoke = new Particle;
    smoke->SetName("particles\\test\\smoke");
    SetHolder(*smoke, Particle::LIFETIME, 1, {{"1", "3"}});
    SetHolder(*smoke, Particle::GRAVITY, 0, {{"0", "0.1", "0.4", "0"}});
    SetHolder(*smoke, Particle::SIZE_X, 4, {{"0", "0.3"}, {"100", "1.6"}});
    SetHolder(*smoke, Particle::OPACITY, 1, {{"0", "0"}, {"10", "0.45"}, {"100", "0"}});
    SetHolder(*smoke, Particle::COLOR_SLOT, 0, {{"0", "( 0.55 0.55 0.55 1 )"}, {"100", "( 0.35 0.35 0.35 1 )"}});
}

// Each frame's digest of every unit and of the zones' boxes.
std::vector<uint64_t> RunScene(int frames)
{
    // The order of these three calls fixes the ids, and with them the order in which particles are
    // emitted and random numbers are drawn. Swapping them changes the digests.
    tvk::test::MakeFlameSet();
    MakeSwirl();
    MakeSmoke();
    Particle::ComputeFlags(false);
    g_global_rnd.Seed(4711);
    // Places and headings come from a generator of their own, so they do not shift when a
    // definition takes more or fewer draws from the global one.
    RndGen place(99);
    const int zones[2] = {Particle::RegisterZone(nullptr), Particle::RegisterZone(nullptr)};
    for (int id = 0; id < Particle::GetAllParticleCnt(); ++id) {
        Particle* particle = Particle::GetParticleFromID(id);
        // Sized after ComputeFlags, with 16 bytes to spare. One buffer serves all 60 particles of
        // a definition, since each is inserted before the next is emitted.
        std::vector<char> record(size_t(particle->GetDataSize()) + 16, 0);
        for (int n = 0; n < 60; ++n) {
            const VECTOR3 at(place.GetSignedRand() * 4.0f, place.GetUnitRand() * 3.0f, place.GetSignedRand() * 4.0f);
            const VECTOR3 heading(place.GetSignedRand(), 1.0f + place.GetUnitRand(), place.GetSignedRand());
            // Even and odd particles alternate, so each zone gets 30 of every definition.
            const int zone = zones[n % 2];
            particle->EmitParticle(record.data(), at, at, heading, place.GetUnitRand(), VECTOR3(1, 0, 0), 1.0f, zone);
            particle->InsertParticle(record.data(), zone);
        }
    }
    std::vector<uint64_t> digests;
    for (int frame = 0; frame < frames; ++frame) {
        Particle::AdvanceTimeForAll(kFrameStep);
        // The needed size is asked again in each frame, after the time step, because particles die
        // on the way. It is only an upper bound for the buffer; the number of quads really written
        // is what ComputeAllFaces returns.
        std::vector<ParticleRenderUnit> units(size_t(Particle::GetAllParticleRenderSize()));
        const int written = Particle::ComputeAllFaces(units.data(), kFrameCamera);
        Digest digest;
        // The count goes in first, so a frame with a quad missing or added differs from the start.
        digest.Add(uint32_t(written));
        for (int u = 0; u < written; ++u) {
            const ParticleRenderUnit& unit = units[size_t(u)];
            for (const VECTOR3& corner : {unit.corner0, unit.corner1, unit.corner2, unit.corner3}) digest.Add(corner);
            digest.Add(unit.colour);
            digest.Add(uint32_t(unit.blend));
            digest.Add(unit.distance);
            for (const auto& uv : unit.uv) {
                digest.Add(uv[0]);
                digest.Add(uv[1]);
            }
            // Only whether there is a texture is recorded, because its address would differ from
            // run to run.
            digest.Add(uint32_t(unit.texture != nullptr));
            digest.Add(uint32_t(unit.zoneIndex));
            digest.Add(uint32_t(unit.zoneId));
        }
        for (int id : zones) {
            // Zones are kept by id and turned into an index anew in every frame.
            const EmitZone* zone = Particle::GetIndexZone(Particle::FindZone(id));
            digest.Add(zone->boxMin);
            digest.Add(zone->boxMax);
        }
        digests.push_back(digest.Value());
    }
    return digests;
}

TEST(ParticleFrames, ASeededSceneKeepsEveryBitFrameByFrame)
{
    ParticleStatics statics;
    // The scene reseeds the global generator. Saving and restoring it leaves later tests the
    // random numbers they would have had without this one.
    const RndGenMersenne saved = g_global_rnd;
    const std::vector<uint64_t> digests = RunScene(45);
    g_global_rnd = saved;
    // Taken from the frame code before its per-definition batching.
    const uint64_t expected[][2] = {
        {0, 0x34e7c4b76f05cf93ull},  {1, 0x34cc9dfc30b5a103ull},  {2, 0x8d993a921d498de4ull},  {5, 0x58664ca927eb1b58ull},
        {10, 0xf0fcb9b0f080963bull}, {20, 0xbf6aeb801a103ca3ull}, {30, 0x03dc064b7e7690e8ull}, {44, 0x47ea03aa044c39fbull},
    };
    // Each frame has a digest of its own, so the first frame reported narrows down where a change
    // sets in: if 5 still matches and 10 does not, it became visible in frames 6 to 10.
    for (const auto& [frame, digest] : expected) EXPECT_EQ(digests[size_t(frame)], digest) << "frame " << frame;
}

}  // namespace
