// FileObject.h: a file handle of the virtual file system.
//
// Every file the engine reads or writes goes through FileObject. A read resolves a name such as
// "scripts\game_params.def" to a loose file on disk or to a member of one of the mounted archives
// (FileLibrary); writes always go to loose files. Resolution rules of a read:
//   - the name's platform-folder variant ("textures\pc\a.dds" for "textures\a.dds") wins over the
//     plain name;
//   - the archives decide which of the two names is used when one of them holds it, and a loose
//     file of that same name shadows the member unless the member is flagged archive-first;
//   - while a stream capture is active only loose files are used.
// Loose names are resolved by the FileIO layer below (either separator, any case, under the data
// root or the user root; see files/pc/FileIO.h).
//
// The class also owns the process-wide switches of the file layer: the game mode that confines
// file opening to one allowed thread, the table of known loose files ("disk.lst") that answers
// existence tests during play, and the lock that loading threads bracket their file work with.
//
// A FileObject is opened by its constructor and used by one thread at a time. Every operation on
// a file that did not open (or was closed) does nothing and returns 0. Copies into caller buffers
// take the buffer's capacity and never write past it; a name longer than a path buffer (259
// characters) is simply not found.
#pragma once

#include <atomic>
#include <memory>

#include "foundation/Map.h"
#include "base/Types.h"
#include "foundation/baseString.h"

class FileLibrary;

// Switches of the stream-writing tools, read by the file layer and the loaders: while a stream is
// being created, the platform folder of alternative names follows the saving platform (0 PC,
// 1 Xbox 360, 2 PS2, 3 PS3, 4 Wii). Nothing in the game sets them.
extern bool g_is_creating_stream;
extern uint32_t g_saving_platform;

enum FOOpenMethod : uint32_t {
    FOM_READ = 0,         // loose file or archive member, platform-folder variant first
    FOM_WRITE = 1,        // loose file, created or truncated, write access
    FOM_READ_UNIQUE = 2,  // read through a handle of its own (streaming); exempt from game mode
    FOM_READ_WRITE = 3,   // loose file, opened or created, read and write access
};

enum FOPositionMethod : uint32_t {
    FOPM_BEGIN = 0,
    FOPM_CURRENT = 1,
    FOPM_END = 2,
};

enum RLTruncateFlags : uint32_t {
    RL_TRIM_END = 0,   // trailing blanks removed
    RL_TRIM_BOTH = 1,  // also leading spaces and tabs skipped
    RL_KEEP = 2,       // the line as read, line feed included
};

class FileObject {
public:
    FileObject(const char* name, FOOpenMethod mode);
    virtual ~FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    bool IsValid() const { return m_opened; }
    // Closes the file. For a written loose file the answer covers the whole write: false when a
    // write failed, or when the final flush or the rename over the old file did not succeed (the
    // old file is then kept). False for a file that is not open.
    bool Close();
    // Closes the file without completing a write: a file opened FOM_WRITE is thrown away and the
    // file it was to replace stays as it was. Other files just close.
    void Abandon();

    // Bytes read; an archive read that fails gives -1. Only for FOM_READ and FOM_READ_WRITE.
    int Read(void* buffer, uint32_t count);
    // Bytes written; only for loose files opened FOM_WRITE or FOM_READ_WRITE.
    int Write(const void* data, uint32_t count);
    // Formats (at most 4,095 characters) and writes the text like Write.
    void PrintFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Ends a writable loose file at its current position.
    bool WriteEndOfFile();
    // The new position; -1 (0xFFFFFFFF) for an unknown origin. Archive members clamp to 0..size.
    uint32_t Seek(int32_t offset, FOPositionMethod origin);
    uint32_t GetFileSize() const;
    uint32_t GetFilePosition() const { return m_position; }
    // The FileIO handle of a loose file (also of an FOM_READ_UNIQUE archive member), or the archive
    // handle key of a member.
    void* GetFileHandle() const { return reinterpret_cast<void*>(m_handle); }

    // Reads one line into `buffer` (which holds `capacity` bytes, terminator included); the line
    // ends after a line feed, after `max` characters when `max` > 0, after capacity - 1 stored
    // characters, or at the end of the file. Returns the length of the text, -1 at the end.
    int ReadLine(char* buffer, int capacity, RLTruncateFlags flags, int max);

