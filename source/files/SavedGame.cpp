/*
 * Builds, stores and parses a file of named chunks through one in-memory image, `m_rwf`. Writing
 * appends data behind provisional headers; closing a chunk records its size in `m_chunks`, from
 * which Finalize fills in the headers before it signs the image. A SaveGameTask then stores the
 * image on the writer thread, and until it ends the owner may neither change nor free the image.
 * Reading checks the signature, loads the chunk table and then keeps reads inside the open chunk.
 * `m_mode` and `m_chunk_open` decide which calls are accepted.
 */
#include "files/SavedGame.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "files/ReadWriteFile.h"
#include "files/SaveGameWriter.h"
#include "files/pc/ReadWriteFilePC.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/CRC32.h"

namespace {

constexpr uint8_t kPackedEscape = 255;
constexpr uint32_t kPackedMax = 0xFFFF;
constexpr uint32_t kStringLengthSize = 4;

// The PC platform's file image.
std::unique_ptr<ReadWriteFile> CreateImage(const std::string& name, uint32_t mode)
{
    return std::make_unique<ReadWriteFilePC>(name.c_str(), mode);
}

void StoreHeader(uint8_t* out, const SavedGame::ChunkHeader& h)
{
    tvk::StoreLE32(out, h.marker);
    tvk::StoreLE32(out + 4, h.name_crc);
    tvk::StoreLE32(out + 8, h.size);
    tvk::StoreLE32(out + 12, h.reserved);
}

}  // namespace

// Defined here because the header only forward-declares ReadWriteFile, and the unique_ptr member
// needs the complete type to delete it.
SavedGame::SavedGame() = default;

SavedGame::~SavedGame()
{
    // The task stores the image: it goes first.
    m_save_task.reset();
}

// The writer holds a bare pointer to the task, so the memory must stay until it has raised the
// stored flag.
SaveGameTask::~SaveGameTask() { WaitForStore(); }

bool SaveGameTask::Run(int32_t stack_size, const char*)
{
    // A task is handed over at most once. The writer's thread is shared and has a fixed stack, so
    // a larger request can only be refused.
    if (m_handed || stack_size > SavedGame::SAVE_TASK_STACK) return false;
    // The body may already be running when this is assigned; the writer's side never reads
    // `m_handed`.
    m_handed = tvk::SaveGameWriter::Hand(this);
    return m_handed;
}

void SaveGameTask::WaitForStore()
{
    // The flag is raised only for queued tasks, so waiting for one that was never handed over
    // would not end.
    if (m_handed) tvk::SaveGameWriter::Wait(this);
}

uint32_t SaveGameTask::TaskBody()
{
    ReadWriteFile* image = m_game ? m_game->GetRWF() : nullptr;
    // A missing image and any nonzero result of WriteBuffer both become -1.
    m_result = image && image->WriteBuffer() == 0 ? 0 : -1;
    LOG("saved game: \"%s\" stored on the writer task (%d)", m_game ? m_game->GetFileName() : "", int(m_result));
    return uint32_t(m_result);
}

void SavedGame::SetError(int error)
{
    // Later errors do not replace the first, and nothing in this class sets it back to 0, not even
    // starting a new image.
    if (m_error == 0) m_error = error;
}

void SavedGame::FinishStoring()
{
    if (!m_save_task) return;
    m_save_task->WaitForStore();
    // The result is copied out before the task is deleted, so that SaveCompleted can still report
    // it once.
    m_stored_result = m_save_task->GetResult();
    m_stored_pending = true;
    m_save_task.reset();
}

void SavedGame::DropImage()
{
    // The task reads the image until it ends.
    FinishStoring();
    m_rwf.reset();
    m_mode = MODE_NONE;
    m_chunk_open = false;
    m_current_index = -1;
    m_chunk_count = 0;
    m_chunks.clear();
    m_chunk_offsets.clear();
}

uint32_t SavedGame::ClosedChunksEnd() const
{
    // A chunk still being written is not in `m_chunks` and does not count. Closed chunks of 10 and
    // 20 bytes give 8 + 26 + 36 = 70.
    uint32_t end = FILE_HEADER_SIZE;
    for (const ChunkHeader& h : m_chunks) end += CHUNK_HEADER_SIZE + h.size;
    return end;
}

// ---------------------------------------------------------------------------------------------
// Writing

