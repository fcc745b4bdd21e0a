// RndGen.h: the engine's two random generators.
//
// `RndGen` is a tiny 31-bit linear congruential generator whose whole state is one int, so a
// caller can keep a separate stream per particle or per weapon kick (copy it to fork a stream).
// `RndGenMersenne` is a Mersenne twister with MT19937's seeding, recurrence and tempering, but it
// regenerates one state word each time a word is read and returns the tempered word from BEFORE
// that regeneration; with seeding leaving the index at 623, its sequence is its own and differs
// from reference MT19937 output for the same seed. Sequences are part of the format of replays
// and of shared network seeds, so the order of draws inside every function is fixed.
//
// Float draws never divide: `RndGen` multiplies by reciprocal constants, `RndGenMersenne` builds
// the float from 23 mantissa bits, so unit draws lie in [0, 1) and signed ones in [-1, 1).
//
// `g_global_rnd` is the shared source of randomness (main thread only); it starts from a seed that
// differs between runs, and gameplay and network code reseed it with values both peers share.
// No locking anywhere: a generator belongs to one thread at a time.
#pragma once

#include <array>
#include <bit>

#include "base/Types.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class scStream;

class RndGen {
public:
    static constexpr int32_t _RAND_MAX = 0x7FFFFF;                       // Rand() draws 23 bits
    static constexpr float _IRAND_MAX = std::bit_cast<float>(0x34000001u);   // 1 / _RAND_MAX
    static constexpr float _IRAND_MAX2 = std::bit_cast<float>(0x34800001u);  // 2 / _RAND_MAX

    RndGen() = default;
    explicit RndGen(int32_t seed) : m_seed(seed) {}

    void SetSeed(int32_t seed) { m_seed = seed; }
    int32_t GetSeed() const { return m_seed; }

    // 0.._RAND_MAX; steps the seed.
    int32_t Rand();
    float GetUnitRand() { return float(Rand()) * _IRAND_MAX; }          // [0, 1]
    float GetSignedRand() { return float(Rand()) * _IRAND_MAX2 - 1.0f; } // [-1, 1]
    float GetFloatRand(float a, float b) { return a + GetUnitRand() * (b - a); }
    // a..b-1 for a < b, b..a-1 for a > b; a itself (no draw) when they are equal.
    int32_t GetIntRand(int32_t a, int32_t b);
    // Per component min + unit x (max - min), drawn for x, then y, then z.
    VECTOR3 GetVector3Rand(const VECTOR3& min, const VECTOR3& max);
    // A point inside the unit ball (not normalised): signed x, y, z redrawn until inside.
    VECTOR3 GetRndUnitSphaere();

    // A separate seed step that Rand does not use.
    static int32_t NextSeed(int32_t s);

private:
    int32_t m_seed = 0;
};

class RndGenMersenne {
public:
    static constexpr int kStateSize = 624;

    // Seeds with the object's address plus the system tick, so every run differs.
    RndGenMersenne();
    explicit RndGenMersenne(uint32_t seed) { Seed(seed); }

    // Seeds with s plus the system tick.
    void InitRnd(uint32_t s);
    // Reproducible seeding: the same s gives the same sequence.
    void Seed(uint32_t s);

    // The whole state (the 624 words, then the index, 4 bytes each), so that a restored generator
    // goes on with the saved sequence; false when the stream is full.
    bool SaveState(scStream& stream) const;
    // Reads what SaveState wrote; false, with the generator unchanged, when the stream ends early
    // or the index lies outside the table.
    bool LoadState(scStream& stream);

    uint32_t Rand();
    // Rand() mod n; 0 for n = 0 (without a draw).
    uint32_t Rand(uint32_t n);
    // a..b-1 for a < b, b..a-1 for b < a; a (no draw) when they are equal.
    uint32_t Rand(uint32_t a, uint32_t b);
    // The same over signed bounds, drawing 31 bits.
    int32_t IntRand(int32_t a, int32_t b);

    float UnitRand() { return UnitFromMantissa(Rand() & kMantissaMask); }  // [0, 1)
    float FloatRand() { return UnitRand(); }
    float FloatRand(float x) { return UnitRand() * x; }
    float FloatRand(float a, float b) { return a + (b - a) * UnitRand(); }
    float SignedRand();  // [-1, 1)
    float SignedRand(float x) { return SignedRand() * x; }

    // Per component min + unit x (max - min), drawn for x, then y, then z.
    VECTOR3 Vector3Rand(const VECTOR3& min, const VECTOR3& max);
    // A uniform point of the lower triangle: 0 <= v <= u < 1.
    void Tri(float& u, float& v);
    // A point of the disc of radius r: signed x then y, redrawn until inside the unit circle.
    VECTOR2 Disc(float r);
    // A point inside the unit ball (not normalised).
    VECTOR3 UnitSphaere();
    // Four signed components redrawn until their squares sum to at most 1; not normalised.
    QUAT Quat();
    // A point of an ellipsoid shell around the x axis: radii sizeX and sizeYZ, with a hole of
    // relative radius inner / sizeYZ (capped at sqrt(0.98), so the draw always ends).
    VECTOR3 ElipsoidYZ(float inner, float sizeX, float sizeYZ);
    // A unit direction spread uniformly over the cap of half-angle `angle` around +z.
    VECTOR3 Arc(float angle);
    // A unit direction in the band between the half-angles angle1 and angle2 around +z.
    VECTOR3 Arc2(float angle1, float angle2);

private:
    static constexpr uint32_t kMantissaMask = 0x7FFFFF;
    static float UnitFromMantissa(uint32_t mantissa);
    // The direction at height z above the xy plane, turned by the next unit draw.
    VECTOR3 ArcAt(float z);

    std::array<uint32_t, kStateSize> m_state{};
    int32_t m_index = 0;
};

extern RndGenMersenne g_global_rnd;

// Puts a generator back as it was when the scope began: for work a saved run never did (a
// restore setting up again what it had built), whose draws must not move the seeded sequence.
class RndGenScopedKeep {
public:
    explicit RndGenScopedKeep(RndGenMersenne& rnd = g_global_rnd) : m_rnd(rnd), m_kept(rnd) {}
    ~RndGenScopedKeep() { m_rnd = m_kept; }
    RndGenScopedKeep(const RndGenScopedKeep&) = delete;
    RndGenScopedKeep& operator=(const RndGenScopedKeep&) = delete;

private:
    RndGenMersenne& m_rnd;
    const RndGenMersenne m_kept;
};
