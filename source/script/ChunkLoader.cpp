/*
 * Loads script bytes into Lua, putting a full structural walk between a precompiled chunk and the
 * library. ClassifyChunk looks at two bytes at most and picks the route: text goes straight to
 * luaL_loadbuffer, while the other two forms pass through ChunkWalker first. The walker reads
 * strictly forward, and its read helpers also append to an optional output buffer, so checking and
 * widening are one pass over the same grammar. For a narrow chunk the library is given that
 * rewritten buffer, otherwise the caller's own bytes.
 */
#include "script/ChunkLoader.h"

#include <cstring>

#include <lua.hpp>

#include "base/ByteOrder.h"

namespace tvk {
namespace {

// The header of a Lua 5.1 precompiled chunk, byte by byte.
constexpr uint8_t kSignature[4] = {0x1B, 'L', 'u', 'a'};
constexpr uint8_t kVersion = 0x51;
constexpr uint8_t kFormat = 0;
constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kIntSize = 4;
constexpr uint8_t kInstructionSize = 4;
constexpr uint8_t kNumberSize = 8;
constexpr uint8_t kIntegralNumbers = 0;
constexpr size_t kHeaderSize = 12;
constexpr size_t kSizeTField = 8;  // offset of the size_t width in the header

// Constant types as the chunk stores them.
constexpr uint8_t kConstNil = 0;
constexpr uint8_t kConstBoolean = 1;
constexpr uint8_t kConstNumber = 3;
constexpr uint8_t kConstString = 4;

// The nesting limit of prototypes, the one the library's own loader applies.
constexpr int kMaxDepth = LUAI_MAXCCALLS;

constexpr size_t kNativeSizeT = sizeof(size_t);

// Reads a chunk front to back and, when asked, writes it again with this build's size_t.
class ChunkWalker {
public:
    ChunkWalker(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out) : m_in(bytes, size), m_out(out) {}

    bool Run(std::string& why)
    {
        // The half extra is a capacity guess for the length fields that grow from 4 to 8 bytes, so
        // 1,000 input bytes reserve 1,500. The vector still grows if that falls short.
        if (m_out) {
            m_out->clear();
            m_out->reserve(m_in.size() + m_in.size() / 2);
        }
        bool ok = Header() && Function(0);
        // Function(0) stops after the main prototype, so leftover input shows up only here.
        if (ok && m_in.remaining() != 0) ok = Fail("trailing bytes");
        if (!ok) why = m_why;
        return ok;
    }

private:
    bool Fail(const char* why)
    {
        // The first reason wins. Only the pointer is kept, which works because the callers pass
        // string literals.
        if (!m_why) m_why = why;
        return false;
    }

    // Copies n input bytes to the output.
    bool Copy(size_t n)
    {
        const uint8_t* p = m_in.view(n);
        if (!p) return Fail("unexpected end");
        if (m_out) m_out->insert(m_out->end(), p, p + n);
        return true;
    }

    bool Byte(uint8_t& v)
    {
        if (!m_in.u8(v)) return Fail("unexpected end");
        if (m_out) m_out->push_back(v);
        return true;
    }

    bool Int(int32_t& v)
    {
        if (!m_in.i32(v)) return Fail("unexpected end");
        if (m_out) {
            uint8_t b[4];
            // Bytes are stored in explicit little-endian order because the header promises that
            // order to the library.
            StoreLE32(b, uint32_t(v));
            m_out->insert(m_out->end(), b, b + 4);
        }
        return true;
    }

    // A count of items of at least `itemSize` bytes each: not negative, and the items must fit
    // the bytes that remain.
    bool Count(uint32_t& n, size_t itemSize)
    {
        int32_t v;
        if (!Int(v)) return false;
        if (v < 0) return Fail("bad integer");
        // The product is taken in 64 bits so it cannot wrap: 0x40000000 items of 4 bytes give
        // 0x100000000, where a 32-bit product would give 0 and pass. Callers can then loop or copy
        // up to n without a further overflow check.
        if (uint64_t(uint32_t(v)) * itemSize > m_in.remaining()) return Fail("unexpected end");
        n = uint32_t(v);
        return true;
    }

    bool SizeT(uint64_t& v)
    {
        if (m_size_t == 4) {
            uint32_t u;
            if (!m_in.u32(u)) return Fail("unexpected end");
            v = u;
        } else {
            const uint8_t* p = m_in.view(8);
            if (!p) return Fail("unexpected end");
            v = LoadLE64(p);
        }
        // The width read comes from the chunk and the width written from this build. With an
        // 8-byte size_t, a narrow length 05 00 00 00 is written as those four bytes followed by
        // four zeros.
        if (m_out) {
            if (kNativeSizeT == 4 && v > 0xFFFFFFFFu) return Fail("bad size");
            uint8_t b[8];
            StoreLE32(b, uint32_t(v));
            StoreLE32(b + 4, uint32_t(v >> 32));
            m_out->insert(m_out->end(), b, b + kNativeSizeT);
        }
        return true;
    }

