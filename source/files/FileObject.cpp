/*
 * Gives loose files and archive members one interface for reading, seeking and sizes. The
 * constructor applies the game-mode gate and opens by mode; m_from_archive then records whether
 * m_handle is a file_library key or a FileIO handle, and later calls branch on it. Loose files
 * have their position and size tracked here, while member reads and seeks are passed to the shared
 * file_library. ReadLine works on top of Read with a buffer of its own. The static functions
 * answer existence tests, fill the loose-file table and expose the loading lock, which callers
 * must take themselves.
 */
#include "files/FileObject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Log.h"
#include "files/pc/FileIO.h"
#include "files/DataStreamer.h"
#include "files/FileLibrary.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "foundation/CRC32.h"
#include "foundation/MTL.h"
#include "foundation/Semaphore.h"

bool g_is_creating_stream = false;
uint32_t g_saving_platform = 0;

FileLibrary FileObject::file_library(FileLibrary::kDefaultOpenArchives);
std::atomic<bool> FileObject::s_game_mode{false};
thread_local int FileObject::s_exemptions = 0;
std::atomic<uint32_t> FileObject::s_allowed_thread_id{0};
std::atomic<bool> FileObject::s_log_forbidden_open{true};
bool FileObject::s_use_files_table = false;
bool FileObject::s_damaged_disc_handling = false;
bool FileObject::s_damaged_disc_handling_immediate = true;
Map<uint32_t, baseString> FileObject::s_files_table;

namespace {

constexpr size_t kPathBuffer = 260;           // names up to 259 characters
constexpr size_t kDiskListLine = 1024;        // a "disk.lst" line read at once
constexpr int kLineBufferSize = 32768;
constexpr size_t kPrintBuffer = 4096;
constexpr uint32_t kObjectFailed = 0xFFFFFFFFu;
// Indexed by g_saving_platform, so the order must follow that numbering.
constexpr const char* kPlatformFolders[] = {"pc", "xbox", "ps2", "ps3", "wii"};

bool FitsPathBuffer(const char* name) { return std::strlen(name) < kPathBuffer; }

const char* PlatformFolder()
{
    if (!g_is_creating_stream) return kPlatformFolders[0];
    return g_saving_platform < std::size(kPlatformFolders) ? kPlatformFolders[g_saving_platform] : kPlatformFolders[0];
}

// The loading lock is a binary semaphore, not a mutex: the resource loader's I/O thread takes it
// for the whole of a load group and the main thread releases it when the group has finished.
Semaphore& LoadingLock()
{
    // Allocated once and never deleted, so the lock stays usable while other statics are being
    // destroyed.
    static Semaphore* lock = new Semaphore(1, 1);
    return *lock;
}

// Tests by really opening the file for reading, so it finds a name exactly when OpenLoose would
// for a read.
bool OpensAsLooseFile(const char* name)
{
    void* handle = FileIO::OpenFile(name, 0, 0);
    if (handle == INVALID_FILE_HANDLE) return false;
    FileIO::CloseFile(handle);
    return true;
}

}  // namespace

// A refused or failed open just returns with m_opened still false, and the other operations test
// that flag first. Callers find out through IsValid.
FileObject::FileObject(const char* name, FOOpenMethod mode) : m_handle(reinterpret_cast<uintptr_t>(INVALID_FILE_HANDLE))
{
    if (!name || !FitsPathBuffer(name)) return;
    if (s_game_mode && mode != FOM_READ_UNIQUE && s_exemptions == 0) {
        // Read once into a local, so that the test, the comparison and the logged id agree even if
        // another thread changes the setting meanwhile. Zero means that no thread is allowed.
        const uint32_t allowed = s_allowed_thread_id;
        if (allowed == 0) {
            if (s_log_forbidden_open) _LOG(0, 0, 0, "File opening is forbidden in game mode : file = %s", name);
            return;
        }
        if (MTL::GetCurrentThreadId() != allowed) {
            _LOG(0, 0, 0, "Only thread with id = 0x%04X is allowed load from file = %s!", allowed, name);
            return;
        }
    }
    bool opened = false;
    switch (mode) {
    case FOM_READ: opened = PlatformOpen(name); break;
    // Writing modes use the name as given: neither the platform folder nor the archives are
    // consulted.
    case FOM_WRITE: opened = OpenLoose(name, 1, 1); break;
    case FOM_READ_UNIQUE: opened = PlatformOpenUnique(name); break;
    case FOM_READ_WRITE: opened = OpenLoose(name, 2, 2); break;
    }
    if (!opened) return;
    m_position = 0;
    // Members leave m_size at 0 because file_library keeps their size and is asked for it when
    // needed.
    m_size = m_from_archive ? 0 : FileIO::GetFileSize(GetFileHandle());
    m_mode = mode;
    m_opened = true;
}

