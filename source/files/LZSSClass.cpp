/*
 * Compresses and expands byte streams with LZSS, in memory or between file handles. Encode and
 * EncodeFile wrap their two ends in a source and a sink and share EncodeStream, which slides a
 * ring window over the masked input, indexes its strings in binary trees and emits groups of a
 * flag byte and up to eight items. pInsertNode adds a string and also leaves its longest match in
 * m_match_position and m_match_length, from which the next item is coded. Window, trees and match
 * are members, so one object can run only one encoding at a time; Decode uses none of them.
 */
#include "files/LZSSClass.h"

#include <cstring>
#include <memory>

#include "files/pc/FileIO.h"
#include "files/FileLibraryFormat.h"

using tvk::archive::kMask;

namespace {

constexpr int N = LZSSClass::kWindowSize;
constexpr int F = LZSSClass::kMaxMatch;
constexpr int kFirstWrite = N - F;        // 4,078: the window's first write position
constexpr uint8_t kPreset = 0x20;         // the window's preset byte (masked side)
constexpr uint32_t kFileChunk = 16384;    // EncodeFile reads this much at a time
constexpr uint32_t kFileCodeFlush = 32768;  // and writes its code in pieces of this size

struct MemorySource {
    const uint8_t* data;
    uint32_t length;
    uint32_t position = 0;
    int Next() { return position < length ? data[position++] : -1; }
};

struct MemorySink {
    uint8_t* out;
    uint32_t length = 0;
    void Put(const uint8_t* code, uint32_t n)
    {
        std::memcpy(out + length, code, n);
        length += n;
    }
};

}  // namespace

uint32_t LZSSClass::Decode(uint8_t* out, uint32_t outCapacity, const uint8_t* in, uint32_t inLength)
{
    // The output itself serves as the window: a window position written during this call is the
    // output byte `back` places earlier; one not yet written still holds its preset value.
    uint32_t o = 0;
    uint32_t ip = 0;
    unsigned flags = 0;
    for (;;) {
        // The 0xFF00 set with each flag byte counts the items: its ones keep bit 8 set for seven
        // shifts, and the eighth shift brings a zero there, so a new flag byte is read.
        if (((flags >>= 1) & 0x100) == 0) {
            if (ip >= inLength) break;
            flags = in[ip++] | 0xFF00u;
        }
        if (flags & 1) {
            if (ip >= inLength) break;
            if (o >= outCapacity) return tvk::kNone32;
            out[o++] = in[ip++] ^ kMask;
            continue;
        }
        // A pair cut short by the end of the input is dropped; the bytes produced so far still
        // count.
        if (inLength - ip < 2) break;
        uint32_t position = in[ip] | ((in[ip + 1] & 0xF0u) << 4);
        uint32_t length = (in[ip + 1] & 0x0Fu) + kThreshold + 1;
        ip += 2;
        if (length > outCapacity - o) return tvk::kNone32;
        // Distance back to the match, modulo the window. With o = 10 and position 4,078 it is 10,
        // the first output byte. Zero means the slot about to be overwritten, a full window old.
        uint32_t back = (uint32_t(kFirstWrite) + o - position) & (N - 1);
        if (back == 0) back = N;
        // The block copy needs a source wholly inside the output and no overlap. A match with back
        // = 1 and length = 5 repeats the last byte, so it must go through the loop below.
        if (o >= back && back >= length) {
            std::memcpy(out + o, out + o - back, length);
            o += length;
            continue;
        }
        // A match may start in preset bytes and run on into output: o = 2 with back = 4 gives two
        // preset bytes, then out[0] onward.
        for (uint32_t k = 0; k < length; ++k, ++o) {
            if (o >= back) {
                out[o] = out[o - back];
            } else {
                uint32_t w = (position + k) & (N - 1);
                // The last 18 window slots start as zero, not 0x20, matching the two memsets in
                // EncodeStream.
                out[o] = uint8_t((w < uint32_t(kFirstWrite) ? kPreset : 0) ^ kMask);
            }
        }
    }
    return o;
}