int SavedGame::InitializeForWriting()
{
    DropImage();
    m_version = FORMAT_VERSION;
    m_rwf = CreateImage(m_file_name, ReadWriteFile::MODE_WRITE);
    if (!m_rwf->AllocateBuffer(WRITE_BUFFER_REQUEST)) {
        // DropImage has already set MODE_NONE, so after this failure the writing calls are
        // refused.
        m_rwf.reset();
        return RESULT_FAILED;
    }
    uint8_t header[FILE_HEADER_SIZE] = {};
    m_rwf->WriteData(header, FILE_HEADER_SIZE);
    tvk::StoreLE32(header, uint32_t(m_version));
    // The count is still 0 here; Finalize writes the final one over it.
    tvk::StoreLE32(header + 4, m_chunk_count);
    m_rwf->WriteNonSeqData(header, FILE_HEADER_SIZE, 0);
    m_mode = MODE_WRITING;
    return RESULT_OK;
}

bool SavedGame::CreateChunk(const char* name)
{
    if (!m_rwf || m_mode != MODE_WRITING || m_chunk_open || !name || Storing()) return false;
    ChunkHeader header;
    header.name_crc = CalcStringCRC32(name);
    // The place comes from the closed chunks, not from the image's position, so a retry after a
    // failed header write starts at the same offset.
    uint32_t header_at = ClosedChunksEnd();
    uint8_t bytes[CHUNK_HEADER_SIZE];
    // This header still says size 0; the data size is known only once the chunk is closed, and
    // Finalize rewrites it.
    StoreHeader(bytes, header);
    if (!m_rwf->Seek(header_at) || m_rwf->WriteData(bytes, CHUNK_HEADER_SIZE) != CHUNK_HEADER_SIZE) return false;
    m_current = header;
    m_current_index = int32_t(m_chunks.size());
    m_chunk_open = true;
    return true;
}

int SavedGame::WriteArray(const void* data, int size)
{
    if (!Writing() || size < 0 || (size > 0 && !data)) return -1;
    uint32_t written = m_rwf->WriteData(data, uint32_t(size));
    // Counts what was really written, which may be less than `size`, so that the header matches
    // the data in the image.
    m_current.size += written;
    return int(written);
}

bool SavedGame::CheckStringAccess(int mode)
{
    // The mode is tested first, so a call in the wrong mode records that error even when no chunk
    // is open either.
    if (!m_rwf || m_mode != mode) {
        SetError(ERROR_WRONG_MODE);
        return false;
    }
    if (!m_chunk_open) {
        SetError(ERROR_NO_CHUNK);
        return false;
    }
    return true;
}

bool SavedGame::WriteString(const char* text)
{
    if (!CheckStringAccess(MODE_WRITING)) return false;
    if (!text) text = "";
    size_t length = std::strlen(text);
    // Refused before the prefix is written. A later failure, when the image is full, can leave
    // part of the string in the chunk.
    if (length >= ReadWriteFile::GLOBAL_BUFFER_SIZE) return false;
    uint8_t prefix[kStringLengthSize];
    tvk::StoreLE32(prefix, uint32_t(length));
    if (WriteArray(prefix, kStringLengthSize) != int(kStringLengthSize)) return false;
    // The terminator is stored but not counted in the prefix: "abc" has length 3 and takes 4 + 4
    // bytes.
    return WriteArray(text, int(length + 1)) == int(length + 1);
}

bool SavedGame::WritePackedWord(uint16_t value)
{
    uint8_t bytes[3] = {uint8_t(value), 0, 0};
    int size = 1;
    // 255 itself needs the long form, since as a single byte it would be read as the escape. 254
    // is stored as FE, 255 as FF FF 00 and 300 as FF 2C 01.
    if (value >= kPackedEscape) {
        bytes[0] = kPackedEscape;
        tvk::StoreLE16(bytes + 1, value);
        size = 3;
    }
    return WriteArray(bytes, size) == size;
}

// The range is tested before narrowing; 65536 would otherwise be stored as 0.
bool SavedGame::WritePackedWord(uint32_t value) { return value <= kPackedMax && WritePackedWord(uint16_t(value)); }

bool SavedGame::WritePackedWord(int32_t value)
{
    return value >= 0 && uint32_t(value) <= kPackedMax && WritePackedWord(uint16_t(value));
}

bool SavedGame::CloseChunk()
{
    if (!m_rwf || !m_chunk_open) return false;
    if (m_mode == MODE_WRITING) {
        // Only now does the chunk enter the table that Finalize and ClosedChunksEnd walk; closing
        // after reading leaves the table alone.
        m_chunks.push_back(m_current);
        ++m_chunk_count;
    }
    m_chunk_open = false;
    m_current_index = -1;
    return true;
}

bool SavedGame::SaveChunk(const char* name, const void* data, int size)
{
    if (!CreateChunk(name)) return false;
    if (WriteArray(data, size) != size) return false;
    return CloseChunk();
}

