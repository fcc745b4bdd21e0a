// GuiFovSeam.h: the one request the GUI's animated camera makes of the effect manager, which sits
// above the GUI with the particles (`tvk::GuiFovSeam`).
//
// While a camera animation shows the standard pages on a plane in 3-D, the GUI places a camera at
// the clip's camera node and asks for a field of view of pi / 3 for one frame, so that the picture
// and the pointer's ray agree with the projection it computed. The effect manager installs a seam
// that passes the request on to its one-frame field-of-view orders; with nothing installed no
// request is made. `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include <cstdint>

namespace tvk {

class GuiFovSeam {
public:
    virtual ~GuiFovSeam() = default;

    // A field of view (radians) for this frame only, at the order's priority.
    virtual void AddFOVOneFrame(int32_t /*order*/, float /*fov*/) {}

    static void Install(GuiFovSeam* seam) { s_installed = seam; }
    static GuiFovSeam* Installed() { return s_installed; }
    // The installed seam, or one that does nothing.
    static GuiFovSeam& Get()
    {
        static GuiFovSeam none;
        return s_installed ? *s_installed : none;
    }

private:
    inline static GuiFovSeam* s_installed = nullptr;
};

}  // namespace tvk