// The result of Close is lost here. Code that must know whether a write was completed has to call
// Close itself before the object goes away.
FileObject::~FileObject()
{
    Close();
}

// Only a loose file can report a failed close; a member always answers true. Clearing m_opened
// makes a second call, such as the destructor's, harmless.
bool FileObject::Close()
{
    if (!m_opened) return false;
    bool closed = true;
    if (m_from_archive)
        file_library.FileClose(uint32_t(m_handle));
    else
        closed = FileIO::CloseFile(GetFileHandle());
    m_opened = false;
    m_handle = reinterpret_cast<uintptr_t>(INVALID_FILE_HANDLE);
    return closed;
}

void FileObject::Abandon()
{
    if (!m_opened) return;
    if (m_from_archive) {
        Close();
        return;
    }
    // The handle is given up here and m_opened cleared, so the destructor's Close cannot complete
    // the discarded write.
    FileIO::AbandonFile(GetFileHandle());
    m_opened = false;
    m_handle = reinterpret_cast<uintptr_t>(INVALID_FILE_HANDLE);
}

bool FileObject::OpenLoose(const char* name, uint32_t creation, uint32_t access)
{
    void* handle = FileIO::OpenFile(name, creation, access);
    if (handle == INVALID_FILE_HANDLE) return false;
    m_handle = reinterpret_cast<uintptr_t>(handle);
    m_from_archive = false;
    return true;
}

// Inserts the platform folder before the last component. For "textures\a.dds" the first part is
// "textures\", then comes "pc", then the rest from the separator on, "\a.dds". The separator is
// thus printed twice, which keeps the style the name already uses. A bare "a.dds" becomes
// "pc\a.dds".
bool FileObject::MakeAltFileName(const char* name, char* out, size_t capacity)
{
    if (!name || !out || capacity == 0) return false;
    const char* folder = PlatformFolder();
    const char* slash = std::strrchr(name, '\\');
    const char* forward = std::strrchr(name, '/');
    // The later separator wins, so "a\b/c.txt" is split before "c.txt".
    if (!slash || (forward && forward > slash)) slash = forward;
    int written = slash ? std::snprintf(out, capacity, "%.*s%s%s", int(slash - name + 1), name, folder, slash)
                        : std::snprintf(out, capacity, "%s\\%s", folder, name);
    // snprintf returns the length the full text needs, so a cut result is detected here. With "pc"
    // adding three characters, a 257-character name no longer fits 260 bytes, and callers then go
    // on with the plain name alone.
    return written >= 0 && size_t(written) < capacity;
}

// The name whose member the archives hold: the alternative name first, then the name itself.
const char* FileObject::ArchiveChoice(const char* name, const char* alt, bool& archiveFirst)
{
    // FileExists fills archiveFirst as well; stopping at the first hit keeps the flag paired with
    // the returned name.
    if (alt && file_library.FileExists(alt, &archiveFirst)) return alt;
    if (file_library.FileExists(name, &archiveFirst)) return name;
    return nullptr;
}

bool FileObject::PlatformOpen(const char* name)
{
    char alt[kPathBuffer];
    bool haveAlt = MakeAltFileName(name, alt, sizeof alt);
    DataStreamer* streamer = FileIO::GetDataStreamer();
    if (streamer && streamer->StreamActive()) return (haveAlt && OpenLoose(alt, 0, 0)) || OpenLoose(name, 0, 0);

    bool archiveFirst = false;
    const char* chosen = ArchiveChoice(name, haveAlt ? alt : nullptr, archiveFirst);
    // With no member under either name, only the disk is left, again with the platform variant
    // first.
    if (!chosen) return (haveAlt && OpenLoose(alt, 0, 0)) || OpenLoose(name, 0, 0);
    // Only the chosen name is tried on disk. If an archive holds "textures\pc\a.dds", a loose
    // "textures\a.dds" does not replace it.
    if (!archiveFirst && OpenLoose(chosen, 0, 0)) return true;
    uint32_t key = file_library.FileOpen(chosen, 0);
    if (key == kObjectFailed) return false;
    m_handle = key;
    m_from_archive = true;
    return true;
}

