/*
 * Holds the parts of the two recording seams that do more than log a fixed line: installing and
 * removing themselves, a byte pattern that saving writes and loading verifies, and a message box
 * whose callback waits until a test closes it.
 */
#include "support/WorldFakes.h"

#include "foundation/scStream.h"

namespace tvk::test {

RecordingWorldSeam::RecordingWorldSeam(WorldTrace& trace) : m_trace(trace) { WorldSeam::Install(this); }

RecordingWorldSeam::~RecordingWorldSeam() { WorldSeam::Uninstall(this); }

void RecordingWorldSeam::Log(const std::string& line)
{
    if (log_frames) m_trace.push_back(line);
}

bool RecordingWorldSeam::SaveChunkState(WorldStateChunk, scStream& stream)
{
    // The pattern wraps at 256: a chunk of 300 bytes holds 0 to 255, then 0 to 43.
    for (uint32_t i = 0; i < chunk_bytes; ++i)
        if (!stream.WriteByte(uint8_t(i))) return false;
    return true;
}

bool RecordingWorldSeam::LoadChunkState(WorldStateChunk, scStream& stream)
{
    for (uint32_t i = 0; i < chunk_bytes; ++i) {
        uint8_t byte = 0;
        // A short stream and a wrong byte both fail the load.
        if (!stream.ReadByte(byte) || byte != uint8_t(i)) return false;
    }
    return true;
}

RecordingGameFlow::RecordingGameFlow(WorldTrace& trace) : m_trace(trace) { GameFlowSeam::Install(this); }

RecordingGameFlow::~RecordingGameFlow()
{
    // Clears the seam only while this object holds it, so one installed later stays in place.
    if (GameFlowSeam::Installed() == this) GameFlowSeam::Install(nullptr);
}

void RecordingGameFlow::Explosion(const VECTOR3&, float force, float radius, float damage)
{
    Log("rules explosion " + std::to_string(int(force)) + " " + std::to_string(int(radius)) + " " +
        std::to_string(int(damage)));
}

void RecordingGameFlow::SetLoadProgress(float value) { progress.push_back(value); }

void RecordingGameFlow::ShowErrorMessage(uint32_t text_id, void (*on_close)(void*), void* context)
{
    Log("message " + std::to_string(text_id));
    m_on_close = on_close;
    m_context = context;
}

void RecordingGameFlow::CloseMessageBox()
{
    if (m_on_close) m_on_close(m_context);
    // Forgetting the callback makes a second close do nothing.
    m_on_close = nullptr;
}

}  // namespace tvk::test
