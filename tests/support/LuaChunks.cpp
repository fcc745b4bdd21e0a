/*
 * Produces Lua 5.1 bytecode for tests in two steps: an external compiler, run through the shell,
 * writes a chunk into a temporary directory, and a recursive copier rewrites such a chunk with
 * 4-byte string lengths. The copier moves input and output forward together, one function
 * prototype at a time, and stops at the first field that does not fit. Failure in either step
 * reaches the caller as an empty vector.
 */
#include "support/LuaChunks.h"

#include "base/ByteOrder.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {

std::vector<uint8_t> CompileWithLuac(const std::string& source, bool strip)
{
    TempDir dir;
    const auto input = dir.write("chunk.lua", source);
    const auto output = dir.path() / "chunk.luo";
    const std::string command = std::string("luac5.1 ") + (strip ? "-s " : "") + "-o " + ShellQuote(output.string()) +
                                " " + ShellQuote(input.string()) + " 2>/dev/null";
    if (RunCommand(command) != 0) return {};
    return ReadWholeFile(output);
}

namespace {

// Copies a native chunk field by field, writing every size_t in 4 bytes.
class Narrower {
public:
    explicit Narrower(const std::vector<uint8_t>& in) : m_in(in.data(), in.size()) {}

    // `out` is assigned only after the whole chunk was copied and no input byte is left over, so a
    // failed run leaves the caller's vector untouched.
    bool Run(std::vector<uint8_t>& out)
    {
        const uint8_t* header = m_in.view(kChunkHeaderSize);
        if (!header || header[0] != 0x1B || header[kChunkSizeTField] != 8) return false;
        m_out.insert(m_out.end(), header, header + kChunkHeaderSize);
        m_out[kChunkSizeTField] = 4;
        if (!Function() || m_in.remaining() != 0) return false;
        out = std::move(m_out);
        return true;
    }

private:
    bool Copy(size_t n)
    {
        const uint8_t* p = m_in.view(n);
        if (!p) return false;
        m_out.insert(m_out.end(), p, p + n);
        return true;
    }
    bool Int(uint32_t& v)
    {
        if (!m_in.u32(v)) return false;
        uint8_t b[4];
        StoreLE32(b, v);
        m_out.insert(m_out.end(), b, b + 4);
        return true;
    }
    // The length counts the terminating zero: "abc" is stored as 4, so its 8 + 4 input bytes
    // become 4 + 4.
    bool String()
    {
        const uint8_t* p = m_in.view(8);
        if (!p) return false;
        const uint64_t n = LoadLE64(p);
        if (n > 0xFFFFFFFFu) return false;
        uint8_t b[4];
        StoreLE32(b, uint32_t(n));
        m_out.insert(m_out.end(), b, b + 4);
        return Copy(size_t(n));
    }
    bool Function()
    {
        uint32_t n, unused;
        if (!String() || !Int(unused) || !Int(unused) || !Copy(4)) return false;
        // Widening to size_t before multiplying keeps a large count from wrapping in 32 bits,
        // where 0x40000001 * 4 would give 4.
        if (!Int(n) || !Copy(size_t(n) * 4)) return false;
        if (!Int(n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t type;
            if (!m_in.u8(type)) return false;
            m_out.push_back(type);
            // The tag decides the payload: nil has none, a boolean one byte, a number eight, a
            // string its own length. Another tag fails, since its size is unknown.
            const bool ok = type == 0 || (type == 1 && Copy(1)) || (type == 3 && Copy(8)) || (type == 4 && String());
            if (!ok) return false;
        }
        if (!Int(n)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!Function()) return false;
        if (!Int(n) || !Copy(size_t(n) * 4) || !Int(n)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!String() || !Int(unused) || !Int(unused)) return false;
        if (!Int(n)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!String()) return false;
        return true;
    }

    ByteReader m_in;
    std::vector<uint8_t> m_out;
};

}  // namespace

std::vector<uint8_t> NarrowChunk(const std::vector<uint8_t>& native)
{
    std::vector<uint8_t> out;
    if (!Narrower(native).Run(out)) return {};
    return out;
}

}  // namespace tvk::test
