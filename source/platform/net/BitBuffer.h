// BitBuffer.h: the network kit's typed bit buffer, the container of every network record.
//
// Layout. Values are packed bit after bit with no padding between them. Bits fill each byte from
// the least significant bit up, and a value of n bits goes out least significant bit first, so a
// byte-aligned 16- or 32-bit value reads as little-endian bytes. The first bit of every buffer is
// its header: 1 when the buffer is type-checked. In a type-checked buffer every value is preceded
// by its data-type tag (`NetDataType`), a ranged value over [0, 31] (5 bits); a reader that meets
// another tag than the one it expects fails. Without type checking no tags are written.
//
// Encodings: Bool 1 bit; Char8/UChar8 8; Int16/UInt16 16; Int32/UInt32/Float32 32 (IEEE bits);
// String: 8 bits per character up to the first zero (at most the writer's maximum), then a zero
// byte (untagged); Blob: tag 19, then a UInt32 byte count (with its own tag 8), then the bytes.
// Ranged values over [a, b] take as many bits as the highest set bit of the range needs
// (`RangeBits`): an unsigned or signed integer is sent as v - a; a float with precision p is
// clamped to [a, b] and sent as floor((v - a) / p + 0.5) over the range floor((b - a) / p).
//
// Peers' bytes are outside input: every read is bounds-checked against the bits received, a
// ranged value above its range's top step and a blob longer than the reader's room fail, and a
// failed read sets an error that stays set (so a parser reads a whole record and tests once).
// Writes beyond the buffer's maximum size fail and set the write error instead of growing.
//
// Speed. Values that are sent often over one range (positions, angles, directions) take a
// `FloatRange`, which works out the top step and the width once; a run of them
// (`writeRangedFloat32s`) is written and read with one bounds check, and over a `FloatRun` with
// one store and one load. Small buffers keep their bytes inside the object (`WordStore`).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/net/FloatRun.h"
#include "platform/net/WordStore.h"

namespace tvk::net {

// The data-type tags of typed values (numbers 4, 9, 10, 14, 17 and 18 are not used by the game).
enum class NetDataType : uint8_t {
    NoType = 0,
    Bool = 1,
    Char8 = 2,
    UChar8 = 3,
    Int16 = 5,
    UInt16 = 6,
    Int32 = 7,
    UInt32 = 8,
    RangedInt32 = 11,
    RangedUInt32 = 12,
    Float32 = 13,
    RangeFloat32 = 15,
    String = 16,
    Blob = 19,
};

class BitBuffer {
public:
    // Largest buffer a message may carry, and the tag width.
    static constexpr size_t kMaxBytes = 16 * 1024;
    static constexpr unsigned kTagBits = 5;

    // An empty buffer to write into; the header bit records `type_checked`.
    explicit BitBuffer(bool type_checked = false, size_t max_bytes = kMaxBytes);
    // A received buffer to read from: the bytes are copied and the header bit read (an empty
    // buffer is a read error at once). `bits` (at most size * 8) is how many of them were written;
    // by default all.
    BitBuffer(const void* data, size_t size, size_t bits = SIZE_MAX);

    bool IsTypeChecked() const { return m_type_checked; }
    // Bytes written so far (the last one zero-padded) and their storage.
    size_t GetDataSize() const { return (m_write_bits + 7) / 8; }
    const uint8_t* GetData() const { return Bytes(); }
    size_t GetWriteBits() const { return m_write_bits; }
    size_t GetReadBits() const { return m_read_bits; }
    size_t GetRemainingBits() const { return m_write_bits - m_read_bits; }
    bool HasReadError() const { return m_read_error; }
    bool HasWriteError() const { return m_write_error; }
    // Starts reading again after the header bit, clearing the read error.
    void ResetReadPosition();

    // Raw bits (n up to 32), untagged.
    bool WriteBits(uint32_t value, unsigned bits);
    bool ReadBits(uint32_t& value, unsigned bits);