int SavedGame::Finalize()
{
    if (!m_rwf || m_mode != MODE_WRITING || m_chunk_open || Storing()) return RESULT_FAILED;
    uint8_t header[FILE_HEADER_SIZE];
    tvk::StoreLE32(header, uint32_t(m_version));
    tvk::StoreLE32(header + 4, m_chunk_count);
    if (m_rwf->WriteNonSeqData(header, FILE_HEADER_SIZE, 0) < 0) return RESULT_FAILED;
    // Retraces the offsets CreateChunk used: each header sits directly after the data of the chunk
    // before it.
    uint32_t at = FILE_HEADER_SIZE;
    for (const ChunkHeader& h : m_chunks) {
        uint8_t bytes[CHUNK_HEADER_SIZE];
        StoreHeader(bytes, h);
        if (m_rwf->WriteNonSeqData(bytes, CHUNK_HEADER_SIZE, at) < 0) return RESULT_FAILED;
        at += CHUNK_HEADER_SIZE + h.size;
    }
    m_rwf->StorePlatformSpecificData();
    // The signature must come last: it covers every byte before it, so a header changed afterwards
    // would make CheckSignature fail on loading.
    return m_rwf->AppendSignature() ? RESULT_OK : RESULT_FAILED;
}

bool SavedGame::WriteMetadata(const char* title, const char* text, uint8_t flags, uint32_t type,
                              const GameSessionID& session, int32_t save_id)
{
    if (!Writing()) return false;
    if (!title) title = "";
    if (!text) text = "";
    size_t title_length = std::strlen(title);
    size_t text_length = std::strlen(text);
    if (title_length + text_length > ReadWriteFile::GLOBAL_BUFFER_SIZE) return false;
    // The marker-to-marker block exactly as it is stored, then its size and CRC in front of it.
    tvk::ByteWriter block;
    // ReadMetadata relies on these offsets, so a change of order or width must be made in both. A
    // title of 4 and a text of 5 characters give a block of 31 + 4 + 5 = 40 bytes.
    block.u32(METADATA_START_MARKER);
    block.i32(save_id);
    block.u32(type);
    block.bytes(session.bytes, 4);
    block.u8(flags);
    block.u32(uint32_t(title_length));
    block.bytes(title, title_length + 1);
    block.u32(uint32_t(text_length));
    block.bytes(text, text_length + 1);
    block.u32(METADATA_END_MARKER);
    uint8_t head[8];
    tvk::StoreLE32(head, uint32_t(block.size()));
    // The CRC starts from all ones and is inverted at the end, as usual for CRC-32. It covers the
    // block, not the size word before it.
    tvk::StoreLE32(head + 4, ~CRC32Update(0xFFFFFFFFu, block.buffer().data(), int32_t(block.size())));
    return WriteArray(head, 8) == 8 && WriteArray(block.buffer().data(), int(block.size())) == int(block.size());
}

int SavedGame::Write()
{
    // Deleting an earlier task waits for its body. Its result is dropped, as is one kept by
    // FinishStoring, so SaveCompleted speaks only of the new store.
    m_save_task.reset();
    m_stored_pending = false;
    // Finalize must have succeeded before this call: the image is stored as it stands.
    if (!m_rwf || m_mode != MODE_WRITING) return RESULT_FAILED;
    auto task = std::make_unique<SaveGameTask>(this);
    if (!task->Run(SAVE_TASK_STACK, nullptr)) return RESULT_FAILED;
    m_save_task = std::move(task);
    return RESULT_OK;
}

