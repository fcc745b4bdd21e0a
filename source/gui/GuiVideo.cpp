/*
 * Drives a media player from an area's attributes and its per-frame update, then draws the
 * player's frame as a quad. AdvanceTime opens, plays and closes an auto-playing film, while
 * SetAttributeVar offers the same steps by hand. Both go through the Do methods, which share
 * `m_player`: null means that no file is open. The end event runs when a film ends or cannot be
 * opened, and two flags keep failures from repeating it.
 */
#include "gui/GuiVideo.h"

#include <algorithm>
#include <cstring>

#include "foundation/MediaPlayer.h"
#include "foundation/ObjectCreator.h"
#include "gui/Gui.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"
#include "sound/SoundDevice.h"

namespace {

constexpr const char* kBackgroundFilms[] = {"gui_logo_zoom", "gui_logo_loop", "gui_moon_zoom", "gui_moon_loop"};

void EnableSystemMusic(bool on)
{
    if (g_snd_device) g_snd_device->EnableSystemMusic(on);
}

}  // namespace

GuiVideo::GuiVideo(GuiPage* page, GuiArea* parent) : GuiArea(page, parent) {}

GuiVideo::~GuiVideo() = default;

bool GuiVideo::IsBackgroundFilm() const
{
    if (!m_file_name) return false;
    for (const char* name : kBackgroundFilms)
        if (std::strcmp(m_file_name.get(), name) == 0) return true;
    return false;
}

bool GuiVideo::PageVisible() const { return m_page && m_page->IsVisible(); }

// The new player is kept only after a successful open, so a failure leaves `m_player` as it was.
bool GuiVideo::DoOpenVideoFile()
{
    std::unique_ptr<MediaPlayer> player(g_object_creator ? g_object_creator->CreateMediaPlayer() : nullptr);
    if (!player) return false;
    player->SetFileName(m_file_name.get());
    if (!player->Open()) {
        player->Close();
        return false;
    }
    m_player = std::move(player);
    return true;
}

void GuiVideo::DoCloseVideoFile()
{
    if (m_player) m_player->Close();
    m_player.reset();
}

// The looping and second-play flags are read here, so changing them affects the next start, not a
// film already playing.
void GuiVideo::DoPlay()
{
    if (m_player) m_player->Play((m_looping ? MediaPlayer::PLAY_LOOPING : 0) | (m_second_play ? MediaPlayer::PLAY_SECOND : 0));
    if (IsBackgroundFilm()) return;
    EnableSystemMusic(false);
    if (g_gui) g_gui->PlayMenuSound(Gui::kSoundSuppress);
}

void GuiVideo::DoStop()
{
    if (m_player) m_player->Stop();
    if (IsBackgroundFilm()) return;
    EnableSystemMusic(true);
    if (g_gui) g_gui->PlayMenuSound(Gui::kSoundSuppress);
}

// The flag is up while the event runs, so an "open_video_file" fired from it that fails does not
// start the event again and recurse.
bool GuiVideo::OnEventEOF()
{
    if (!m_on_eof) return false;
    m_in_end_event = true;
    m_on_eof->Run(this);
    m_in_end_event = false;
    return true;
}

bool GuiVideo::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    bool flag = false;
    switch (key) {
    case KEY_FILE_NAME:
        if (!value.IsString()) return false;
        m_file_name = tvk::GuiCopy(text);
        // A new name deserves its own failure report, so the mark of the last one is cleared.
        m_open_failed = false;
        if (m_player) m_player->SetFileName(text);
        return true;
    // Text that does not parse returns false and leaves the member unchanged; the comma stores the
    // flag and yields true.
    case KEY_LOOPING: return text && guiParseBool(text, flag) && (m_looping = flag, true);
    case KEY_SECOND_PLAY: return text && guiParseBool(text, flag) && (m_second_play = flag, true);
    case KEY_PLAYING: return text && guiParseBool(text, flag) && (m_auto_play = flag, true);
    case KEY_ON_EOF:
        if (!text) return false;
        m_on_eof = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    case KEY_OPEN:
        // An open player must be closed before another open is accepted.
        if (m_player || !PageVisible()) return false;
        if (DoOpenVideoFile()) DoPlay();
        else if (!m_in_end_event) OnEventEOF();
        return true;
    case KEY_PLAY:
        if (!m_player || !PageVisible()) return false;
        DoPlay();
        return true;
    case KEY_STOP:
        if (!m_player) return false;
        DoStop();
        return true;
    case KEY_CLOSE:
        if (!m_player) return false;
        // Stopping first also turns the system music back on, unless this is a background film.
        DoStop();
        DoCloseVideoFile();
        return true;
    default: return GuiArea::SetAttributeVar(key, value, read_only);
    }
}

void GuiVideo::SetCurrentQuad(float, const VECTOR4& parent) { m_current_rect = guiBuildQuad(parent, m_place, m_highlighted); }

void GuiVideo::AdvanceTime(float dt)
{
    if (m_visible_left != 0.0f || m_opacity != 0.0f) {
        // True while the fade time is still full, which is why it is taken before `dt` is
        // subtracted below.
        const bool show_begins = m_visible && m_visible_left == m_visible_time && m_visible_left != 0.0f;
        if (show_begins && m_player && m_auto_play) DoPlay();
        if (!PageVisible()) m_open_failed = false;
        m_visible_left = std::max(m_visible_left - dt, 0.0f);
        // The film plays on through the fade-out and stops when its time reaches zero.
        if (m_visible_left == 0.0f && !m_visible && m_player && m_auto_play) DoStop();
        if (m_player) {
            // A false result means the film has ended. An auto-playing one is closed before the
            // event runs, so the event can open another; a hand-driven one keeps its player.
            if (!m_player->Update(dt)) {
                if (m_auto_play) {
                    DoStop();
                    DoCloseVideoFile();
                }
                OnEventEOF();
            }
        } else if (PageVisible() && m_auto_play) {
            if (DoOpenVideoFile()) {
                m_open_failed = false;
                DoPlay();
            } else if (!m_open_failed) {
                // Set before the event runs; later frames still try to open the file but stay
                // silent.
                m_open_failed = true;
                OnEventEOF();
            }
        }
    }
    UpdateAnimation(dt);
}

void GuiVideo::Render(float parent_opacity, const VECTOR4& parent)
{
    if (!g_gui) return;
    const float opacity = UpdateOpacity(parent_opacity);
    if (opacity == 0.0f) return;
    Look now, other;
    // While the highlight changes, the two states' weighted colours add up to the blend.
    const bool blending = BlendedLook(parent, opacity, now, other);
    COLOR color = now.color;
    if (blending)
        color = COLOR(now.color.r + other.color.r, now.color.g + other.color.g, now.color.b + other.color.b,
                      now.color.a + other.color.a);
    // The rectangle comes from the current look alone, even while colours blend, and is stored
    // even if nothing is drawn.
    m_current_rect = now.rect;
    if (m_blend != GUI_BLEND_NONE) g_gui->RenderQuad(m_player.get(), now.rect, color, m_blend);
}
