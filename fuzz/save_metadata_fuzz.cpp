// Reads arbitrary bytes as the start of a saved game, as the saved-game list does, and as a whole
// file whose "MetaData" chunk is read back. The signature is recomputed first so that mutations
// reach the chunk table and the metadata instead of stopping at the CRC check.
#include <vector>

#include "core/SavedGameFS.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > ReadWriteFile::GLOBAL_BUFFER_SIZE) return 0;
    SavedGameEntry entry;
    InsertableDevice::TranslateHeader(data, uint32_t(size < 1024 ? size : 1024), entry);

    std::vector<uint8_t> image(data, data + size);
    if (image.size() >= ReadWriteFile::SIGNATURE_SIZE) {
        size_t body = image.size() - ReadWriteFile::SIGNATURE_SIZE;
        tvk::StoreLE32(image.data() + body, ~CRC32Update(0xFFFFFFFFu, image.data(), int32_t(body)));
    }
    SavedGame save;
    if (save.InitializeForReading(image.data(), uint32_t(image.size())) != 0) return 0;
    if (save.OpenChunk(SavedGame::METADATA_CHUNK)) {
        char text[64];
        uint8_t flags = 0;
        uint32_t type = 0;
        GameSessionID session;
        int32_t id = 0;
        save.ReadMetadata(text, sizeof text, &flags, &type, &session, &id);
        save.CloseChunk();
    }
    save.Close();
    return 0;
}
