// SavedGame.h: the chunked container of saved games and checkpoints.
//
// A file is a header {format version 1, chunk count}, the chunks one after another, each a
// 16-byte header {marker 0xA0A0A0A0, CRC-32 of the chunk name, data size, reserved 0xFFFFFFFF}
// followed by its data, and a 4-byte signature: the CRC-32 of every byte before it. All integers
// are 32-bit little-endian. Chunks are found by the CRC of their name; the first match wins.
//
// Writing: SetFileName, InitializeForWriting, then per chunk CreateChunk / WriteArray /
// WriteString / WritePackedWord / CloseChunk (or SaveChunk in one call), then Finalize; the image
// (GetRWF) then holds the complete file and its WriteBuffer stores it.
// Reading: SetFileName, InitializeForReading (from the file, or from given bytes), then per chunk
// OpenChunk / ReadArray / ReadString / ReadPackedWord / CloseChunk (or LoadChunk), then Close.
//
// The file is outside input. InitializeForReading refuses a file whose signature does not match
// (-256) and also one whose chunk table does not fit the file (bad counts, sizes past the end:
// -256 too), and every read stays inside the open chunk: a read that would pass the chunk's end
// fails (or, for ReadArray / SkipArray, stops at the end) and never touches the next chunk or
// memory beyond the image.
//
// Every file the game writes starts with a "MetaData" chunk (WriteMetadata / ReadMetadata): a size
// word M, the CRC-32 of the M bytes that follow it, then from start marker 0x79ABCDE0 to end marker
// 0x89ABCDE0: save identifier, save type (0 automatic, 1 quick, 2 ordinary), 4 session bytes, a
// flag byte, the title and the text (each a length word and the text with its NUL). A saved-game
// list reads only the first kilobyte of each file to build itself from it (SavedGameFS).
//
// Write hands the finished image to a SaveGameTask that stores it on the writer thread;
// SaveCompleted tells when it has finished and with what result. While it runs the image is not
// changed: the writing operations fail, and starting another image or closing waits for it (its
// result is still given by SaveCompleted).
//
// Results follow the engine's conventions: the whole-file operations return 0 or a negative code,
// the chunk operations true/false, and the array operations a byte count or -1. The string
// operations also record the first error met (GetCurrentError): -5 wrong mode, -7 no chunk open.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Task.h"
#include "base/Types.h"
#include "foundation/GameSessionID.h"

class ReadWriteFile;
class SavedGame;

// Stores a finished image (ReadWriteFile::WriteBuffer) off the main thread: its body runs on the
// saved games' writer thread (files/SaveGameWriter.h), not on a thread started for it.
class SaveGameTask : public Task {
public:
    explicit SaveGameTask(SavedGame* game) : m_game(game) {}
    // Waits for the body when it was handed over.
    ~SaveGameTask() override;
    // Hands the body to the writer thread, which has at least `stack_size` bytes of stack; false
    // when that thread could not start.
    bool Run(int32_t stack_size, const char* name) override;
    uint32_t TaskBody() override;
    // True once the body, handed over by Run, has run.
    bool IsFinished() override { return StoredByWriter(); }
    // Waits until the body has run; at once when Run did not hand it over.
    void WaitForStore();
    // 0 once the image was stored, -1 when it was not (or before the body ran). Read once
    // IsFinished or WaitForStore has seen the body end, which orders the body's write before the
    // read.
    int GetResult() const { return m_result; }

    // The writer's side: raised, after the body, as the writer's last touch of the task.
    bool StoredByWriter() const { return m_stored.load(std::memory_order_acquire); }
    void MarkStoredByWriter() { m_stored.store(true, std::memory_order_release); }

private:
    SavedGame* m_game;
    int m_result = -1;
    bool m_handed = false;
    std::atomic<bool> m_stored{false};
};