    // A string: its size_t length (the terminator included; 0 for no string), then its bytes.
    bool String()
    {
        uint64_t n;
        if (!SizeT(n)) return false;
        // This must precede both the look at p[n - 1] and the cast to size_t. For "abc" the stored
        // n is 4 and p[3] has to be the zero terminator.
        if (n > m_in.remaining()) return Fail("unexpected end");
        if (n == 0) return true;
        // Peeks at the bytes without consuming them; the Copy at the end moves the reader on.
        const uint8_t* p = m_in.data() + m_in.position();
        if (p[n - 1] != 0) return Fail("bad string");
        return Copy(size_t(n));
    }

    bool Header()
    {
        const uint8_t* h = m_in.view(kHeaderSize);
        if (!h) return Fail("unexpected end");
        const uint8_t sizeT = h[kSizeTField];
        const bool ok = std::memcmp(h, kSignature, sizeof kSignature) == 0 && h[4] == kVersion && h[5] == kFormat &&
                        h[6] == kLittleEndian && h[7] == kIntSize && (sizeT == 4 || sizeT == 8) &&
                        h[9] == kInstructionSize && h[10] == kNumberSize && h[11] == kIntegralNumbers;
        if (!ok) return Fail("bad header");
        // Must be set before Function runs, since each string length and two of the minimum item
        // sizes depend on it.
        m_size_t = sizeT;
        if (m_out) {
            // The header is copied unchanged except for the size_t width, which has to match the
            // lengths SizeT will write.
            m_out->insert(m_out->end(), h, h + kHeaderSize);
            (*m_out)[kSizeTField] = uint8_t(kNativeSizeT);
        }
        return true;
    }

    // Walks one prototype and, by recursion, those nested in it. The order of the reads is the
    // chunk format itself, so moving one would make the later fields be read from the wrong bytes.
    bool Function(int depth)
    {
        if (depth > kMaxDepth) return Fail("code too deep");
        if (!String()) return false;  // source name
        int32_t line;
        if (!Int(line) || !Int(line)) return false;  // first and last line
        // Upvalue count, parameter count, vararg flag, stack size.
        if (!Copy(4)) return false;

        uint32_t n;
        if (!Count(n, kInstructionSize) || !Copy(size_t(n) * kInstructionSize)) return false;

        // One byte, the type tag, is the least a constant can take (nil has nothing more). It
        // bounds the loop; the real size is checked as each constant is read.
        if (!Count(n, 1)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t type;
            if (!Byte(type)) return false;
            switch (type) {
            case kConstNil: break;
            case kConstBoolean:
                if (!Copy(1)) return false;
                break;
            case kConstNumber:
                if (!Copy(kNumberSize)) return false;
                break;
            case kConstString:
                if (!String()) return false;
                break;
            default: return Fail("bad constant");
            }
        }

        if (!Count(n, 1)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!Function(depth + 1)) return false;

        // Debug information: line numbers, local variables, upvalue names.
        if (!Count(n, kIntSize) || !Copy(size_t(n) * kIntSize)) return false;
        // A local variable takes at least an empty name's length and two ints: 12 bytes in a
        // narrow chunk, 16 in a wide one.
        if (!Count(n, m_size_t + 2 * kIntSize)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!String() || !Int(line) || !Int(line)) return false;
        if (!Count(n, m_size_t)) return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!String()) return false;
        return true;
    }

    ByteReader m_in;
    std::vector<uint8_t>* m_out;
    size_t m_size_t = 0;
    const char* m_why = nullptr;
};

// The name the library's own loader puts in front of its messages.
const char* DisplayName(const char* chunkName)
{
    // A chunk named "@a.lua" is shown as "a.lua"; a name that itself starts with the signature
    // byte is replaced by a fixed text.
    if (!chunkName) return "?";
    if (*chunkName == '@' || *chunkName == '=') return chunkName + 1;
    if (*chunkName == LUA_SIGNATURE[0]) return "binary string";
    return chunkName;
}

}  // namespace

ChunkForm ClassifyChunk(const uint8_t* bytes, size_t size)
{
    // The size test comes first so that an empty file is not read; it counts as text.
    if (size == 0 || bytes[0] != kSignature[0]) return ChunkForm::Text;
    if (size > kSizeTField && bytes[kSizeTField] == 4 && kNativeSizeT != 4) return ChunkForm::Narrow;
    return ChunkForm::Native;
}

bool VerifyChunk(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out, std::string& why)
{
    return ChunkWalker(bytes, size, out).Run(why);
}

int LoadScriptChunk(lua_State* L, const char* bytes, size_t size, const char* chunkName)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes);
    const ChunkForm form = ClassifyChunk(data, size);
    if (form == ChunkForm::Text) return luaL_loadbuffer(L, bytes, size, chunkName);

    std::vector<uint8_t> widened;
    std::string why;
    if (!VerifyChunk(data, size, form == ChunkForm::Narrow ? &widened : nullptr, why)) {
        // Lua copies both strings into the message, so `why` may go out of scope on return.
        lua_pushfstring(L, "%s: %s in precompiled chunk", DisplayName(chunkName), why.c_str());
        return LUA_ERRSYNTAX;
    }
    if (form == ChunkForm::Narrow)
        return luaL_loadbuffer(L, reinterpret_cast<const char*>(widened.data()), widened.size(), chunkName);
    return luaL_loadbuffer(L, bytes, size, chunkName);
}

}  // namespace tvk
