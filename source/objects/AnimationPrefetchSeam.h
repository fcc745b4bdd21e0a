// AnimationPrefetchSeam.h: the prefetch of the clips that prefab parameters name (the
// "2 Animation File" parameter), which the animation subsystem above the objects installs.
//
// With nothing installed no clip is prefetched. `Install (nullptr)` resets the seam. Main thread
// (or the map-loading task while a level loads).
#pragma once

namespace tvk {

class AnimationPrefetchSeam {
public:
    virtual ~AnimationPrefetchSeam() = default;

    // Asks for the clip (at once, or queued for the resource loader when `async`) and drops the
    // reference at once, so that the clip is fetched ahead of its use.
    virtual void PrefetchAnimation(const char* file, bool async) = 0;

    static void Install(AnimationPrefetchSeam* seam) { s_installed = seam; }
    static AnimationPrefetchSeam* Installed() { return s_installed; }

private:
    inline static AnimationPrefetchSeam* s_installed = nullptr;
};

}  // namespace tvk