class SavedGame {
public:
    static constexpr int FORMAT_VERSION = 1;
    static constexpr uint32_t CHUNK_MARKER = 0xA0A0A0A0u;
    static constexpr uint32_t CHUNK_RESERVED = 0xFFFFFFFFu;
    static constexpr uint32_t FILE_HEADER_SIZE = 8;
    static constexpr uint32_t CHUNK_HEADER_SIZE = 16;
    // What InitializeForWriting asks the image for (the image gives at most its global buffer).
    static constexpr uint32_t WRITE_BUFFER_REQUEST = 786432;
    static constexpr int32_t SAVE_TASK_STACK = 32 * 1024;

    // The metadata chunk.
    static constexpr const char* METADATA_CHUNK = "MetaData";
    static constexpr uint32_t METADATA_START_MARKER = 0x79ABCDE0u;
    static constexpr uint32_t METADATA_END_MARKER = 0x89ABCDE0u;
    // Bytes of the marker-to-marker block besides the two texts: M = 31 + title + text lengths.
    static constexpr uint32_t METADATA_FIXED_SIZE = 31;
    // Save types.
    static constexpr uint32_t SAVE_AUTOMATIC = 0;
    static constexpr uint32_t SAVE_QUICK = 1;
    static constexpr uint32_t SAVE_ORDINARY = 2;

    // Results.
    static constexpr int RESULT_OK = 0;
    static constexpr int RESULT_FAILED = -1;
    static constexpr int ERROR_WRONG_MODE = -5;
    static constexpr int ERROR_NO_CHUNK = -7;
    static constexpr int ERROR_BAD_FILE = -256;

    // Modes.
    static constexpr int MODE_NONE = -1;
    static constexpr int MODE_WRITING = 0;
    static constexpr int MODE_READING = 1;

    struct ChunkHeader {
        uint32_t marker = CHUNK_MARKER;
        uint32_t name_crc = 0;
        uint32_t size = 0;
        uint32_t reserved = CHUNK_RESERVED;
    };

    SavedGame();
    virtual ~SavedGame();
    SavedGame(const SavedGame&) = delete;
    SavedGame& operator=(const SavedGame&) = delete;

    ReadWriteFile* GetRWF() const { return m_rwf.get(); }
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    const char* GetTitle() const { return m_title.c_str(); }
    void SetFileName(const char* name) { m_file_name = name ? name : ""; }
    const char* GetFileName() const { return m_file_name.c_str(); }
    // A path kept for the caller (a copy of the text).
    void SetFilePath(const char* path) { m_file_path = path ? path : ""; }
    const char* GetFilePath() const { return m_file_path.c_str(); }
    // Stored for the writer; the container itself does not wait.
    void SetWriteDelay(int delay) { m_write_delay = delay; }
    int GetWriteDelay() const { return m_write_delay; }
    int GetMode() const { return m_mode; }
    int GetCurrentError() const { return m_error; }
    uint32_t GetChunkCount() const { return m_chunk_count; }

    // Writing.
    int InitializeForWriting();
    bool CreateChunk(const char* name);
    // Bytes written (what fits), or -1 when not writing with a chunk open.
    int WriteArray(const void* data, int size);
    bool WriteString(const char* text);
    // Up to 254 as one byte, otherwise 255 and the 16-bit value. The 32-bit overloads refuse
    // values above 65535.
    bool WritePackedWord(uint16_t value);
    bool WritePackedWord(uint32_t value);
    bool WritePackedWord(int32_t value);
    bool CloseChunk();
    // CreateChunk + WriteArray + CloseChunk; when not every byte fits, false with the chunk
    // left open.
    bool SaveChunk(const char* name, const void* data, int size);
    // Rewrites the file and chunk headers in place and appends the signature; -1 while a chunk is
    // open, when not writing, or when the signature does not fit.
    int Finalize();
    // Writes the metadata block into the open chunk (normally the first, "MetaData"); false when
    // not writing with a chunk open or when not all of it fits.
    bool WriteMetadata(const char* title, const char* text, uint8_t flags, uint32_t type,
                       const GameSessionID& session, int32_t save_id);
    // Starts storing the image on a SaveGameTask (an earlier task of this game is deleted first):
    // 0, or -1 when there is no image being written or the task could not start.
    int Write();
    // False while the task runs. Once it has finished: its result (0 stored, -1 not) in `result`,
    // the task deleted, true. Without a task: true with -1 (nothing was stored).
    bool SaveCompleted(int* result);
    // Waits for a running store (nothing without one); its result stays for SaveCompleted.
    void FinishStoring();

