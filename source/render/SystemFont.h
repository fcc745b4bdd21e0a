// SystemFont.h: the renderer's built-in font (the system font of debug texts, frame statistics and
// texts drawn without a font of their own), as font data for `CharManager`: a 1-bit font of the
// printable ASCII characters, 5 x 9 pixels each (7 rows above the baseline, 2 below).
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

const std::vector<uint8_t>& SystemFontImage();

}  // namespace tvk
