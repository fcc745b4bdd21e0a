#include "foundation/RndGen.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/scStream.h"
#include "platform/Clock.h"

namespace {

// RndGen's step: seed = (seed * kLcgMultiplier - 1) & kLcgMask, 23 bits of it returned.
constexpr uint32_t kLcgMultiplier = 29943829u;
constexpr uint32_t kLcgMask = 0x7FFFFFFFu;
constexpr uint32_t kNextSeedMultiplier = 21403u;
constexpr uint32_t kNextSeedIncrement = 2531011u;

// MT19937's constants.
constexpr uint32_t kSeedMultiplier = 1812433253u;
constexpr uint32_t kRecurrenceOffset = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kTemperingB = 0x9D2C5680u;
constexpr uint32_t kTemperingC = 0xEFC60000u;
// Seeding leaves the index on the last slot and throws this many words away.
constexpr int kSeedDiscard = 1024;

constexpr float kTwoPi = 6.2831855f;
// ElipsoidYZ's hole never covers more than this share of the squared radius, so draws outside it
// remain possible.
constexpr float kMaxHoleSq = 0.98f;

// Floats assembled from 23 random mantissa bits: exponent of 1.0 ([1, 2)) and of 2.0 ([2, 4)).
constexpr uint32_t kExponentOne = 0x3F800000u;
constexpr uint32_t kExponentTwo = 0x40000000u;

float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// low + word mod (high - low) for the ordered bounds of (a, b), a != b; the span is taken in
// unsigned arithmetic so that bounds far apart cannot overflow.
int32_t DrawBetween(int32_t a, int32_t b, uint32_t word)
{
    int32_t low = a < b ? a : b;
    uint32_t span = a < b ? uint32_t(b) - uint32_t(a) : uint32_t(a) - uint32_t(b);
    return int32_t(uint32_t(low) + word % span);
}

// min + unit() x (max - min) per component, drawn for x, then y, then z.
template <class UnitDraw>
VECTOR3 DrawInBox(const VECTOR3& min, const VECTOR3& max, UnitDraw unit)
{
    float x = min.x + unit() * (max.x - min.x);
    float y = min.y + unit() * (max.y - min.y);
    float z = min.z + unit() * (max.z - min.z);
    return VECTOR3(x, y, z);
}

// Signed x, y, z redrawn until the point lies inside the unit ball.
template <class SignedDraw>
VECTOR3 DrawInBall(SignedDraw draw)
{
    for (;;) {
        float x = draw();
        float y = draw();
        float z = draw();
        if (x * x + y * y + z * z <= 1.0f) return VECTOR3(x, y, z);
    }
}

}  // namespace

int32_t RndGen::Rand()
{
    m_seed = int32_t((uint32_t(m_seed) * kLcgMultiplier - 1u) & kLcgMask);
    return (m_seed >> 3) & _RAND_MAX;
}

int32_t RndGen::GetIntRand(int32_t a, int32_t b)
{
    return a == b ? a : DrawBetween(a, b, uint32_t(Rand()));
}

VECTOR3 RndGen::GetVector3Rand(const VECTOR3& min, const VECTOR3& max)
{
    return DrawInBox(min, max, [this] { return GetUnitRand(); });
}

VECTOR3 RndGen::GetRndUnitSphaere()
{
    return DrawInBall([this] { return GetSignedRand(); });
}

int32_t RndGen::NextSeed(int32_t s) { return int32_t(uint32_t(s) * kNextSeedMultiplier + kNextSeedIncrement); }

RndGenMersenne::RndGenMersenne() { Seed(uint32_t(reinterpret_cast<uintptr_t>(this)) + tvk::platform::TickMs()); }

void RndGenMersenne::InitRnd(uint32_t s) { Seed(s + tvk::platform::TickMs()); }

void RndGenMersenne::Seed(uint32_t s)
{
    m_state[0] = s;
    for (int i = 1; i < kStateSize; ++i) {
        uint32_t prev = m_state[i - 1];
        m_state[i] = kSeedMultiplier * (prev ^ (prev >> 30)) + uint32_t(i);
    }
    m_index = kStateSize - 1;
    for (int i = 0; i < kSeedDiscard; ++i) Rand();
}

bool RndGenMersenne::SaveState(scStream& stream) const
{
    for (uint32_t word : m_state)
        if (!stream.WriteDWord(word)) return false;
    return stream.WriteDWord(uint32_t(m_index));
}

