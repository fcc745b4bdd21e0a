// MediaPlayer.h: the video player that GUI video areas play their films through.
//
// A platform supplies its player through the object creator (foundation/ObjectCreator.h); the
// GUI owns the player it asked for, names the file, opens and plays it, advances it every frame
// until `Update` answers false (the film has ended) and draws its current frame into a screen
// quad. This base plays nothing: it keeps the file name, opens nothing and has always ended.
#pragma once

#include <string>

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"

class MediaPlayer {
public:
    // `Play` flags.
    static constexpr uint32_t PLAY_LOOPING = 1;
    static constexpr uint32_t PLAY_SECOND = 2;

    MediaPlayer() = default;
    virtual ~MediaPlayer() = default;
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Keeps (a copy of) the name of the file to play; null clears it.
    virtual void SetFileName(const char* name) { m_file_name = name ? name : ""; }
    virtual bool Open() { return false; }
    virtual void Play(uint32_t /*flags*/) {}
    virtual void Stop() {}
    virtual void Close() {}
    virtual int32_t GetFrameCount() { return 0; }
    virtual int32_t GetFrame() { return 0; }
    // Advances by a time step; false when the film has ended.
    virtual bool Update(float /*seconds*/) { return false; }
    // Draws the current frame into the quad of four screen corners, tinted, with a GUI blend mode.
    virtual void Render(const VECTOR2 (&/*corners*/)[4], const COLOR& /*colour*/, int32_t /*blend*/) {}

    const char* GetFileName() const { return m_file_name.c_str(); }

private:
    std::string m_file_name;
};
