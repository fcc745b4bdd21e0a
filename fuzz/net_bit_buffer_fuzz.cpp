// Fuzz target: a received bit buffer read as a program of typed reads. The first byte chooses the
// reads; the rest is the buffer (its header bit says whether tags are checked). Every read must
// stay within the buffer, and a failed read must leave the error set. A run of ranged floats must
// succeed or fail as the same reads one by one do, and when it succeeds give their values and
// their position.
#include <cstdlib>
#include <cstring>

#include "platform/net/BitBuffer.h"

using tvk::net::BitBuffer;
using tvk::net::FloatRange;

namespace {

// Wide, narrow, fine and empty (no bits) ranges.
const FloatRange kRunRanges[4] = {FloatRange(-5.0f, 5.0f, 0.01f), FloatRange(0.0f, 1000.0f, 1.0f),
                                  FloatRange(-1.0f, 1.0f, 0.0001f), FloatRange(2.0f, 2.0f, 0.5f)};

void ReadRunAsSingles(BitBuffer& buffer)
{
    BitBuffer singles = buffer;
    float run[4] = {};
    float single[4] = {};
    const bool run_ok = buffer.readRangedFloat32s(run, kRunRanges);
    bool singles_ok = true;
    for (size_t i = 0; i < 4 && singles_ok; ++i) singles_ok = singles.readRangedFloat32(single[i], kRunRanges[i]);
    if (run_ok != singles_ok || run_ok == buffer.HasReadError()) std::abort();
    if (run_ok && (std::memcmp(run, single, sizeof run) != 0 || buffer.GetReadBits() != singles.GetReadBits())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 20000) return 0;
    const uint8_t program = data[0];
    BitBuffer buffer(data + 1, size - 1);
    for (int step = 0; step < 64 && !buffer.HasReadError(); ++step) {
        bool b;
        int8_t c;
        uint8_t uc;
        int16_t s;
        uint16_t us;
        int32_t i;
        uint32_t u;
        float f;
        char text[64];
        uint8_t blob[200];
        switch ((program + step * 7) % 14) {
        case 0: buffer.readBool(b); break;
        case 1: buffer.readChar8(c); break;
        case 2: buffer.readUChar8(uc); break;
        case 3: buffer.readInt16(s); break;
        case 4: buffer.readUInt16(us); break;
        case 5: buffer.readInt32(i); break;
        case 6: buffer.readUInt32(u); break;
        case 7: buffer.readFloat32(f); break;
        case 8: buffer.readString(text, sizeof text); break;
        case 9: buffer.readBlob(blob, sizeof blob, u); break;
        case 10: buffer.readRangedUInt32(u, 3, 1000); break;
        case 11: buffer.readRangedInt32(i, -70, 70); break;
        case 12: ReadRunAsSingles(buffer); break;
        default: buffer.readRangedFloat32(f, -5.0f, 5.0f, 0.01f); break;
        }
        if (buffer.GetReadBits() > buffer.GetWriteBits()) std::abort();
    }
    bool after = false;
    if (buffer.HasReadError() && buffer.readBool(after)) std::abort();
    return 0;
}
