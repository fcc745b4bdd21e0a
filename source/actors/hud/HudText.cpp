// The HUD's text work.
#include "actors/hud/HudText.h"

#include <cmath>
#include <cstdint>

#include "files/TextDatabase.h"

namespace tvk::hud {

Text16 Widen(const char* text)
{
    Text16 out;
    // Going through uint8_t keeps high bytes from being sign-extended: 0xE9 becomes 0x00E9. A null
    // text gives an empty result.
    for (const char* c = text; c && *c && out.size() < kMaxChars; ++c) out.push_back(wchar16(uint8_t(*c)));
    return out;
}

std::string Narrow(const Text16& text)
{
    std::string out;
    for (wchar16 c : text) out.push_back(c < 0x100 ? char(c) : '?');
    return out;
}

Text16 LibraryText(uint32_t id)
{
    Text16 out;
    for (const wchar16* c = TextDatabase::GetText(id); c && *c && out.size() < kMaxChars; ++c) out.push_back(*c);
    return out;
}

Text16 JoinedText(uint32_t first, uint32_t second)
{
    Text16 out = LibraryText(first);
    out += LibraryText(second);
    // Each half may already hold 255 characters, so the sum can reach 510.
    if (out.size() > kMaxChars) out.resize(kMaxChars);
    return out;
}

std::string FillCount(const std::string& format, int32_t count)
{
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // The bounds check lets a lone '%' at the end be copied as it is. With a count of 3,
        // "%d/%d" becomes "3/%d".
        if (!filled && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(count);
            filled = true;
            ++i;
            continue;
        }
        out.push_back(format[i]);
    }
    if (out.size() > kMaxChars) out.resize(kMaxChars);
    return out;
}

int32_t ClampToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
    // values out of range. What remains is truncated toward zero: 139.9 gives 139.
    if (std::isnan(value)) return 0;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    if (value <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(value);
}

}  // namespace tvk::hud
