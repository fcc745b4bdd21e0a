/*
 * Registers streams under the CRC-32 of their names and passes resource and load-group calls on to
 * the right one. Lookups by id or name go through get, while m_active is a borrowed pointer to a
 * stream the map owns, so code that deletes a stream must clear it too. A load group runs from
 * OpenGroupStream, through PrepareResource for the files it reads, to CloseGroupStream.
 */
#include "files/StreamManager.h"

#include "files/DataStreamer.h"
#include "files/ResourceStream.h"
#include "foundation/CRC32.h"

StreamManager::StreamManager() = default;

StreamManager::~StreamManager() { destroyAll(); }

Stream* StreamManager::createNew(const char* name, const char* indexPath)
{
    // The new stream is built first because its id is read from the object itself. If the namesake
    // destroyed next was active, m_active becomes null and stays so until PrepareStream selects a
    // stream again.
    std::unique_ptr<Stream> stream(new Stream(name, indexPath));
    destroy(stream->getStreamId());
    Stream* created = stream.release();
    m_streams.Insert(created->getStreamId(), created);
    return created;
}

Stream* StreamManager::get(uint32_t id) const
{
    if (id == ACTIVE_STREAM_ID) return m_active;
    auto it = m_streams.Find(id);
    return it.IsEnd() ? nullptr : it.GetValue();
}

Stream* StreamManager::get(const char* name) const { return get(CalcStringCRC32(name)); }

void StreamManager::PrepareStream(uint32_t id)
{
    if (id != ACTIVE_STREAM_ID) m_active = get(id);
}

void StreamManager::PrepareStream(const char* name) { PrepareStream(CalcStringCRC32(name)); }

uint32_t StreamManager::getResourcePos(uint32_t streamId, uint32_t packageId, uint32_t nameCrc) const
{
    const Stream* stream = get(streamId);
    return stream ? stream->getResourcePos(nameCrc, packageId) : kNoPosition;
}

uint32_t StreamManager::getResourcePos(uint32_t streamId, uint32_t packageId, const char* name) const
{
    const Stream* stream = get(streamId);
    return stream ? stream->getResourcePos(name, packageId) : kNoPosition;
}

bool StreamManager::isResource(const char* name) const { return m_active && m_active->isResource(name); }

void StreamManager::PrepareResource(const char* name)
{
    DataStreamer* streamer = DataStreamer::GetDataStreamer();
    if (!streamer || !streamer->StreamActive() || !m_active) return;
    if (!streamer->IsCapturing()) {
        m_active->prepareResource(name);
        return;
    }
    const WRITE_BUFFER* buffer = streamer->GetWriteBuffer();
    // A name the active package already holds is skipped, so the position recorded first stands.
    if (!buffer || m_active->getStreamId() == MAP_STREAM_ID || !g_stream_recording || m_active->isResource(name)) return;
    Stream::ResourceInfo* record = m_active->addResource(name);
    if (!record) return;
    tvk::CapturePosition position = tvk::NextCapturePosition(*buffer, streamer->Compress());
    record->blockStart = position.blockStart;
    record->blockOffset = position.blockOffset;
}

void StreamManager::OpenGroupStream(uint32_t streamId, uint32_t packageId)
{
    PrepareStream(streamId);
    if (!m_active) return;
    m_active->setActivePackage(packageId);
    DataStreamer* streamer = DataStreamer::GetDataStreamer();
    if (streamer && !streamer->IsCapturing()) streamer->OpenStream(m_active->getStreamPath(), false, true);
}

int32_t StreamManager::CloseGroupStream(bool force)
{
    // Id 0 has no registered stream, so get answers null and m_active is cleared, even when there
    // is no streamer to close.
    PrepareStream(0u);
    DataStreamer* streamer = DataStreamer::GetDataStreamer();
    return streamer ? streamer->CloseStream(force) : 0;
}

void StreamManager::destroy(uint32_t id)
{
    auto it = m_streams.Find(id);
    if (it.IsEnd()) return;
    // Ownership is taken before the entry is erased, so the stream still exists for the comparison
    // with m_active and is deleted on return.
    std::unique_ptr<Stream> stream(it.GetValue());
    m_streams.EraseAt(it);
    if (m_active == stream.get()) m_active = nullptr;
}

void StreamManager::destroy(Stream* stream)
{
    if (stream) destroy(stream->getStreamId());
}

void StreamManager::destroyAll()
{
    for (auto it = m_streams.Begin(); !it.IsEnd(); ++it) delete it.GetValue();
    // The map still holds pointers to deleted streams here, so it is emptied before anything can
    // look one up.
    m_streams.Clear();
    m_active = nullptr;
}
