/*
 * Saves a stream's object count, string texts and flag bits as two chunks of a SavedGame, and
 * rebuilds them from there. Both directions handle the strings before the flags and stop at the
 * first failure. The readers compare what each chunk holds with its counts, so a load succeeds
 * only when both agree exactly.
 */
#include "files/SaveStreamTables.h"

#include <cstring>

#include "files/SavedGame.h"
#include "foundation/scStream.h"

namespace tvk {
namespace {

bool WriteStrings(SavedGame& save, const scStream& stream)
{
    std::unique_ptr<char[]> block;
    uint32_t size = 0;
    if (!stream.DumpStrings(block, size)) return false;
    return save.WritePackedWord(stream.GetNumObjects()) && save.WritePackedWord(stream.GetNumStrings()) &&
           save.WriteArray(block.get(), int(size)) == int(size);
}

bool WriteFlags(SavedGame& save, const scStream& stream)
{
    int size = int(stream.GetFlagsSize());
    return save.WritePackedWord(stream.GetFlagCursor()) && save.WriteArray(stream.GetFlagsPtr(), size) == size;
}

// Reads the rest of the open chunk, after `consumed` bytes, into a new block.
bool ReadRest(SavedGame& save, uint32_t consumed, std::unique_ptr<char[]>& block, uint32_t& size)
{
    // Both values are unsigned, so without this test a larger `consumed` would wrap the
    // subtraction to a huge size.
    if (consumed > save.GetChunkSize()) return false;
    size = save.GetChunkSize() - consumed;
    block = std::make_unique<char[]>(size ? size : 1);
    return save.ReadArray(block.get(), int(size)) == int(size);
}

bool ReadStrings(SavedGame& save, scStream& stream, std::unique_ptr<char[]>& strings)
{
    uint16_t objects = 0, count = 0;
    int first = save.ReadPackedWord(objects);
    int second = first ? save.ReadPackedWord(count) : 0;
    if (!second) return false;
    std::unique_ptr<char[]> block;
    uint32_t size = 0;
    if (!ReadRest(save, uint32_t(first + second), block, size)) return false;

    stream.SetNumObjects(objects);
    stream.SetNumStrings(count);
    const char* at = block.get();
    const char* end = at + size;
    // A missing terminator makes `at` null, which ends the loop and fails the test below. With
    // count 2 and the bytes a, 0, b, c, 0, `at` moves from offset 0 to 2 to 5, the end.
    for (uint32_t i = 0; i < count && at; ++i) {
        const char* nul = static_cast<const char*>(std::memchr(at, 0, size_t(end - at)));
        if (nul) stream.InsertString(i, at);
        at = nul ? nul + 1 : nullptr;
    }
    if (at != end) {
        stream.SetNumStrings(0);  // the entries point into the block, which goes away
        return false;
    }
    // Moving the pointer keeps the block's address, so the entries inserted above stay valid.
    strings = std::move(block);
    return true;
}

bool ReadFlags(SavedGame& save, scStream& stream)
{
    uint16_t count = 0;
    int consumed = save.ReadPackedWord(count);
    if (!consumed) return false;
    // Rounds up to whole bytes: 8 flags take 1 byte, 9 take 2.
    uint32_t bytes = (uint32_t(count) + 7) / 8;
    if (save.GetChunkSize() != uint32_t(consumed) + bytes) return false;
    stream.SetNumFlags(count);
    return save.ReadArray(stream.GetFlagsPtr(), int(bytes)) == int(bytes);
}

}  // namespace

bool SaveStreamTables(SavedGame& save, const scStream& stream)
{
    // A failed write returns before CloseChunk, and Finalize refuses an image with a chunk open.
    if (!save.CreateChunk(kStringsChunk) || !WriteStrings(save, stream) || !save.CloseChunk()) return false;
    return save.CreateChunk(kFlagsChunk) && WriteFlags(save, stream) && save.CloseChunk();
}

bool LoadStreamTables(SavedGame& save, scStream& stream, std::unique_ptr<char[]>& strings)
{
    if (!save.OpenChunk(kStringsChunk)) return false;
    bool ok = ReadStrings(save, stream, strings);
    save.CloseChunk();
    if (!ok || !save.OpenChunk(kFlagsChunk)) return false;
    ok = ReadFlags(save, stream);
    save.CloseChunk();
    return ok;
}

}  // namespace tvk