bool RndGenMersenne::LoadState(scStream& stream)
{
    std::array<uint32_t, kStateSize> state;
    for (uint32_t& word : state)
        if (!stream.ReadDWord(word)) return false;
    uint32_t index = 0;
    if (!stream.ReadDWord(index) || index >= uint32_t(kStateSize)) return false;
    m_state = state;
    m_index = int32_t(index);
    return true;
}

uint32_t RndGenMersenne::Rand()
{
    // The index is only ever set by this class, but a copy of foreign state must not index out
    // of the table (one unsigned compare also catches a negative one).
    const uint32_t i = uint32_t(m_index) < uint32_t(kStateSize) ? uint32_t(m_index) : 0u;
    uint32_t y = m_state[i];
    const uint32_t j = i + 1 < uint32_t(kStateSize) ? i + 1 : 0u;
    uint32_t next = m_state[j];
    // i + offset stays below twice the size: one subtraction wraps it.
    const uint32_t far = i + kRecurrenceOffset;
    const uint32_t k = far < uint32_t(kStateSize) ? far : far - uint32_t(kStateSize);
    m_state[i] = m_state[k] ^ (((y & kUpperMask) | (next & kLowerMask)) >> 1) ^ ((next & 1u) ? kMatrixA : 0u);
    m_index = int32_t(j);

    y ^= y >> 11;
    y ^= (y << 7) & kTemperingB;
    y ^= (y << 15) & kTemperingC;
    y ^= y >> 18;
    return y;
}

uint32_t RndGenMersenne::Rand(uint32_t n) { return n ? Rand() % n : 0; }

uint32_t RndGenMersenne::Rand(uint32_t a, uint32_t b)
{
    if (a < b) return a + Rand() % (b - a);
    if (b < a) return b + Rand() % (a - b);
    return a;
}

int32_t RndGenMersenne::IntRand(int32_t a, int32_t b)
{
    return a == b ? a : DrawBetween(a, b, Rand() & kLowerMask);
}

float RndGenMersenne::UnitFromMantissa(uint32_t mantissa) { return FloatFromBits(mantissa | kExponentOne) - 1.0f; }

float RndGenMersenne::SignedRand() { return FloatFromBits((Rand() & kMantissaMask) | kExponentTwo) - 3.0f; }

void RndGenMersenne::Tri(float& u, float& v)
{
    uint32_t mu = Rand() & kMantissaMask;
    uint32_t mv = Rand() & kMantissaMask;
    if (mu < mv) {
        mu = kMantissaMask - mu;
        mv = kMantissaMask - mv;
    }
    u = UnitFromMantissa(mu);
    v = UnitFromMantissa(mv);
}

VECTOR3 RndGenMersenne::Vector3Rand(const VECTOR3& min, const VECTOR3& max)
{
    return DrawInBox(min, max, [this] { return UnitRand(); });
}

VECTOR2 RndGenMersenne::Disc(float r)
{
    for (;;) {
        float x = SignedRand();
        float y = SignedRand();
        if (x * x + y * y <= 1.0f) return VECTOR2(x * r, y * r);
    }
}

VECTOR3 RndGenMersenne::UnitSphaere()
{
    return DrawInBall([this] { return SignedRand(); });
}

QUAT RndGenMersenne::Quat()
{
    for (;;) {
        float x = SignedRand();
        float y = SignedRand();
        float z = SignedRand();
        float w = SignedRand();
        if (x * x + y * y + z * z + w * w <= 1.0f) return QUAT(x, y, z, w);
    }
}

VECTOR3 RndGenMersenne::ElipsoidYZ(float inner, float sizeX, float sizeYZ)
{
    float ratio = inner / sizeYZ;
    float hole = std::min(ratio * ratio, kMaxHoleSq);
    for (;;) {
        float x = SignedRand();
        float y = SignedRand();
        float z = SignedRand();
        float yz = y * y + z * z;
        if (yz < hole || x * x + yz > 1.0f) continue;
        return VECTOR3(x * sizeX, y * sizeYZ, z * sizeYZ);
    }
}

VECTOR3 RndGenMersenne::ArcAt(float z)
{
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    float phi = UnitRand() * kTwoPi;
    return VECTOR3(std::sin(phi) * r, std::cos(phi) * r, z);
}

VECTOR3 RndGenMersenne::Arc(float angle)
{
    float z = 1.0f - (1.0f - std::cos(angle)) * UnitRand();
    return ArcAt(z);
}

VECTOR3 RndGenMersenne::Arc2(float angle1, float angle2)
{
    float a = 1.0f - std::cos(angle1);
    float z = 1.0f - (a + ((1.0f - std::cos(angle2)) - a) * UnitRand());
    return ArcAt(z);
}

RndGenMersenne g_global_rnd;