bool SavedGame::SaveCompleted(int* result)
{
    if (!m_save_task) {
        if (result) *result = m_stored_pending ? m_stored_result : RESULT_FAILED;
        // A kept result is given out once, and is used up even when `result` is null; the next
        // call without a task reports -1.
        m_stored_pending = false;
        return true;
    }
    if (!m_save_task->IsFinished()) return false;
    if (result) *result = m_save_task->GetResult();
    m_save_task.reset();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

int SavedGame::InitializeForReading(const void* bytes, uint32_t size)
{
    DropImage();
    m_rwf = CreateImage(m_file_name, ReadWriteFile::MODE_READ);
    bool loaded = bytes ? m_rwf->setBuffer(bytes, size) : m_rwf->ReadBuffer() == 0;
    if (!loaded) {
        m_rwf.reset();
        return RESULT_FAILED;
    }
    if (!m_rwf->CheckSignature()) {
        m_rwf.reset();
        return ERROR_BAD_FILE;
    }
    int result = LoadChunkTable();
    if (result != RESULT_OK) {
        // The table may have been filled in part before the bad entry, so the whole state is
        // cleared, not just the image.
        DropImage();
        return result;
    }
    m_mode = MODE_READING;
    return RESULT_OK;
}

// Reads the file header and every chunk header, checking that each chunk lies inside the image
// before the signature.
int SavedGame::LoadChunkTable()
{
    uint32_t length = 0;
    const uint8_t* image = m_rwf->getBuffer(length);
    // Also keeps the subtraction below from wrapping.
    if (length < FILE_HEADER_SIZE + ReadWriteFile::SIGNATURE_SIZE) return ERROR_BAD_FILE;
    const uint32_t body_end = length - ReadWriteFile::SIGNATURE_SIZE;
    tvk::ByteReader reader(image, body_end);
    uint32_t version = 0, count = 0;
    reader.u32(version);
    reader.u32(count);
    // Every chunk takes at least its 16-byte header, so a body of 108 bytes can hold at most (108
    // - 8) / 16 = 6. This bounds the reservations below before the count is used.
    if (count > (body_end - FILE_HEADER_SIZE) / CHUNK_HEADER_SIZE) return ERROR_BAD_FILE;
    m_chunks.reserve(count);
    m_chunk_offsets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ChunkHeader h;
        if (!reader.u32(h.marker) || !reader.u32(h.name_crc) || !reader.u32(h.size) || !reader.u32(h.reserved))
            return ERROR_BAD_FILE;
        uint32_t data_at = uint32_t(reader.position());
        // The reader ends at the signature, so a size that runs past the body fails here.
        if (!reader.skip(h.size)) return ERROR_BAD_FILE;
        m_chunks.push_back(h);
        m_chunk_offsets.push_back(data_at);
    }
    m_version = int(version);
    m_chunk_count = count;
    return RESULT_OK;
}

bool SavedGame::OpenChunk(const char* name)
{
    // Whatever chunk was open is closed first, even when the new name is then not found.
    m_chunk_open = false;
    m_current_index = -1;
    if (!m_rwf || m_mode != MODE_READING || !name) return false;
    uint32_t crc = CalcStringCRC32(name);
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks[i].name_crc != crc) continue;
        if (!m_rwf->Seek(m_chunk_offsets[i])) return false;
        m_current = m_chunks[i];
        m_current_index = int32_t(i);
        m_chunk_end = m_chunk_offsets[i] + m_chunks[i].size;
        m_chunk_open = true;
        return true;
    }
    return false;
}

uint32_t SavedGame::ChunkRemaining() const
{
    uint32_t pos = m_rwf->GetPosition();
    // A position at or past the end gives 0 instead of a wrapped difference. Callers must have
    // checked that there is an image.
    return pos < m_chunk_end ? m_chunk_end - pos : 0;
}

int SavedGame::ReadArray(void* out, int size)
{
    if (!Reading() || size < 0 || (size > 0 && !out)) return -1;
    // With 10 bytes left, a request for 16 reads 10, so callers compare the result with what they
    // asked for.
    uint32_t count = std::min(uint32_t(size), ChunkRemaining());
    return int(m_rwf->ReadData(out, count));
}

int SavedGame::SkipArray(int size)
{
    if (!Reading() || size < 0) return -1;
    uint32_t count = std::min(uint32_t(size), ChunkRemaining());
    return m_rwf->Skip(count) ? int(count) : -1;
}

int SavedGame::ReadPackedWord(uint16_t& value)
{
    if (!Reading()) return 0;
    uint32_t start = m_rwf->GetPosition();
    uint8_t bytes[3];
    if (ReadArray(bytes, 1) != 1) return 0;
    if (bytes[0] != kPackedEscape) {
        value = bytes[0];
        return 1;
    }
    if (ReadArray(bytes + 1, 2) != 2) {
        // Goes back over the escape byte, so that a word cut off by the chunk's end consumes
        // nothing.
        m_rwf->Seek(start);
        return 0;
    }
    value = tvk::LoadLE16(bytes + 1);
    return 3;
}

int SavedGame::ReadString(char* buffer, int capacity)
{
    if (!CheckStringAccess(MODE_READING)) return -1;
    uint32_t start = m_rwf->GetPosition();
    uint8_t prefix[kStringLengthSize];
    if (ReadArray(prefix, kStringLengthSize) != int(kStringLengthSize)) {
        m_rwf->Seek(start);
        return -1;
    }
    uint32_t length = tvk::LoadLE32(prefix);
    if (length >= ChunkRemaining()) {  // the text and its terminator must lie inside the chunk
        m_rwf->Seek(start);
        return -1;
    }
    int needed = int(length + 1);
    // The prefix stays consumed in this case: the position is at the text, and SkipArray with the
    // returned size passes over it.
    if (!buffer || capacity < needed) return needed;
    ReadArray(buffer, needed);
    // The stored last byte need not be zero, so the terminator is set here.
    buffer[length] = '\0';
    return needed;
}

