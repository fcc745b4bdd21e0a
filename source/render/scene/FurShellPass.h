// FurShellPass.h: the ambient pass's set-up for one fur-shell record. A furred object's shells
// are lit by the object's light map (composed earlier in the frame by the light-map pass) rather
// than by the pass's lights, so only an object that holds a light map this frame shows its fur;
// the shells draw without depth writes and without the stencil mark, through the Simple fur
// programs (vertex register 1 carries each shell's offset, set by the shell loop).
#pragma once

#include <cstdint>

#include "render/ShaderKeys.h"

class Renderer;
struct GEOMETRY_RECORD;

namespace tvk {

// Simple keys of the fur shells; a fog map adds the Simple fog bits.
constexpr uint32_t kFurShellVertexKey = TVK_SIMPLE_FUR_VS;
constexpr uint32_t kFurShellPixelKey = TVK_SIMPLE_FUR_PS;
constexpr uint32_t kFurShellDissolveVertexKey = TVK_SIMPLE_FUR_DISSOLVE_VS;
constexpr uint32_t kFurShellDissolvePixelKey = TVK_SIMPLE_FUR_DISSOLVE_PS;

// The programs of a fur-shell record: the vertex key with the layout of the record's draw type
// (8-11: rigid, rigid morphed, skinned, skinned morphed) as extra, and the pixel key; the
// dissolving form is a dying animal's.
struct FurShellShaders {
    uint32_t vertex, extra, pixel;
};
FurShellShaders ChooseFurShellShaders(int32_t drawType, bool fogMap, bool dissolving = false);

// Sets the state, registers and programs of a fur-shell record; false when its object has no
// light map this frame (nothing is to be drawn).
bool SetAmbientFurShell(Renderer& renderer, const GEOMETRY_RECORD& record, bool fogMap);

// Draws a set-up fur-shell record: a dying animal's shells dissolve (with the dissolving programs,
// the normal ones bound again afterwards).
void DrawAmbientFurShell(Renderer& renderer, const GEOMETRY_RECORD& record, bool fogMap);

}  // namespace tvk