// Follows the same choice of name as PlatformOpen, but without the test for an active stream, and
// yields a FileIO handle in either case. Read refuses this mode, so the data is read through
// GetFileHandle.
bool FileObject::PlatformOpenUnique(const char* name)
{
    char alt[kPathBuffer];
    bool haveAlt = MakeAltFileName(name, alt, sizeof alt);
    bool archiveFirst = false;
    const char* chosen = ArchiveChoice(name, haveAlt ? alt : nullptr, archiveFirst);
    bool loose = chosen ? (!archiveFirst && OpenLoose(chosen, 0, 0))
                        : ((haveAlt && OpenLoose(alt, 0, 0)) || OpenLoose(name, 0, 0));
    if (loose) {
        m_unique_size = FileIO::GetFileSize(GetFileHandle());
        return true;
    }
    if (!chosen) return false;
    // The member's own size comes back in m_unique_size, which GetFileSize reports for this mode.
    void* handle = file_library.FileOpenWithUniqueHandle(chosen, &m_unique_size);
    if (handle == INVALID_FILE_HANDLE) return false;
    m_handle = reinterpret_cast<uintptr_t>(handle);
    // Although the data lies in an archive, the handle belongs to FileIO, so Close must take the
    // loose-file path.
    m_from_archive = false;
    return true;
}

int FileObject::Read(void* buffer, uint32_t count)
{
    if (!m_opened || (m_mode != FOM_READ && m_mode != FOM_READ_WRITE)) return 0;
    if (m_from_archive) {
        uint32_t read = file_library.FileRead(uint32_t(m_handle), buffer, count);
        if (read == kObjectFailed) return -1;
        m_position += read;
        return int(read);
    }
    // Cuts the request to what is left: at position 90 of 100, asking for 32 bytes reads 10.
    // Testing the position first keeps the unsigned subtraction from wrapping when it lies past
    // the end.
    uint32_t wanted = m_position < m_size ? std::min(count, m_size - m_position) : 0;
    if (wanted == 0) return 0;
    uint32_t delivered = 0;
    FileIO::ReadFile(GetFileHandle(), buffer, wanted, &delivered);
    m_position += delivered;
    return int(delivered);
}

int FileObject::Write(const void* data, uint32_t count)
{
    if (!m_opened || m_from_archive || (m_mode != FOM_WRITE && m_mode != FOM_READ_WRITE)) return 0;
    uint32_t written = 0;
    FileIO::WriteFile(GetFileHandle(), data, count, &written);
    m_position += written;
    // Overwriting inside the file leaves the size alone; only writing past the old end raises it.
    if (m_position > m_size) m_size = m_position;
    return int(written);
}

void FileObject::PrintFmt(const char* format, ...)
{
    if (!format) return;
    char text[kPrintBuffer];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length <= 0) return;
    // vsnprintf returns the untruncated length, so a 5,000-character text must be limited to the
    // 4,095 characters the buffer really holds.
    Write(text, uint32_t(std::min<size_t>(size_t(length), sizeof text - 1)));
}

bool FileObject::WriteEndOfFile()
{
    if (!m_opened || m_from_archive || (m_mode != FOM_WRITE && m_mode != FOM_READ_WRITE)) return false;
    if (!FileIO::WriteEndOfFile(GetFileHandle())) return false;
    // The tracked size has to follow, or Read and seeks from the end would still use the old one.
    m_size = m_position;
    return true;
}

uint32_t FileObject::Seek(int32_t offset, FOPositionMethod origin)
{
    if (!m_opened) return 0;
    if (origin > FOPM_END) {
        m_position = kObjectFailed;
        return kObjectFailed;
    }
    if (m_from_archive) {
        m_position = file_library.FileSeek(uint32_t(m_handle), offset, int32_t(origin));
        return m_position;
    }
    uint32_t base = origin == FOPM_BEGIN ? 0 : origin == FOPM_CURRENT ? m_position : m_size;
    // Unsigned addition handles negative offsets: -10 from the end of a 100-byte file gives 90. A
    // move before the start wraps to a huge position, where Read returns 0.
    m_position = base + uint32_t(offset);
    // The handle follows to the same absolute place, so that reads and writes stay in step with
    // the position even after a move before the start.
    if (m_position <= uint32_t(INT32_MAX)) FileIO::FileSeek(GetFileHandle(), int32_t(m_position), FOPM_BEGIN);
    return m_position;
}

uint32_t FileObject::GetFileSize() const
{
    if (!m_opened) return 0;
    if (m_from_archive) return file_library.FileSize(uint32_t(m_handle));
    if (m_mode == FOM_READ_UNIQUE) return m_unique_size;
    return m_size;
}