std::unique_ptr<char[]> SavedGame::GetNextString()
{
    if (!CheckStringAccess(MODE_READING)) return nullptr;
    uint32_t start = m_rwf->GetPosition();
    uint8_t prefix[kStringLengthSize];
    if (ReadArray(prefix, kStringLengthSize) != int(kStringLengthSize) ||
        tvk::LoadLE32(prefix) >= ChunkRemaining()) {
        m_rwf->Seek(start);
        return nullptr;
    }
    uint32_t length = tvk::LoadLE32(prefix);
    // `length` is below the bytes left in the chunk, so adding 1 cannot wrap and the allocation is
    // no larger than the chunk.
    auto text = std::make_unique<char[]>(length + 1);
    ReadArray(text.get(), int(length + 1));
    text[length] = '\0';
    return text;
}

bool SavedGame::GetString(const char*& text, uint32_t& length)
{
    if (!Reading()) return false;
    uint32_t image_length = 0;
    const uint8_t* image = m_rwf->getBuffer(image_length);
    const uint8_t* start = image + m_rwf->GetPosition();
    // For text stored without a length prefix. The search stops at the chunk's end, and the
    // pointer returned is valid only while this image exists.
    const void* nul = std::memchr(start, 0, ChunkRemaining());
    if (!nul) return false;
    length = uint32_t(static_cast<const uint8_t*>(nul) - start);
    text = reinterpret_cast<const char*>(start);
    m_rwf->Skip(length + 1);
    return true;
}

int SavedGame::LoadChunk(const char* name, void* out, int capacity)
{
    if (!OpenChunk(name)) return 0;
    uint32_t size = m_current.size;
    // Leaves the chunk open, so GetChunkSize can tell the caller how much room is needed.
    if (capacity < 0 || size > uint32_t(capacity)) return -1;
    bool whole = ReadArray(out, int(size)) == int(size);
    bool closed = CloseChunk();
    // An empty chunk also returns 0, the same as an absent one.
    return whole && closed ? int(size) : 0;
}

bool SavedGame::ReadMetadata(char* text, int capacity, uint8_t* flags, uint32_t* type, GameSessionID* session,
                             int32_t* save_id)
{
    if (!Reading()) return false;
    if (text && capacity > 0) text[0] = '\0';
    // Size, CRC and start marker are skipped; then the fixed fields.
    uint8_t fixed[12 + 13];
    // A block shorter than these 25 bytes leaves the caller's other outputs as they were.
    if (ReadArray(fixed, int(sizeof fixed)) != int(sizeof fixed)) return true;
    // Bytes 0 to 11 are the size, CRC and start marker; the identifier follows at 12, the type at
    // 16, the session at 20 and the flag byte at 24.
    if (save_id) *save_id = int32_t(tvk::LoadLE32(fixed + 12));
    if (type) *type = tvk::LoadLE32(fixed + 16);
    if (session) {
        *session = GameSessionID{};
        std::memcpy(session->bytes, fixed + 20, 4);
    }
    if (flags) *flags = fixed[24];
    // The title is skipped whatever its length, so that the text is always read from its place.
    uint8_t prefix[kStringLengthSize];
    if (ReadArray(prefix, kStringLengthSize) != int(kStringLengthSize)) return true;
    uint32_t title_length = tvk::LoadLE32(prefix);
    if (title_length >= ChunkRemaining()) return true;
    SkipArray(int(title_length + 1));
    // When the text is too long for `capacity`, ReadString returns the size needed without
    // touching `text`, which stays empty from the start of this method.
    if (ReadString(text, capacity) < 0 && text && capacity > 0) text[0] = '\0';
    return true;
}

int SavedGame::Close()
{
    if (!m_rwf) return RESULT_OK;
    // An image being written is not dropped here; starting another image or destroying the object
    // does that.
    if (m_mode != MODE_READING || m_chunk_open) return RESULT_FAILED;
    DropImage();
    return RESULT_OK;
}

namespace tvk {

std::string CheckpointFileName(const char* directory, const char* suffix)
{
    // The separator is added below, so `directory` should not end in one: "saves" and "01" give
    // saves\checkpoint01.qes.
    std::string name = directory ? directory : "";
    name += "\\checkpoint";
    name += suffix ? suffix : "";
    name += ".qes";
    return name;
}

}  // namespace tvk
