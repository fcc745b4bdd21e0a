// EffectFovSeam.h: what the effect manager tells the layers above it once it has given the
// renderer's camera the frame's field of view: the local player's screen aim rebuilds its shot ray
// with it (the player controller sits above the particles, so the game core installs the answer).
//
// With nothing installed nobody is told. `Install (nullptr)` resets the seam. Main thread.
#pragma once

namespace tvk {

class EffectFovSeam {
public:
    virtual ~EffectFovSeam() = default;

    // The camera's field of view for this frame is set.
    virtual void OnFovApplied() {}

    static void Install(EffectFovSeam* seam) { s_installed = seam; }
    static EffectFovSeam* Installed() { return s_installed; }
    static EffectFovSeam& Get()
    {
        static EffectFovSeam none;
        return s_installed ? *s_installed : none;
    }

private:
    inline static EffectFovSeam* s_installed = nullptr;
};

}  // namespace tvk