    // Typed values.
    bool writeBool(bool v);
    bool writeChar8(int8_t v);
    bool writeUChar8(uint8_t v);
    bool writeInt16(int16_t v);
    bool writeUInt16(uint16_t v);
    bool writeInt32(int32_t v);
    bool writeUInt32(uint32_t v);
    bool writeFloat32(float v);
    // Values outside [min, max] are clamped.
    bool writeRangedUInt32(uint32_t v, uint32_t min, uint32_t max);
    bool writeRangedInt32(int32_t v, int32_t min, int32_t max);
    bool writeRangedFloat32(float v, float min, float max, float precision);
    [[gnu::always_inline]] bool writeRangedFloat32(float v, const FloatRange& range)
    {
        return writeDataType(NetDataType::RangeFloat32) && PutBits(QuantiseRangedFloat(v, range), range.bits);
    }
    // A run of ranged floats, value i over ranges[i] (a position's three axes, say): the same bits
    // as writing them one by one, with one bounds check for the run and the cursor in registers.
    template <size_t N>
    bool writeRangedFloat32s(const float (&values)[N], const FloatRange (&ranges)[N])
    {
        // Near the end (within the longest run's bits), or failed already: one by one, which fails
        // where single writes would.
        if (m_write_error || m_write_bits + LongestRunBits(N) > m_max_bytes * 8) {
            // Through a copy, as for reads.
            float written[N];
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) written[i] = values[i];
            return WriteOneByOne(written, ranges, N);
        }
        const size_t last_word = (m_write_bits + LongestRunBits(N)) >> 5;
        if (m_words.size() < last_word + kPaddingWords) Grow(last_word);
        WriteCursor cursor{Bytes(), m_write_bits};
        if (m_type_checked) {
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) {
                cursor.Put(uint32_t(NetDataType::RangeFloat32), kTagBits);
                cursor.Put(QuantiseRangedFloat(values[i], ranges[i]), ranges[i].bits);
            }
        } else {
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) cursor.Put(QuantiseRangedFloat(values[i], ranges[i]), ranges[i].bits);
        }
        m_write_bits = cursor.bits;
        return true;
    }
    // The same over a run's worked-out ranges: a run that packs is quantised two values at a time
    // and stored at once. A run whose steps can be summed takes the shortest path, under one bounds
    // check that stands for all of its conditions; wider packed runs go through the checks.
    // Always inline, so that every position writer keeps the buffer's cursor in registers.
    template <size_t N>
    [[gnu::always_inline]] bool writeRangedFloat32s(const float (&values)[N], const FloatRun<N>& run)
    {
        if (m_write_bits + run.summed_bits > m_packed_write_end) [[unlikely]] {
            // Through a copy, so that the caller's values stay in registers on the packed path.
            float written[N];
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) written[i] = values[i];
            return WriteRunChecked(written, run);
        }
        PutSummed(SumRun(values, run), run.summed_bits);
        return true;
    }
    // The characters up to the first zero, at most `max_length` of them, then a zero byte.
    bool writeString(const char* text, uint32_t max_length);
    bool writeBlob(const void* data, uint32_t size);

    bool readBool(bool& v);
    bool readChar8(int8_t& v);
    bool readUChar8(uint8_t& v);
    bool readInt16(int16_t& v);
    bool readUInt16(uint16_t& v);
    bool readInt32(int32_t& v);
    bool readUInt32(uint32_t& v);
    bool readFloat32(float& v);
    bool readRangedUInt32(uint32_t& v, uint32_t min, uint32_t max);
    bool readRangedInt32(int32_t& v, int32_t min, int32_t max);
    bool readRangedFloat32(float& v, float min, float max, float precision);
    [[gnu::always_inline]] bool readRangedFloat32(float& v, const FloatRange& range)
    {
        uint32_t q = 0;
        if (!readDataType(NetDataType::RangeFloat32) || !GetBits(q, range.bits)) return false;
        if (q > range.steps) return FailRead();
        v = float(range.min_d + double(q) * range.precision_d);
        return true;
    }
    // Reads a run written by `writeRangedFloat32s`: it succeeds or fails as reading the values one
    // by one would (on failure the values are not to be used).
    template <size_t N>
    bool readRangedFloat32s(float (&values)[N], const FloatRange (&ranges)[N])
    {
        // Near the end (within the longest run's bits), or failed already: one by one.
        if (m_read_error || LongestRunBits(N) > m_write_bits - m_read_bits) {
            // Through a copy, so that the caller's values never have their address taken and can
            // stay in registers on the fast path.
            float read[N] = {};
            const bool ok = ReadOneByOne(read, ranges, N);
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) values[i] = read[i];
            return ok;
        }
        const uint8_t* bytes = Bytes();
        size_t bits = m_read_bits;
        // The run is read whole and judged once: a wrong tag or a step above the top fails it.
        bool ok = true;
        if (m_type_checked) {
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) {
                ok &= TakeBits(bytes, bits, kTagBits) == uint32_t(NetDataType::RangeFloat32);
                ok &= TakeStep(bytes, bits, ranges[i], values[i]);
            }
        } else {
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) ok &= TakeStep(bytes, bits, ranges[i], values[i]);
        }
        m_read_bits = bits;
        return ok || FailRead();
    }
    // Reads a run written over the same `FloatRun`; a run that packs is read with one load. One
    // bounds check stands for all of the packed path's conditions.
    template <size_t N>
    [[gnu::always_inline]] bool readRangedFloat32s(float (&values)[N], const FloatRun<N>& run)
    {
        if (m_read_bits + run.packed_bits + m_packed_read_block > m_write_bits) [[unlikely]] {
            float read[N] = {};
            const bool ok = ReadRunChecked(read, run);
            TVK_UNROLL_RUN
            for (size_t i = 0; i < N; ++i) values[i] = read[i];
            return ok;
        }
        return TakePacked(values, run);
    }
    // Reads a string into `out` (`size` bytes, at least 1): characters beyond size - 1 are read
    // and dropped, and the output is always terminated. False on a read error (the output then
    // holds what was read).
    bool readString(char* out, size_t size);
    // Reads a blob of at most `capacity` bytes; its length goes to `size`. A longer blob, or one
    // longer than what remains, fails the read.
    bool readBlob(void* out, uint32_t capacity, uint32_t& size);

    // The tag of a typed value: written only when type-checked; read and compared only then.
    bool writeDataType(NetDataType type) { return !m_type_checked || PutBits(uint32_t(type), kTagBits); }
    bool readDataType(NetDataType expected)
    {
        if (!m_type_checked) return !m_read_error;
        uint32_t tag = 0;
        if (!GetBits(tag, kTagBits)) return false;
        return tag == uint32_t(expected) ? true : FailRead();
    }

