// Fuzz target: a value text through every parser of the GUI's attribute values (positions, sizes,
// scales, texture rectangles, font sizes, scalars and keywords, colour codes of the widened text)
// and the parsed values through the resolvers.
#include <string>

#include "foundation/StringUtils.h"
#include "gui/GuiLayout.h"
#include "gui/GuiParsers.h"
#include "gui/GuiRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    const VECTOR4 parent(10.0f, 20.0f, 410.0f, 220.0f);
    GuiPlacement place;
    guiParsePosition(t, place.position, place.position_mask);
    guiParseSize(t, place.size, place.size_mask);
    guiParseScale(t, place.adjustment, place.adjustment_mask);
    guiParseVector2(t, place.offset);
    guiBuildQuad(parent, place, false);
    guiBuildRenderQuad(parent, place, true);
    guiBuildRotation(parent, parent, 1.0f, place.position, place.position_mask);
    VECTOR4 uv = kGuiUnsetRect;
    uint16_t uv_mask = 0;
    guiParseUV(t, uv, uv_mask);
    const GUI_TEXTURE texture("t", 1, nullptr, 0, 0.5f, 0.25f);
    guiResolveUV(&texture, uv, uv_mask);
    float font = 0.0f;
    if (guiParseFontSize(t, font)) guiResolveFontHeight(parent, font);
    bool flag = false;
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0.0f;
    guiParseBool(t, flag);
    guiParseIntRange(t, -100, 100, i);
    guiParseUIntRange(t, 1, 999999, u);
    guiParseFloatRange(t, 0.0f, 120.0f, f);
    guiParseHex(t, u);
    guiParseMemoryClass(t, u);
    guiParseLayer(t, u);
    guiParseBlend(t, i);
    guiParseDirection(t, u);
    guiParseAlign(t, u);
    guiParseMessageButtons(t, u);
    guiParsePlatform(t);
    guiIsSafeText(t);
    COLOR color;
    guiResolveColor(u, 0.5f, i, color);
    const wchar16* wide = ConvertString(t);
    for (const wchar16* c = wide; c && *c; ++c) {
        guiParseColorTag(c, u);
        guiParseColorTagARGB(c, u);
    }
    return 0;
}