    // Reading. With bytes given, the image is a copy of them; otherwise the file is read.
    int InitializeForReading(const void* bytes = nullptr, uint32_t size = 0);
    bool OpenChunk(const char* name);
    // Bytes read (the rest of the chunk at most), or -1 when not reading with a chunk open.
    int ReadArray(void* out, int size);
    int SkipArray(int size);
    // Reads a string written by WriteString: length + 1 when it was read; length + 1 without
    // reading the text when the capacity is smaller; -1 on failure.
    int ReadString(char* buffer, int capacity);
    // A new copy of the next WriteString text; null on failure.
    std::unique_ptr<char[]> GetNextString();
    // The zero-terminated text at the position, inside the image; moves past its terminator.
    bool GetString(const char*& text, uint32_t& length);
    // The number of bytes consumed (1 or 3), 0 on failure (nothing consumed).
    int ReadPackedWord(uint16_t& value);
    // The chunk's size once read whole into `out`; 0 when absent or not read whole; -1 when it
    // is larger than the capacity (the chunk then stays open).
    int LoadChunk(const char* name, void* out, int capacity);
    uint32_t GetChunkSize() const { return m_chunk_open ? m_current.size : 0; }
    // Reads the metadata block of the open chunk: the save identifier, type, session bytes and flag
    // byte, then the text into `text` (the title is skipped). True when a chunk is open; the CRC
    // and markers are not checked here (the saved-game list checks them). `text` is empty when
    // the text does not fit or the block is cut short.
    bool ReadMetadata(char* text, int capacity, uint8_t* flags, uint32_t* type, GameSessionID* session,
                      int32_t* save_id);
    // Deletes the image after reading: 0; -1 while a chunk is open or when not reading.
    int Close();

private:
    bool Writing() { return m_rwf && m_mode == MODE_WRITING && m_chunk_open && !Storing(); }
    // True while a SaveGameTask stores the image.
    bool Storing() { return m_save_task && !m_save_task->IsFinished(); }
    bool Reading() const { return m_rwf && m_mode == MODE_READING && m_chunk_open; }
    bool CheckStringAccess(int mode);
    void SetError(int error);
    uint32_t ChunkRemaining() const;
    uint32_t ClosedChunksEnd() const;
    int LoadChunkTable();
    void DropImage();

    std::unique_ptr<ReadWriteFile> m_rwf;
    std::string m_title;
    int32_t m_current_index = -1;
    ChunkHeader m_current;
    int m_mode = MODE_NONE;
    int m_error = 0;
    std::string m_file_name;
    std::string m_file_path;
    int m_version = FORMAT_VERSION;
    bool m_chunk_open = false;
    uint32_t m_chunk_count = 0;
    std::vector<ChunkHeader> m_chunks;
    std::vector<uint32_t> m_chunk_offsets;  // data offset of each chunk when reading
    uint32_t m_chunk_end = 0;               // end of the open chunk's data when reading
    std::unique_ptr<SaveGameTask> m_save_task;
    int m_stored_result = 0;
    bool m_stored_pending = false;  // a store waited for, not yet reported by SaveCompleted
    int m_write_delay = 0;
};

namespace tvk {

// The file name of a checkpoint in a directory: "<directory>\checkpoint<suffix>.qes".
std::string CheckpointFileName(const char* directory, const char* suffix);

}  // namespace tvk