    // Archives.
    static int AddFileLibrary(const char* name, uint32_t flags);
    static bool FileLibraryOpened(const char* name);
    static void ResetFileLibrary();

    // Whether a file exists (loose or archive member). Callers that do not target a resource
    // stream pass -1 (0xFFFFFFFF) for both ids.
    static bool FileExists(const char* name, uint32_t streamId, uint32_t packageId);
    // FileExists, then with ".wav" and ".mp3" swapped in place at the end of `name`.
    static bool FileSoundExists(char* name);

    static void SetGameMode(bool on) { s_game_mode = on; }
    static bool GetGameMode() { return s_game_mode; }
    // Lets the calling thread open files while game mode is on, for the guard's lifetime
    // (screenshots, the renderer's shader files, sounds loaded for the menus). Game mode belongs to
    // the whole process: the map-loading task sets it as a level ends loading, so turning it off
    // and back around such an access would race with that task and could undo its setting.
    class GameModeExemption {
    public:
        GameModeExemption() { ++s_exemptions; }
        ~GameModeExemption() { --s_exemptions; }
        GameModeExemption(const GameModeExemption&) = delete;
        GameModeExemption& operator=(const GameModeExemption&) = delete;
    };
    static void SetAllowedThreadID(uint32_t id) { s_allowed_thread_id = id; }
    static uint32_t GetAlloweThreadID() { return s_allowed_thread_id; }
    static bool SetLogForbiddenOpen(bool on);
    static bool GetLogForbiddenOpen() { return s_log_forbidden_open; }
    static void setUseFilesTable(bool on) { s_use_files_table = on; }
    // Damaged-disc handling never applies to the PC: this clears the switch whatever is asked.
    static void EnableDamagedDiscHandling(bool enable, bool immediate);

    // The loading lock: threads that read files while others may do so bracket their file work
    // with Lock(true) and Lock(false). The file layer never takes it itself. It is not recursive,
    // and it may be released by another thread than the one that took it (the loader's I/O thread
    // locks for a whole load group, the main thread unlocks when the group is done); an unlock
    // without a matching lock changes nothing.
    static void Lock(bool lock);
    // Takes the loading lock when it is free; false, with nothing taken, while another holds it
    // (for a thread that must stay able to give up waiting).
    static bool TryLock();

    // Fills the loose-file table from "disk.lst" (one file name a line; blanks around it are
    // dropped, and a line whose name does not fit a path buffer is ignored whole).
    static void loadDiskFileList();
    // Creates every missing folder of a path (in the user root); with stripFileName the part after
    // the last separator is a file name and is not created.
    static void CreatePathRecursive(const char* path, bool stripFileName);

    // Puts every static of the file layer back to its start value: archives unmounted, table
    // emptied, switches reset. For tests and shutdown.
    static void ResetStatics();

    // The one archive library (room for 16 open archive handles).
    static FileLibrary file_library;

    // Set by the loader's I/O thread and the main thread, read by every thread that opens a file.
    static std::atomic<bool> s_game_mode;
    static thread_local int s_exemptions;
    static std::atomic<uint32_t> s_allowed_thread_id;
    static std::atomic<bool> s_log_forbidden_open;
    static bool s_use_files_table;
    static bool s_damaged_disc_handling;
    static bool s_damaged_disc_handling_immediate;
    // The loose-file table: CRC-32 of a name (as written in "disk.lst") -> the name.
    static Map<uint32_t, baseString> s_files_table;

protected:
    // The platform-folder variant of a name; false when it does not fit `capacity`.
    static bool MakeAltFileName(const char* name, char* out, size_t capacity);
    bool PlatformOpen(const char* name);
    bool PlatformOpenUnique(const char* name);

private:
    static bool FilesTableHolds(const char* name);
    static bool IsWhitechar(char c) { return c == ' ' || c == '\t'; }
    static bool IsEndOfLineChar(char c) { return c == '\n' || c == '\r'; }
    static const char* ArchiveChoice(const char* name, const char* alt, bool& archiveFirst);
    bool OpenLoose(const char* name, uint32_t creation, uint32_t access);
    bool FillLineBuffer();

    uintptr_t m_handle;
    FOOpenMethod m_mode = FOM_READ;
    bool m_opened = false;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
    bool m_from_archive = false;
    uint32_t m_unique_size = 0;
    std::unique_ptr<char[]> m_line_buffer;
    int m_line_fill = 0;
    int m_line_cursor = 0;
};
