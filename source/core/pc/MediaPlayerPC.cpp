/*
 * Turns elapsed play time into a target frame and draws the newest decoded one as a textured quad.
 * Open builds the stream, Play lets the time run, Update decodes up to the due frame and sets
 * m_dirty, and Render uploads the pixels only while that flag is set. Frames overtaken within one
 * Update are therefore not uploaded. Without an open stream, Play, Update and Render have no
 * effect.
 */
#include "core/pc/MediaPlayerPC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/pc/TheoraStream.h"
#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "render/Renderer.h"

namespace {

// The renderer's A8R8G8B8 format and the load level of GUI textures.
constexpr uint32_t kFrameFormat = 4;
constexpr uint32_t kFrameLevel = 2;
// Frames are uploaded as RGB triples.
constexpr uint32_t kBytesPerPixel = 3;

// The name with ".ogv" when its last path component has no extension.
std::string VideoPath(const char* name)
{
    std::string path = name ? name : "";
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last separator: in "clips.old\intro" the dot at 5 lies before
    // the slash at 9, so ".ogv" is added, while "clips\intro.ogv" stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += MediaPlayerPC::kDefaultExtension;
    return path;
}

}  // namespace

MediaPlayerPC::MediaPlayerPC() = default;

MediaPlayerPC::~MediaPlayerPC() { Close(); }

bool MediaPlayerPC::Open()
{
    Close();
    if (!GetFileName()[0]) return false;
    FileObject file(VideoPath(GetFileName()).c_str(), FOM_READ);
    if (!file.IsValid()) return false;
    auto stream = std::make_unique<tvk::TheoraStream>();
    if (!stream->Open(tvk::ReadWholeFile(file))) return false;
    m_stream = std::move(stream);
    m_ended = false;
    m_time = 0.0;
    return true;
}

void MediaPlayerPC::Play(uint32_t flags)
{
    if (!m_stream) return;
    m_looping = flags & PLAY_LOOPING;
    m_playing = true;
}

void MediaPlayerPC::Stop() { m_playing = false; }

void MediaPlayerPC::Close()
{
    // The texture can be destroyed only while a renderer exists; the pointer is cleared either
    // way, so Render makes a new one with the next stream's size.
    if (m_texture && g_renderer) g_renderer->DestroyTexture(m_texture, false);
    m_texture = nullptr;
    m_stream.reset();
    m_playing = false;
    m_ended = false;
    m_dirty = false;
}

int32_t MediaPlayerPC::GetFrameCount() { return m_stream ? m_stream->FrameCount() : 0; }

int32_t MediaPlayerPC::GetFrame() { return m_stream ? std::max(m_stream->Frame(), 0) : 0; }

bool MediaPlayerPC::Update(float seconds)
{
    if (!m_stream || m_ended) return false;
    if (!m_playing) return true;
    m_time += double(seconds);
    // At 25 frames per second, 0.5 seconds played gives 12.5, floored to 12, so the loop decodes
    // until Frame() reaches 12; after a long step it catches up on several frames.
    const double due = std::floor(m_time * m_stream->FramesPerSecond());
    while (double(m_stream->Frame()) < due) {
        if (m_stream->NextFrame()) {
            m_dirty = true;
            continue;
        }
        // A stream that fails to decode ends the play as its end does.
        if (m_looping && !m_stream->Failed() && m_stream->Rewind() && m_stream->NextFrame()) {
            // The clock restarts with the stream, so time played beyond the end is dropped rather
            // than carried into the next round.
            m_time = 0.0;
            m_dirty = true;
            return true;
        }
        m_ended = true;
        m_playing = false;
        return false;
    }
    return true;
}

void MediaPlayerPC::Render(const VECTOR2 (&corners)[4], const COLOR& colour, int32_t blend)
{
    if (!g_renderer || !m_stream || m_stream->Pixels().empty()) return;
    if (!m_texture) {
        m_texture = g_renderer->CreateTexture(m_stream->Width(), m_stream->Height(), kFrameFormat, kFrameLevel, "video");
        m_dirty = true;
    }
    if (!m_texture) return;
    if (m_dirty) {
        g_renderer->UpdateTexture(m_texture, m_stream->Pixels().data(), kBytesPerPixel);
        m_dirty = false;
    }
    const P2T_VERTEX quad[4] = {{corners[0].x, corners[0].y, 0.0f, 0.0f},
                                {corners[1].x, corners[1].y, 1.0f, 0.0f},
                                {corners[2].x, corners[2].y, 1.0f, 1.0f},
                                {corners[3].x, corners[3].y, 0.0f, 1.0f}};
    g_renderer->RenderQuad(quad, colour, m_texture, uint32_t(blend));
}
