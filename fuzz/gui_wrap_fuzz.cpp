// Fuzz target: arbitrary UTF-16 (the input's byte pairs, little-endian) laid out by
// `guiWrapMultiLine` in the built-in font, in rectangles and alignments the input's first bytes pick.
#include <vector>

#include "gui/GuiTextLayout.h"
#include "render/CharManager.h"
#include "render/SystemFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CharManager glyphs(0, 64, 64, nullptr, tvk::SystemFontImage().data(),
                                    uint32_t(tvk::SystemFontImage().size()));
    if (size < 3) return 0;
    const float width = float(data[0]) * 4.0f, height = float(data[1]) * 2.0f;
    const uint32_t align = uint32_t(data[2] & 3) | uint32_t((data[2] >> 2) % 3) << 16;
    std::vector<wchar16> text;
    for (size_t i = 3; i + 1 < size; i += 2) text.push_back(wchar16(data[i] | data[i + 1] << 8));
    text.push_back(0);
    std::vector<GUI_TEXT> lines;
    std::vector<GUI_ICON> icons;
    VECTOR4 bounds;
    for (float line : {10.0f, 1.5f}) {
        guiWrapMultiLine(lines, icons, text.data(), &glyphs, align, VECTOR4(0, 0, width, height), line, &bounds);
        for (const GUI_TEXT& l : lines) {
            size_t units = 0;
            for (const wchar16* c = l.text.get(); *c; ++c) ++units;
            if (units >= kGuiLayoutLineUnits) __builtin_trap();
        }
        guiWrapRelease(lines, icons);
    }
    return 0;
}