void LZSSClass::pInitTree()
{
    for (int i = N + 1; i <= N + 256; ++i) m_rson[i] = kNil;
    // A dad of kNil marks a slot that is in no tree; pDeleteNode relies on it.
    for (int i = 0; i < N; ++i) m_dad[i] = kNil;
}

// Walks down the tree of strings sharing the first byte of slot r, noting the longest match on the
// way, and hangs r where the walk ends. Roots have only a right child, so cmp starts at 1.
void LZSSClass::pInsertNode(int r)
{
    int cmp = 1;
    const uint8_t* key = &m_window[r];
    int p = N + 1 + key[0];
    m_rson[r] = m_lson[r] = kNil;
    m_match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (m_rson[p] != kNil) {
                p = m_rson[p];
            } else {
                m_rson[p] = r;
                m_dad[r] = p;
                return;
            }
        } else {
            if (m_lson[p] != kNil) {
                p = m_lson[p];
            } else {
                m_lson[p] = r;
                m_dad[r] = p;
                return;
            }
        }
        int i;
        for (i = 1; i < F; ++i)
            if ((cmp = key[i] - m_window[p + i]) != 0) break;
        if (i > m_match_length) {
            m_match_position = p;
            if ((m_match_length = i) >= F) break;
        }
    }
    // A full-length match: the new node replaces the old one in the tree.
    m_dad[r] = m_dad[p];
    m_lson[r] = m_lson[p];
    m_rson[r] = m_rson[p];
    // A missing child is kNil, so this may write m_dad[kNil], the spare last element.
    m_dad[m_lson[p]] = r;
    m_dad[m_rson[p]] = r;
    if (m_rson[m_dad[p]] == p)
        m_rson[m_dad[p]] = r;
    else
        m_lson[m_dad[p]] = r;
    m_dad[p] = kNil;
}

// Unlinks slot p. With two children, its place goes to the largest node of its left subtree, which
// keeps the order.
void LZSSClass::pDeleteNode(int p)
{
    if (m_dad[p] == kNil) return;
    int q;
    if (m_rson[p] == kNil) {
        q = m_lson[p];
    } else if (m_lson[p] == kNil) {
        q = m_rson[p];
    } else {
        q = m_lson[p];
        if (m_rson[q] != kNil) {
            do {
                q = m_rson[q];
            } while (m_rson[q] != kNil);
            m_rson[m_dad[q]] = m_lson[q];
            m_dad[m_lson[q]] = m_dad[q];
            m_lson[q] = m_lson[p];
            m_dad[m_lson[p]] = q;
        }
        m_rson[q] = m_rson[p];
        m_dad[m_rson[p]] = q;
    }
    m_dad[q] = m_dad[p];
    if (m_rson[m_dad[p]] == p)
        m_rson[m_dad[p]] = q;
    else
        m_lson[m_dad[p]] = q;
    m_dad[p] = kNil;
}

