// FileIO.h: the PC file functions under the virtual file system.
//
// Static operations that open, read, seek, write and close disk files, with:
//   - one process-wide 32 KB read cache serving the file most recently opened for reading (blocks
//     aligned to 32 KB; a read of 32 KB or more goes straight into the caller's buffer);
//   - the stream-capture hooks: while the streamer given to SetDataStreamer plays back, opens,
//     reads, size queries, seeks and closes answer from it without touching the disk; while it
//     captures, the real operations run and their results are recorded. The hooks see the names
//     and values exactly as the engine passes them; name resolution happens below them.
//
// Names: a drive prefix "H:", "J:" or "S:" to "V:" (either case) with the character after it, or
// else one leading separator, is dropped; the rest is resolved by tvk::platform::PathResolver
// (either separator, any case, never outside its root). Where a name lands:
//   - reading only (creation 0, access 0): the user root when the file exists there, else the data
//     root;
//   - everything else (writing, reading and writing, creating): the user root. A file opened
//     always (creation 2) that only the data root holds starts as a copy of the data file, made
//     whole before the open (the open fails when it cannot be made), so that the user root's file
//     never hides the data file with an empty one.
// A file created with creation 1 (create always) is written to a temporary file beside it and
// renamed over the old one when it is closed, so a crash never leaves a half-written file; the
// temporary files that crashed writes leave behind go when their folder is next written.
//
// Handles are small opaque values (never 0, INVALID_FILE_HANDLE on failure), valid until closed.
// All functions are thread-safe; the read cache serves one file at a time.
#pragma once

#include <atomic>

#include "base/Types.h"

class DataStreamer;

inline void* const INVALID_FILE_HANDLE = reinterpret_cast<void*>(~uintptr_t(0));

class FileIO {
public:
    // creation: 0 open existing, 1 create always (truncate), 2 open always (create when missing).
    // access: 0 read (others may read), 1 write, 2 read and write. Other values fail.
    static void* OpenFile(const char* name, uint32_t creation, uint32_t access);
    // Reads at the handle's position. False when the request reached past the end of a cached
    // file (the available bytes are still delivered and counted) or a disk read failed.
    static bool ReadFile(void* handle, void* buffer, uint32_t count, uint32_t* bytesRead);
    // method 0 from the start, 1 from the position, 2 from the end; the new position, or
    // 0xFFFFFFFF for another method or a move before the start.
    static uint32_t FileSeek(void* handle, int32_t distance, uint32_t method);
    static uint32_t GetFileSize(void* handle);
    // True when the handle was open and, for a written file, every write, the final flush and the
    // rename over the old file succeeded.
    static bool CloseFile(void* handle);
    // Closes the handle without completing its write: a file being written to a temporary file
    // is thrown away and the old file (if any) stays as it was.
    static void AbandonFile(void* handle);
    static bool WriteFile(void* handle, const void* data, uint32_t count, uint32_t* bytesWritten);
    // Ends the file at the handle's position.
    static bool WriteEndOfFile(void* handle);

    // The same without the read cache and without stream capture (closing during playback is
    // still skipped); the drive prefix rule knows only "S:" and "T:".
    static void* OpenFileNoCache(const char* name, uint32_t creation, uint32_t access);
    static bool ReadFileNoCache(void* handle, void* buffer, uint32_t count, uint32_t* bytesRead);
    static uint32_t FileSeekNoCache(void* handle, int32_t distance, uint32_t method);
    static bool CloseFileNoCache(void* handle);

    // Creates every missing folder of a name in the user root (the name rewritten as for OpenFile).
    static bool CreateDirectories(const char* name);
    // Removes from a folder of the user root the temporary files of writes that never closed (their
    // process was killed); the temporary file of a write still open, in any process, stays (it is
    // locked while it lives). Every replacing write does this in its folder first. True when no
    // temporary file of ours is left there (a missing folder has none).
    static bool RemoveStaleTemporaries(const char* folder);

    static void SetDataStreamer(DataStreamer* streamer) { s_data_streamer = streamer; }
    static DataStreamer* GetDataStreamer() { return s_data_streamer; }

    // A handle as the 32-bit value a capture records, and back.
    static uint32_t HandleToValue(void* handle);
    static void* ValueToHandle(uint32_t value);

    // Closes every open handle, empties the read cache and forgets the streamer (tests, shutdown).
    static void ResetStatics();

    // Set by the main thread at start-up and shutdown, read by every thread that opens files (the
    // saved games' writer task among them).
    static std::atomic<DataStreamer*> s_data_streamer;

private:
    static void* Open(const char* name, uint32_t creation, uint32_t access, const char* driveLetters, bool cached);
    static bool ReadDirect(void* handle, void* buffer, uint32_t count, uint32_t* bytesRead);
    static uint32_t SeekDirect(void* handle, int32_t distance, uint32_t method);
    // With `complete` false a temporary file is discarded instead of renamed.
    static bool Close(void* handle, bool complete);
    static void ReinitBuffer(void* handle);
};
