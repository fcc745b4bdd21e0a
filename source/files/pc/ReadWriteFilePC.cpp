/*
 * Moves a saved-game image between the buffer inherited from ReadWriteFile and either a disk file
 * or an in-memory copy, chosen by the object's name. WriteBuffer and ReadBuffer answer 0 or -1.
 * ReadHeader instead opens the name it is given and leaves the image buffer alone.
 */
#include "files/pc/ReadWriteFilePC.h"

#include <cstring>

#include "files/FileObject.h"

bool ReadWriteFilePC::IsCheckpoint() const { return std::strcmp(GetName(), CHECKPOINT_NAME) == 0; }

int ReadWriteFilePC::WriteBuffer()
{
    uint32_t length = 0;
    const uint8_t* image = getBuffer(length);
    if (!image) return -1;
    if (IsCheckpoint()) {
        auto copy = std::make_unique<uint8_t[]>(length ? length : 1);
        std::memcpy(copy.get(), image, length);
        s_check_point_data = std::move(copy);
        s_check_point_data_size = length;
        return 0;
    }
    // A saved game is the user's file, not level data: it is written mid-level too.
    const FileObject::GameModeExemption user_file;
    FileObject file(GetName(), FOM_WRITE);
    if (!file.IsValid()) return -1;
    const bool written = file.Write(image, length) == int(length);
    // Close stands first in the condition so that it runs even after a short write.
    return file.Close() && written ? 0 : -1;
}

int ReadWriteFilePC::ReadBuffer()
{
    if (IsCheckpoint()) {
        if (!CheckPointAvailable()) return -1;
        return setBuffer(s_check_point_data.get(), s_check_point_data_size) ? 0 : -1;
    }
    const FileObject::GameModeExemption user_file;
    FileObject file(GetName(), FOM_READ);
    if (!file.IsValid()) return -1;
    uint32_t size = file.GetFileSize();
    if (size > GLOBAL_BUFFER_SIZE || !AllocateBuffer(size)) return -1;
    if (file.Read(MutableBuffer(), size) != int(size)) {
        // A short read drops the buffer, so no partly filled image stays behind.
        DeallocateBuffer();
        return -1;
    }
    return 0;
}

bool ReadWriteFilePC::ReadHeader(const char* name, void* out, uint32_t size, uint32_t* read)
{
    if (read) *read = 0;
    if (!name || (size > 0 && !out)) return false;
    FileObject file(name, FOM_READ);
    if (!file.IsValid()) return false;
    // Fewer bytes than asked still count as success, so callers must compare *read with size.
    int count = file.Read(out, size);
    if (count < 0) return false;
    if (read) *read = uint32_t(count);
    return true;
}