private:
    // Words kept past the one being written: a value is stored and taken with one 64-bit
    // store or load at its first byte.
    static constexpr size_t kPaddingWords = 3;

    // The most bits a run of `count` ranged floats can take, tags included: the runs' bounds
    // checks use it so that they need not add up the ranges' widths.
    static constexpr size_t LongestRunBits(size_t count) { return count * (kTagBits + 32); }

    // Inline, so that a packed read's values need not be kept across a call.
    bool FailRead()
    {
        m_read_error = true;
        m_packed_read_block = kNeverPacked;
        return false;
    }
    bool FailWrite();
    // Works out the packed paths' bounds after a change of the errors, the storage or the typing.
    void UpdatePackedBounds();

    // A packed run where the packed paths' single check failed: through the checks one by one
    // (growing the storage, failing near the end, tags, runs that do not pack).
    template <size_t N>
    [[gnu::noinline, gnu::cold]] bool WriteRunChecked(const float (&values)[N], const FloatRun<N>& run)
    {
        if (!run.packs || m_type_checked || m_write_error || m_write_bits + LongestRunBits(N) > m_max_bytes * 8)
            return writeRangedFloat32s(values, run.ranges);
        const size_t last_word = (m_write_bits + LongestRunBits(N)) >> 5;
        if (m_words.size() < last_word + kPaddingWords) Grow(last_word);
        PutPacked(QuantiseRun(values, run), run.bits);
        return true;
    }
    template <size_t N>
    [[gnu::noinline, gnu::cold]] bool ReadRunChecked(float (&values)[N], const FloatRun<N>& run)
    {
        if (!run.packs || m_type_checked || m_read_error || LongestRunBits(N) > m_write_bits - m_read_bits)
            return readRangedFloat32s(values, run.ranges);
        return TakePacked(values, run);
    }
    [[gnu::always_inline]] void PutPacked(uint64_t packed, size_t bits)
    {
        WriteCursor cursor{Bytes(), m_write_bits};
        cursor.Put(packed, unsigned(bits));
        m_write_bits = cursor.bits;
    }
    // A summed run: its sum times 2^(the place in the byte) is the value shifted there, exact
    // below 2^60, so the shift is a product.
    [[gnu::always_inline]] void PutSummed(double sum, size_t bits)
    {
        static constexpr double kPlaces[8] = {1, 2, 4, 8, 16, 32, 64, 128};
        uint8_t* at = Bytes() + (m_write_bits >> 3);
        StoreBytes(at, uint64_t(*at) | uint64_t(int64_t(sum * kPlaces[m_write_bits & 7])));
        m_write_bits += bits;
    }
    template <size_t N>
    [[gnu::always_inline]] bool TakePacked(float (&values)[N], const FloatRun<N>& run)
    {
        const uint64_t packed = LoadWord(Bytes() + (m_read_bits >> 3)) >> (m_read_bits & 7);
        m_read_bits += run.packed_bits;
        // Judged once, as the run value by value: a step above the top fails it.
        return DequantiseRun(packed, run, values) || FailRead();
    }
    // Makes room for the word `word` and the padding after it.
    void Grow(size_t word);
    bool WriteOneByOne(const float* values, const FloatRange* ranges, size_t count);
    bool ReadOneByOne(float* values, const FloatRange* ranges, size_t count);

    // A writer's cursor in locals, for runs: `Put` is `PutBits` without the checks. It takes the
    // written bits of the byte being filled (the bits after them are zero), and stores them with
    // the value after them as eight bytes at that byte, so a value of up to 56 bits (a packed run)
    // is one store. The byte comes back from the store just made, which the processor forwards.
    struct WriteCursor {
        uint8_t* bytes;
        size_t bits;

        [[gnu::always_inline]] void Put(uint64_t value, unsigned count)
        {
            uint8_t* at = bytes + (bits >> 3);
            StoreBytes(at, uint64_t(*at) | (value << (bits & 7)));
            bits += count;
        }
    };
    // Eight bytes in little-endian order; on a little-endian machine one unaligned store.
    [[gnu::always_inline]] static void StoreBytes(uint8_t* at, uint64_t p)
    {
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) p = __builtin_bswap64(p);
        std::memcpy(at, &p, sizeof p);
    }
    // `count` bits at the bit `bits` (advanced past them), unchecked.
    [[gnu::always_inline]] static uint32_t TakeBits(const uint8_t* bytes, size_t& bits, unsigned count)
    {
        const uint64_t word = LoadWord(bytes + (bits >> 3)) >> (bits & 7);
        bits += count;
        return uint32_t(count == 32 ? word : word & ((uint64_t(1) << count) - 1));
    }
    // A ranged float's step at the bit `bits` (advanced past it), unchecked but for the top step.
    [[gnu::always_inline]] static bool TakeStep(const uint8_t* bytes, size_t& bits, const FloatRange& range,
                                                float& value)
    {
        const uint32_t q = uint32_t(LoadWord(bytes + (bits >> 3)) >> (bits & 7)) & range.mask;
        bits += range.bits;
        value = float(range.min_d + double(q) * range.precision_d);
        return q <= range.steps;
    }

    // The storage is 32-bit words holding the bytes in order, so that the hot paths' stores cannot
    // touch the buffer's own fields and those stay in registers across inlined writes.
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_words.data()); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_words.data()); }

    // The hot paths, inline.
    [[gnu::always_inline]] bool PutBits(uint32_t value, unsigned bits)
    {
        if (bits == 0) return !m_write_error;
        if (m_write_error || bits > 32 || m_write_bits + bits > m_max_bytes * 8) return FailWrite();
        if (bits < 32) value &= (1u << bits) - 1;
        const size_t word = m_write_bits >> 5;
        if (m_words.size() < word + kPaddingWords) Grow(word);
        WriteCursor cursor{Bytes(), m_write_bits};
        cursor.Put(value, bits);
        m_write_bits = cursor.bits;
        return true;
    }
    [[gnu::always_inline]] bool GetBits(uint32_t& value, unsigned bits)
    {
        if (m_read_error) return false;
        if (bits == 0) {
            value = 0;
            return true;
        }
        if (bits > 32 || bits > m_write_bits - m_read_bits) return FailRead();
        const uint64_t word = LoadWord(Bytes() + (m_read_bits >> 3)) >> (m_read_bits & 7);
        value = uint32_t(bits == 32 ? word : word & ((uint64_t(1) << bits) - 1));
        m_read_bits += bits;
        return true;
    }
    static constexpr bool IsBigEndianHost() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }
    // Eight little-endian bytes; on a little-endian machine one unaligned load.
    static uint64_t LoadWord(const uint8_t* p)
    {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return IsBigEndianHost() ? __builtin_bswap64(v) : v;
    }

    // The written bits, then zeros to the end of the eight bytes last stored (so through the byte
    // the next write starts in); words added by growth are unset until a write stores them.
    WordStore m_words;
    size_t m_max_bytes = kMaxBytes;
    size_t m_write_bits = 0;
    size_t m_read_bits = 0;
    bool m_type_checked = false;
    bool m_read_error = false;
    bool m_write_error = false;
    // The packed paths' bounds: a packed run is written without further checks while it ends by
    // m_packed_write_end (0 when type-checked or failed), and read while it ends by m_write_bits
    // less m_packed_read_block (past any count when type-checked or failed).
    size_t m_packed_write_end = 0;
    size_t m_packed_read_block = 0;
};

}  // namespace tvk::net
