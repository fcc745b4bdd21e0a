// TargetPartTextures.h: the hole textures of shooting-target parts in the deferred pass. A part
// (object type 107) may draw with one of the renderer's dynamic textures, white paper with black
// bullet holes, which the pass binds to stage 6 under pixel bit TVK_PK_TARGET_HOLES. The parts
// belong to the gameplay objects above the renderer: they answer through `TargetPartSeam`, which
// the game core installs; without it no part has a texture.
//
// Asked by the deferred pass as it draws, on the render thread, which is the game's main thread.
#pragma once

#include <cstdint>

class GeometricObject;
struct GEOMETRY_RECORD;

namespace tvk {

class TargetPartSeam {
public:
    virtual ~TargetPartSeam() = default;
    // The dynamic-texture slot of the part's holes; -1 for none.
    virtual int32_t GetAlphaTextureID(GeometricObject& part) = 0;

    static void Install(TargetPartSeam* seam) { s_installed = seam; }
    static TargetPartSeam* Installed() { return s_installed; }

private:
    inline static TargetPartSeam* s_installed = nullptr;
};

// Whether the record's owner is a target part; `id` its hole texture (-1 for none).
bool RecordTargetPart(const GEOMETRY_RECORD& record, int32_t& id);

}  // namespace tvk