// Source::Next must keep returning -1 once exhausted, because it is called again for each
// remaining item.
template <class Source, class Sink>
uint32_t LZSSClass::EncodeStream(Source& source, Sink& sink)
{
    pInitTree();
    std::memset(m_window, 0, sizeof m_window);
    std::memset(m_window, kPreset, kFirstWrite);
    uint8_t code[17];
    code[0] = 0;
    uint32_t codeLength = 1;
    uint8_t bit = 1;
    int s = 0;
    int r = kFirstWrite;
    int len = 0;
    int c;
    for (; len < F && (c = source.Next()) >= 0; ++len) m_window[r + len] = uint8_t(c) ^ kMask;
    if (len == 0) return 0;
    // These 18 strings begin in the preset area. Slot r goes in last, so the match fields describe
    // the first item.
    for (int i = 1; i <= F; ++i) pInsertNode(r - i);
    pInsertNode(r);
    uint32_t total = 0;
    do {
        // Bytes beyond the lookahead are not input, so a match may not extend into them.
        if (m_match_length > len) m_match_length = len;
        if (m_match_length <= kThreshold) {
            m_match_length = 1;
            code[0] |= bit;
            code[codeLength++] = m_window[r];
        } else {
            code[codeLength++] = uint8_t(m_match_position);
            // Position 0x123 with length 5 becomes the bytes 0x23 and 0x12.
            code[codeLength++] = uint8_t(((m_match_position >> 4) & 0xF0) | (m_match_length - (kThreshold + 1)));
        }
        bit = uint8_t(bit << 1);
        if (bit == 0) {
            sink.Put(code, codeLength);
            total += codeLength;
            code[0] = 0;
            codeLength = 1;
            bit = 1;
        }
        // Saved because pInsertNode overwrites m_match_length below.
        int last = m_match_length;
        int i;
        for (i = 0; i < last && (c = source.Next()) >= 0; ++i) {
            // The old string must leave the tree before its first byte is overwritten.
            pDeleteNode(s);
            uint8_t b = uint8_t(c) ^ kMask;
            m_window[s] = b;
            // The first 17 bytes are mirrored past the end, so comparing 18 bytes from any slot
            // needs no wrap.
            if (s < F - 1) m_window[s + N] = b;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            pInsertNode(r);
        }
        // After the input ends, the window still advances over the rest of the item while the
        // lookahead shrinks.
        while (i++ < last) {
            pDeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) pInsertNode(r);
        }
    } while (len > 0);
    if (codeLength > 1) {
        sink.Put(code, codeLength);
        total += codeLength;
    }
    return total;
}

uint32_t LZSSClass::Encode(uint8_t* out, const uint8_t* in, uint32_t inLength)
{
    if (inLength == 0) return 0;
    MemorySource source{in, inLength};
    MemorySink sink{out};
    return EncodeStream(source, sink);
}

uint32_t LZSSClass::pFillInBuffer(void* handle, uint8_t* buffer)
{
    uint32_t read = 0;
    FileIO::ReadFile(handle, buffer, kFileChunk, &read);
    return read;
}

bool LZSSClass::pWriteBuffer(void* handle, const uint8_t* buffer, uint32_t length)
{
    uint32_t written = 0;
    return FileIO::WriteFile(handle, buffer, length, &written) && written == length;
}

uint32_t LZSSClass::EncodeFile(void* outHandle, void* inHandle)
{
    struct FileSource {
        FileSource(LZSSClass& c, void* h) : coder(c), handle(h) {}
        LZSSClass& coder;
        void* handle;
        uint8_t buffer[kFileChunk];
        uint32_t length = 0;
        uint32_t position = 0;
        bool ended = false;
        int Next()
        {
            if (position == length) {
                if (ended) return -1;
                length = coder.pFillInBuffer(handle, buffer);
                position = 0;
                // A short read marks the end of the input.
                if (length < kFileChunk) ended = true;
                if (length == 0) return -1;
            }
            return buffer[position++];
        }
    };
    struct FileSink {
        FileSink(LZSSClass& c, void* h) : coder(c), handle(h) {}
        LZSSClass& coder;
        void* handle;
        // Put adds at most 17 bytes to fewer than 32,768, so they fit before Flush runs.
        uint8_t buffer[kFileCodeFlush + 17];
        uint32_t length = 0;
        bool ok = true;
        void Put(const uint8_t* code, uint32_t n)
        {
            std::memcpy(buffer + length, code, n);
            length += n;
            if (length >= kFileCodeFlush) Flush();
        }
        void Flush()
        {
            // A failure stays recorded in ok while encoding runs on; EncodeFile then returns 0.
            if (length && !coder.pWriteBuffer(handle, buffer, length)) ok = false;
            length = 0;
        }
    };
    std::unique_ptr<FileSource> source(new FileSource(*this, inHandle));
    std::unique_ptr<FileSink> sink(new FileSink(*this, outHandle));
    uint32_t total = EncodeStream(*source, *sink);
    sink->Flush();
    return sink->ok ? total : 0;
}
