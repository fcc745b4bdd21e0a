// Loads arbitrary bytes as a text library with its names, then looks up every key the file names
// and walks the names: lookups only ever read checked offsets.
#include <cstdlib>

#include "files/TextDatabase.h"
#include "base/ByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (4u << 20)) return 0;
    TextDatabase database;
    if (!database.LoadFromMemory(data, uint32_t(size), 0, true)) return 0;
    g_textdatabase = &database;
    volatile uint32_t sum = 0;
    for (size_t at = 20; at + 4 <= size && at < 20 + 4 * 4096; at += 4) {
        const wchar16* text = TextDatabase::GetText(tvk::LoadLE32(data + at));
        if (!text) std::abort();
        for (; *text; ++text) sum = sum + *text;
    }
    database.GetIDFromTextName("NAME");
    database.GetIDFromTextName("");
    g_textdatabase = nullptr;
    return 0;
}
