// ReadWriteFilePC.h: the PC storage side of a saved-game file image.
//
// The image is read from and written to a file of its name through the file layer (FileObject):
// reads find the file under the data or user root, writes go to the user root, and a write that
// replaces a file goes to a temporary file renamed over the old one when it is complete, so a
// crash never leaves a half-written save; `WriteBuffer` answers -1 unless the new file took the
// old one's place. A file larger than the image's buffer (393,216 bytes) is refused.
//
// The name "checkpoint" (exactly) never touches the disk: writing keeps a heap copy of the image
// (ReadWriteFile::s_check_point_data, until ClearCheckPointData or the next such write) and
// reading fills the image from that copy.
#pragma once

#include "files/ReadWriteFile.h"

class ReadWriteFilePC : public ReadWriteFile {
public:
    static constexpr const char* CHECKPOINT_NAME = "checkpoint";

    using ReadWriteFile::ReadWriteFile;

    int WriteBuffer() override;
    int ReadBuffer() override;
    bool ReadHeader(const char* name, void* out, uint32_t size, uint32_t* read) override;

private:
    bool IsCheckpoint() const;
};
