#include "files/StreamLoaderTaskPC.h"

#include <algorithm>
#include <climits>

#include "files/pc/FileIO.h"
#include "files/DataStreamerPC.h"

StreamLoaderTaskPC::StreamLoaderTaskPC(DataStreamerPC* streamer) : m_streamer(streamer) {}

StreamLoaderTaskPC::~StreamLoaderTaskPC()
{
    // The body reads the streamer through this object: it must have returned before the derived
    // part goes away.
    WaitForThreadRelease();
}

bool StreamLoaderTaskPC::Stop()
{
    m_stop.store(true);
    m_streamer->Wake();
    return true;
}

void StreamLoaderTaskPC::RequestSeek(uint32_t offset)
{
    m_seek_offset.store(offset);
    m_seek_pending.store(true);
}

uint32_t StreamLoaderTaskPC::TaskBody()
{
    while (!ShouldLeave()) {
        if (SeekPending())
            TakeSeekRequest();
        else
            ReadAhead();
    }
    return 1;
}

void StreamLoaderTaskPC::TakeSeekRequest()
{
    DataStreamerPC& s = *m_streamer;
    // What was read ahead is dropped: the ring restarts where the reader stands, which does not
    // move while it waits for this request to be taken.
    s.m_ring_filled.store(s.m_ring_consumed.load());
    s.m_stream_position.store(m_seek_offset.load());
    m_seek_pending.store(false);
    s.WakeIf(s.m_reader_waiting);
}

void StreamLoaderTaskPC::ReadAhead()
{
    DataStreamerPC& s = *m_streamer;
    auto interrupted = [this] { return ShouldLeave() || SeekPending(); };
    const uint32_t size = s.m_stream_size;
    const uint32_t position = s.m_stream_position.load();
    if (position >= size) {
        s.SleepUntil(s.m_task_idle, interrupted);
        return;
    }

    // A request never runs past the ring's end and never reaches bytes the reader has not taken.
    const uint64_t filled = s.m_ring_filled.load();
    const uint32_t at = uint32_t(filled % s.m_ring_size);
    const uint32_t request = std::min({size - position, DataStreamerPC::kReadRequestSize, s.m_ring_size - at});
    auto room = [&] {
        return s.m_ring_size - (filled - s.m_ring_consumed.load()) >= request;
    };
    if (!room()) {
        s.SleepUntil(s.m_task_wants_room, [&] { return room() || interrupted(); });
        return;
    }

    uint32_t got = 0;
    bool ok = (m_file_position == position || MoveFilePointer(position)) &&
              FileIO::ReadFileNoCache(s.m_handle, s.m_ring.get() + at, request, &got);
    m_file_position = position + got;
    if (!ok || got == 0) {
        // Nothing more can come from the file: the stream ends here.
        s.m_stream_position.store(size);
    } else {
        s.m_ring_filled.store(filled + got);
        s.m_stream_position.store(position + got);
    }
    s.WakeIf(s.m_reader_waiting);
}

bool StreamLoaderTaskPC::MoveFilePointer(uint32_t offset)
{
    // The file functions move by signed 32-bit distances.
    void* handle = m_streamer->m_handle;
    uint32_t first = std::min<uint32_t>(offset, INT32_MAX);
    uint32_t at = FileIO::FileSeekNoCache(handle, int32_t(first), 0);
    if (at == first && offset > first) at = FileIO::FileSeekNoCache(handle, int32_t(offset - first), 1);
    return at == offset;
}
