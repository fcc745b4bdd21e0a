// GuiVideo.h: an area that shows a video file through a media player (`GuiVideo`).
//
//   <video name="video" file_name="videos\intro" size="100%,100%" on_eof="after_video"/>
//
// While its page is visible an auto-playing video opens its file (through the platform's media
// player, foundation/MediaPlayer.h), plays it, advances it every frame, and when it ends closes it
// and runs the end event; a file that cannot be opened runs the end event at once, once: the
// video keeps trying to open it, but tells of the failure again only after its page was hidden
// or it was given another file name. The attributes "open_video_file", "play", "stop" and
// "close_video_file" drive it by hand; a page that hides stops and closes its area "video" at the
// end of its fade. Starting or stopping a film (other than the looping background films) turns
// the system music off or on and mutes the menu sounds for that frame. The frame is drawn into
// the area's rectangle in its colour. Main thread.
#pragma once

#include <memory>

#include "gui/GuiArea.h"

class MediaPlayer;

class GuiVideo : public GuiArea {
public:
    static constexpr uint32_t KEY_FILE_NAME = 0x52DC2783;
    static constexpr uint32_t KEY_LOOPING = 0x086EB807;
    static constexpr uint32_t KEY_SECOND_PLAY = 0xF4962C4E;
    static constexpr uint32_t KEY_PLAYING = 0xECBCCDF8;
    static constexpr uint32_t KEY_ON_EOF = 0xA56E1882;
    static constexpr uint32_t KEY_OPEN = GuiKey("open_video_file");
    static_assert(KEY_OPEN == 0x5EC12EAF);
    static constexpr uint32_t KEY_PLAY = 0x681C330E;
    static constexpr uint32_t KEY_STOP = 0x8FC3FB02;
    static constexpr uint32_t KEY_CLOSE = 0x26341BFF;

    explicit GuiVideo(GuiPage* page = nullptr, GuiArea* parent = nullptr);
    ~GuiVideo() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    void SetCurrentQuad(float pass, const VECTOR4& parent) override;
    void AdvanceTime(float dt) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;

    // A new media player for the file, opened; false (and no player) when it does not open.
    bool DoOpenVideoFile();
    void DoCloseVideoFile();
    void DoPlay();
    void DoStop();
    bool OnEventEOF();

    MediaPlayer* GetMediaPlayer() const { return m_player.get(); }
    const char* GetFileName() const { return m_file_name.get(); }

private:
    // The looping background films leave the system music and menu sounds alone.
    bool IsBackgroundFilm() const;
    bool PageVisible() const;

    std::unique_ptr<char[]> m_file_name;
    bool m_looping = false;
    bool m_second_play = false;
    bool m_auto_play = true;
    GuiEvent* m_on_eof = nullptr;
    std::unique_ptr<MediaPlayer> m_player;
    bool m_in_end_event = false;
    // The last automatic open failed and its end event ran.
    bool m_open_failed = false;
};