// Replaces the whole buffer, so it may be called only when everything in it has been consumed. A
// failed read counts as the end of the file. Read moves m_position by the full chunk, so during
// line reading the position is that of the buffered data, not of the line.
bool FileObject::FillLineBuffer()
{
    m_line_cursor = 0;
    int read = Read(m_line_buffer.get(), kLineBufferSize);
    m_line_fill = read > 0 ? read : 0;
    return m_line_fill > 0;
}

// Takes characters one by one from the line buffer, refilling it as needed, so a line may span two
// chunks. A line cut short by capacity or max continues in the next call. An empty line returns 0
// when trimmed, so only -1 means the end.
int FileObject::ReadLine(char* buffer, int capacity, RLTruncateFlags flags, int max)
{
    if (!buffer || capacity <= 0) return -1;
    buffer[0] = 0;
    if (!m_line_buffer) m_line_buffer = std::make_unique<char[]>(kLineBufferSize);
    if (m_line_cursor >= m_line_fill && !FillLineBuffer()) return -1;
    if (flags == RL_TRIM_BOTH) {
        // Blanks may run on past the end of a chunk, so skipping resumes after each refill until
        // another character or the end of the file is found.
        for (;;) {
            while (m_line_cursor < m_line_fill && IsWhitechar(m_line_buffer[m_line_cursor])) ++m_line_cursor;
            if (m_line_cursor < m_line_fill || !FillLineBuffer()) break;
        }
    }
    int stored = 0;
    int counted = 0;
    while (stored < capacity - 1) {
        if (m_line_cursor >= m_line_fill && !FillLineBuffer()) break;
        char c = m_line_buffer[m_line_cursor++];
        buffer[stored++] = c;
        if (c == '\n') break;
        // The line feed has already left the loop above, so it does not count towards max.
        if (max > 0 && ++counted >= max) break;
    }
    buffer[stored] = 0;
    // Trimming also removes the line feed and a carriage return before it: "abc \r\n" becomes
    // "abc" and returns 3.
    if (flags != RL_KEEP) {
        while (stored > 0 && (IsWhitechar(buffer[stored - 1]) || IsEndOfLineChar(buffer[stored - 1])))
            buffer[--stored] = 0;
    }
    return stored;
}

int FileObject::AddFileLibrary(const char* name, uint32_t flags)
{
    return file_library.AddFileLibrary(name, flags);
}

bool FileObject::FileLibraryOpened(const char* name)
{
    return file_library.FileLibraryOpened(name);
}

void FileObject::ResetFileLibrary()
{
    file_library.InitFileLibraries();
}

namespace {

// The resource stream an existence test targets: a named stream other than "MapStream" that
// exists, or the active stream (id -1) when it is not "MapStream"; null otherwise.
const Stream* TargetedStream(uint32_t streamId)
{
    const StreamManager* manager = StreamManager::getInstancePtr();
    if (!manager) return nullptr;
    const Stream* stream = manager->get(streamId);
    if (!stream) return nullptr;
    // An id that names a particular stream is accepted as it is. The active id can stand for any
    // stream, so the id of the stream found is checked as well.
    bool named = streamId != StreamManager::MAP_STREAM_ID && streamId != StreamManager::ACTIVE_STREAM_ID;
    return (named || stream->getStreamId() != StreamManager::MAP_STREAM_ID) ? stream : nullptr;
}

}  // namespace

// Asks one source after another: a targeted stream first, then the loose-file table if in use,
// then disk and archives. Unlike opening, the order of plain and platform name does not matter
// here, since either one is enough.
bool FileObject::FileExists(const char* name, uint32_t streamId, uint32_t packageId)
{
    if (!name || !FitsPathBuffer(name)) return false;
    char alt[kPathBuffer];
    bool haveAlt = MakeAltFileName(name, alt, sizeof alt);

    if (const Stream* stream = TargetedStream(streamId)) {
        DataStreamer* streamer = FileIO::GetDataStreamer();
        if (streamer && streamer->StreamActive() && streamer->IsCapturing()) {
            // While a capture records, the probe itself must not become part of the capture.
            bool recording = g_stream_recording.exchange(false);
            bool found = OpensAsLooseFile(name) || (haveAlt && OpensAsLooseFile(alt));
            if (recording) g_stream_recording = true;
            return found;
        }
        // A valid stream gives the final answer, even a negative one; an invalid stream falls
        // through to the ordinary lookup.
        if (stream->isValid())
            return packageId == kObjectFailed ? stream->isResource(name) : stream->isResource(name, packageId);
    }

    // A filled table replaces both the disk probes and the archive lookup. An empty one is
    // ignored, so turning the switch on before loading the list does not make every file vanish.
    if (s_use_files_table && !s_files_table.IsEmpty()) return FilesTableHolds(name) || (haveAlt && FilesTableHolds(alt));
    if (OpensAsLooseFile(name) || (haveAlt && OpensAsLooseFile(alt))) return true;
    return file_library.FileExists(name, nullptr) || (haveAlt && file_library.FileExists(alt, nullptr));
}

