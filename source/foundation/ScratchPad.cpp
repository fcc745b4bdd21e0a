/*
 * Serves temporary memory from one global heap block, reused when it is large enough and replaced
 * when it is too small. Single requests get the block's start; group requests sum their sizes,
 * then hand out consecutive slices. Callers share the same bytes, so a later request may overwrite
 * earlier data, and growth or a reset leaves old pointers dangling.
 */
#include "foundation/ScratchPad.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Pad {
    int32_t size = 0;
    void* data = nullptr;
};
Pad g_pad;

void* Replace(int32_t size, int32_t keep)
{
    if (size < 0) return g_pad.data;
    void* fresh = std::malloc(size_t(size > 0 ? size : 1));
    if (!fresh) return nullptr;
    // The copy takes the smaller of keep and the old size: keeping 100 bytes of a 64-byte pad
    // copies 64.
    if (keep > 0 && g_pad.data) std::memcpy(fresh, g_pad.data, size_t(keep < g_pad.size ? keep : g_pad.size));
    std::free(g_pad.data);
    g_pad.data = fresh;
    g_pad.size = size;
    return fresh;
}

struct Block {
    int32_t size;
    void** out;
};

// Reads (size, out) pairs up to a null out or a negative size; answers the total size (64-bit, a
// total beyond the pad's 32-bit size fails the call).
int64_t ReadBlocks(va_list args, int32_t first, std::vector<Block>& blocks)
{
    int64_t total = 0;
    int32_t size = first;
    while (size >= 0) {
        void** out = va_arg(args, void**);
        if (!out) break;
        blocks.push_back({size, out});
        total += size;
        size = va_arg(args, int32_t);
    }
    return total;
}

void Carve(const std::vector<Block>& blocks)
{
    uint8_t* at = static_cast<uint8_t*>(g_pad.data);
    // Slices are packed without padding: sizes 12 and 8 start at offsets 0 and 12, so the earlier
    // sizes decide a slice's alignment.
    for (const Block& block : blocks) {
        *block.out = at;
        if (at) at += block.size;
    }
}

}  // namespace

void* PadAlloc(int32_t size)
{
    if (g_pad.data && g_pad.size >= size) return g_pad.data;
    return Replace(size, 0);
}

void* PadResize(int32_t keep, int32_t size)
{
    if (g_pad.data && g_pad.size >= size) return g_pad.data;
    return Replace(size, keep);
}

void ResetPad()
{
    std::free(g_pad.data);
    g_pad = Pad();
}

int32_t PadSize() { return g_pad.size; }

void* GroupPadAlloc(int32_t unused, ...)
{
    va_list args;
    va_start(args, unused);
    std::vector<Block> blocks;
    const int64_t total = ReadBlocks(args, va_arg(args, int32_t), blocks);
    va_end(args);
    if (total > INT32_MAX) return nullptr;
    if (!(g_pad.data && g_pad.size >= total)) Replace(int32_t(total), 0);
    Carve(blocks);
    return g_pad.data;
}

void* GroupResize(int32_t unused, ...)
{
    va_list args;
    va_start(args, unused);
    int64_t keep = 0;
    int32_t value = va_arg(args, int32_t);
    // Leading negative values encode n bytes to keep as -(n + 1) and add up: -17 then -9 keeps 16
    // + 8 = 24. Widening before negating stops INT32_MIN from overflowing.
    while (value < 0) {
        keep += int64_t(-int64_t(value) - 1);
        value = va_arg(args, int32_t);
    }
    if (value == 0) {
        va_end(args);
        return nullptr;
    }
    std::vector<Block> blocks;
    const int64_t total = ReadBlocks(args, value, blocks);
    va_end(args);
    if (total > INT32_MAX) return nullptr;
    if (!(g_pad.data && g_pad.size >= total)) Replace(int32_t(total), int32_t(keep < INT32_MAX ? keep : INT32_MAX));
    Carve(blocks);
    return g_pad.data;
}
