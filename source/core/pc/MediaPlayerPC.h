// MediaPlayerPC.h: the PC media player, which plays nothing.
//
// Films are not played on the PC: the player opens every file, draws nothing and never reaches
// the end of a film, so a GUI video stays on until its owner closes it.
#pragma once

#include "foundation/MediaPlayer.h"

class MediaPlayerPC final : public MediaPlayer {
public:
    bool Open() override { return true; }
    bool Update(float) override { return true; }
};