// Compares checksums only; the name stored in the table is not looked at.
bool FileObject::FilesTableHolds(const char* name)
{
    return !s_files_table.Find(CalcStringCRC32(name)).IsEnd();
}

void FileObject::loadDiskFileList()
{
    // The list is opened like any other file, so the game-mode gate applies and it may come from
    // an archive. If it cannot be opened, the table stays as it was.
    FileObject list("disk.lst", FOM_READ);
    if (!list.IsValid()) return;
    // Lines are taken whole: one whose name (blanks around it aside) does not fit a name buffer is
    // ignored, never cut into two entries. A line longer than the read buffer comes in pieces,
    // which are skipped up to its end.
    char line[kDiskListLine];
    bool rest_of_long_line = false;
    for (int length; (length = list.ReadLine(line, sizeof line, RL_KEEP, -1)) >= 0;) {
        const bool ended = length > 0 && line[length - 1] == '\n';
        const bool skip = rest_of_long_line;
        // A piece that fills the buffer without a line feed, 1,023 characters, has more to come.
        // The flag carries over to the next round, so the closing piece is skipped too.
        rest_of_long_line = !ended && length == int(sizeof line) - 1;
        if (skip || rest_of_long_line) continue;
        int start = 0;
        while (start < length && IsWhitechar(line[start])) ++start;
        int end = length;
        while (end > start && (IsWhitechar(line[end - 1]) || IsEndOfLineChar(line[end - 1]))) --end;
        if (end == start || size_t(end - start) >= kPathBuffer) continue;
        line[end] = 0;
        // The same checksum function is used in FilesTableHolds; the two must stay the same for
        // lookups to succeed. Loading adds to the table without clearing it.
        s_files_table.Set(CalcStringCRC32(line + start), baseString(line + start));
    }
}

bool FileObject::FileSoundExists(char* name)
{
    if (!name) return false;
    if (FileExists(name, kObjectFailed, kObjectFailed)) return true;
    size_t length = std::strlen(name);
    if (length < 4) return false;
    char* extension = name + length - 4;
    // ".wav" in any case turns into ".mp3", and any other last four characters turn into ".wav".
    // The copy leaves the terminator alone, and the caller's buffer keeps the new extension, so on
    // success it names the file that was found.
    std::memcpy(extension, strncasecmp(extension, ".wav", 4) == 0 ? ".mp3" : ".wav", 4);
    return FileExists(name, kObjectFailed, kObjectFailed);
}

bool FileObject::SetLogForbiddenOpen(bool on)
{
    // Returns the previous setting in one atomic step, so a caller can put it back later.
    return s_log_forbidden_open.exchange(on);
}

void FileObject::EnableDamagedDiscHandling(bool, bool)
{
    s_damaged_disc_handling = false;
}

void FileObject::Lock(bool lock)
{
    if (lock)
        LoadingLock().Wait();
    else
        LoadingLock().Signal();
}

// Polls instead of waiting. After true, the caller owes a Lock(false) just as after Lock(true).
bool FileObject::TryLock() { return LoadingLock().Poll() == SemaState::Done; }

void FileObject::CreatePathRecursive(const char* path, bool stripFileName)
{
    if (!path || std::strlen(path) < 2) return;
    std::string folders(path);
    if (stripFileName) {
        size_t last = folders.find_last_of("\\/");
        // Without a separator the whole path is a file name, so everything is erased and no folder
        // is created.
        folders.erase(last == std::string::npos ? 0 : last);
    }
    if (!folders.empty()) FileIO::CreateDirectories(folders.c_str());
}

void FileObject::ResetStatics()
{
    // Unmounts the archives, so FileObjects reading members should be closed before this call.
    file_library.InitFileLibraries();
    s_files_table.Clear();
    s_game_mode = false;
    s_allowed_thread_id = 0;
    s_log_forbidden_open = true;
    s_use_files_table = false;
    s_damaged_disc_handling = false;
    s_damaged_disc_handling_immediate = true;
}
