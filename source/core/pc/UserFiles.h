// UserFiles.h: whole-file reads and replacing writes of the player's own files.
//
// Profiles, their data files and saved-game lists work on whole files in the user root through
// the PC file access (FileIO): a read finds a file in the user root first, then in the data root;
// everything that creates, replaces, renames or removes works in the user root only. A replacing
// write goes to a temporary file that is renamed over the old one when it is complete; its answer
// is true only when every byte was written, flushed and renamed, so a failure at any step keeps
// the old file and reaches the caller.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "platform/FileStamp.h"

namespace tvk {

// Reads the whole file; false when it cannot be opened, is larger than `limit` bytes, or does not
// read whole.
bool ReadUserFile(const char* name, std::vector<uint8_t>& bytes, uint32_t limit);
// Reads the whole file behind an open FileIO handle and closes it (the same answers).
bool ReadOpenFile(void* handle, std::vector<uint8_t>& bytes, uint32_t limit);

// Replaces the file (creating it when missing); true only when it was written whole and renamed
// over the old one.
bool WriteUserFile(const char* name, const void* data, uint32_t size);
// Writes the bytes through a FileIO handle opened for writing and closes it: true only when every
// byte was written and the close (the final flush and rename) succeeded. The handle is closed in
// every case; an invalid handle answers false.
bool WriteOpenFile(void* handle, const void* data, uint32_t size);

// Whether a folder exists in the user root.
bool UserDirectoryExists(const char* name);
// Whether anything (a file or a folder) of that name exists in the user root.
bool UserEntryExists(const char* name);
// The stamp of the file that a read of the name opens (user root first, then data root); false
// when there is none.
bool StampUserFile(const char* name, platform::FileStamp& stamp);
// Creates the folder and every missing folder above it in the user root.
bool MakeUserDirectory(const char* name);
// Deletes a file of the user root; true when it was deleted.
bool DeleteUserFile(const char* name);
// Removes an empty folder of the user root; true when it is gone.
bool RemoveUserDirectory(const char* name);
// Deletes a file of the user root if there is one; true when no entry of that name is left.
bool DeleteUserFileIfPresent(const char* name);
// Removes a folder of the user root if there is one (it must be empty); true when no entry of
// that name is left.
bool RemoveUserDirectoryIfPresent(const char* name);
// How many copies of one name can be kept aside: the name plus the suffix, then plus ".1" .. ".99".
inline constexpr int kAsideCopies = 100;
// The name of a copy kept aside (copy 0 is the name plus `suffix`, copy N adds ".N").
std::string AsideName(const char* name, const char* suffix, int copy);
// Renames a file (or a folder) of the user root to the first free name of its copies kept aside
// (a damaged file is kept aside this way, never deleted); nothing of an earlier name is replaced,
// whatever stands there. True when renamed; false when the entry is missing, every copy's name is
// taken or the rename fails (the entry then stays as it was).
bool SetUserFileAside(const char* name, const char* suffix);
// Deletes every copy of a file kept aside; true when no copy is left.
bool DeleteUserFilesAside(const char* name, const char* suffix);

// The suffix of data files kept aside because they did not load.
inline constexpr const char* kDamagedSuffix = ".damaged";

}  // namespace tvk
