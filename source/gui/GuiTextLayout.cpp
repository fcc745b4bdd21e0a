#include "gui/GuiTextLayout.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "gui/GuiParsers.h"
#include "render/CharManager.h"

namespace {

// Rectangles get this much room so that a text laid out for its own size fits again.
constexpr float kTolerance = 0.666f;
constexpr float kSpaceWidth = 0.3f;
constexpr float kForcedBreakWidth = 100000.0f;
constexpr int32_t kForcedBreakSpaces = 100000;
constexpr uint32_t kSpace = 32;
constexpr uint32_t kColorToken = 0x10000;  // a colour: the next entry holds its value

bool IsBlankCode(wchar16 c) { return c >= 1 && c <= 32; }

bool Matches(const wchar16* text, const char* markup)
{
    for (; *markup; ++text, ++markup)
        if (*text != wchar16(*markup)) return false;
    return true;
}

// The thread's work buffers: token codes (a colour token is followed by its value), token widths
// and the line under construction.
struct Scratch {
    std::array<uint32_t, kGuiLayoutTokens> codes;
    std::array<float, kGuiLayoutTokens> widths;
    std::array<wchar16, kGuiLayoutLineUnits> line;
};

// Not inlined: the caller keeps the one address instead of asking for the thread's block again.
[[gnu::noinline]] Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

// Pass 1: the tokens of the text; answers the number of code entries.
size_t Tokenize(const wchar16* text, const CharManager& glyphs, float size, Scratch& s)
{
    size_t n = 0;
    const auto add = [&](uint32_t code, float width) {
        if (n >= kGuiLayoutTokens) return false;
        s.codes[n] = code;
        s.widths[n] = width;
        ++n;
        return true;
    };
    // The widths of the ASCII glyphs met so far (negative: not yet asked).
    float ascii[128];
    std::fill(std::begin(ascii), std::end(ascii), -1.0f);
    const auto glyph_width = [&](wchar16 code) {
        if (code < 128 && ascii[code] >= 0.0f) return ascii[code];
        int32_t w = 0, h = 0;
        glyphs.GetSize(code, w, h);
        const float width = h > 0 ? size * float(w) / float(h) : 0.0f;
        if (code < 128) ascii[code] = width;
        return width;
    };
    const wchar16* c = text;
    while (IsBlankCode(*c)) ++c;
    while (*c) {
        uint32_t color = 0;
        if (*c > 32 && *c != '{' && *c != '<') {
            if (!add(*c, glyph_width(*c))) break;
            ++c;
        } else if (Matches(c, "{}")) {
            if (!add(kGuiNoBreakSpace, kSpaceWidth * size)) break;
            c += 2;
        } else if (Matches(c, "{BR}")) {
            if (!add(kSpace, kForcedBreakWidth)) break;
            c += 4;
        } else if ((*c == '<' && guiParseColorTag(c, color)) || (*c == '{' && guiParseColorTagARGB(c, color))) {
            if (n + 2 > kGuiLayoutTokens) break;
            add(kColorToken, 0.0f);
            add(color, 0.0f);
            c += *c == '<' ? 8 : 10;
        } else if (*c > 32) {
            if (!add(*c, glyph_width(*c))) break;
            ++c;
        } else {
            // A blank counts once, as a space, before the next visible character.
            if (c[1] > 32 && !add(kSpace, kSpaceWidth * size)) break;
            ++c;
        }
    }
    return n;
}

struct Break {
    bool set = false;
    float width = 0.0f;
    int32_t spaces = 0;
    uint32_t color = 0;
    size_t place = 0;  // where the break's space is (or would be) in the line buffer
    size_t next = 0;   // the token after it
};

}  // namespace

void guiWrapRelease(std::vector<GUI_TEXT>& lines, std::vector<GUI_ICON>& icons)
{
    for (GUI_TEXT& line : lines) line.Release();
    lines.clear();
    icons.clear();
}

void guiWrapMultiLine(std::vector<GUI_TEXT>& lines, std::vector<GUI_ICON>& icons, const wchar16* text,
                      const CharManager* glyphs, uint32_t align, const VECTOR4& rect, float size, VECTOR4* bounds)
{
    const float width = rect.z - rect.x, height = rect.w - rect.y;
    // Nothing to lay out in an empty (or inverted) rectangle or at no size.
    if (text && glyphs && width > 0.0f && height > 0.0f && size > 0.0f) {
        const float W = width + kTolerance, H = height + kTolerance;
        Scratch& s = ThreadScratch();
        const size_t tokens = Tokenize(text, *glyphs, size, s);
        const size_t first_line = lines.size();

        // Pass 2: lines.
        float w = 0.0f, y = 0.0f;
        int32_t spaces = 0;
        uint32_t color = 0;
        Break brk;
        size_t used = 0;  // units in the line buffer
        size_t i = 0;
        // Room for a code and its terminator; a colour needs three units.
        const auto room = [&](size_t units) { return used + units < kGuiLayoutLineUnits; };
        const auto start_line = [&](uint32_t carried) {
            w = 0.0f;
            spaces = 0;
            used = 0;
            brk = Break();
            color = carried;
            if (carried) {
                s.line[used++] = kGuiColorCode;
                s.line[used++] = wchar16(carried >> 16);
                s.line[used++] = wchar16(carried & 0xFFFF);
            }
        };
        // The last line: the text (or the line buffer) ends with it.
        const auto finish_line = [&]() {
            GUI_TEXT line;
            line.Init(VECTOR4(0.0f, y, w, y + size), s.line.data(), used, 0.0f);
            lines.push_back(std::move(line));
        };
        start_line(0);
        while (y + size <= H) {
            if (i >= tokens) {
                finish_line();
                break;
            }
            const uint32_t code = s.codes[i];
            const bool is_color = code == kColorToken;
            const float token_width = s.widths[i];
            if (w + token_width <= W) {
                if (!room(is_color ? 3 : 1)) {
                    // The line buffer is full: the layout stops with this line.
                    finish_line();
                    break;
                }
                if (is_color) {
                    const uint32_t value = s.codes[i + 1];
                    s.line[used++] = kGuiColorCode;
                    s.line[used++] = wchar16(value >> 16);
                    s.line[used++] = wchar16(value & 0xFFFF);
                    color = value;
                    i += 2;
                    continue;
                }
                if (code == kSpace) {
                    ++spaces;
                    brk = {true, w, spaces, color, used, i + 1};
                } else if (code == kGuiNoBreakSpace) {
                    ++spaces;
                }
                s.line[used++] = wchar16(code);
                w += token_width;
                ++i;
                continue;
            }
            // The token does not fit.
            const bool is_space = code == kSpace;
            if (is_space) {
                brk = {true, w, spaces + 1, color, used, i + 1};
                if (token_width >= kForcedBreakWidth) brk.spaces = kForcedBreakSpaces;
            }
            if (used > 0 && !brk.set) break;  // a word wider than the line ends the text
            // A first token that does not fit never will: the rest of the rectangle would only
            // fill with empty lines.
            if (used == 0 && !is_space) break;
            size_t resume = i;
            uint32_t carried = color;
            if (used > 0) {
                GUI_TEXT line;
                line.Init(VECTOR4(0.0f, y, brk.width, y + size), s.line.data(), brk.place,
                          (W - brk.width) / (float(brk.spaces) - 1.001f));
                lines.push_back(std::move(line));
                resume = brk.next;
                carried = brk.color;
            } else if (is_space) {
                resume = i + 1;
            }
            y += size;
            i = resume;
            start_line(carried);
        }

        // Pass 3: alignment, the block vertically, each line horizontally.
        if (lines.size() > first_line) {
            const float last_bottom = lines.back().rect.w;
            const uint32_t vertical = align >> 16, horizontal = align & 0xFFFF;
            const float dy = vertical == 1 ? (H - last_bottom) * 0.5f : vertical == 2 ? H - last_bottom : 0.0f;
            for (size_t k = lines.size(); k-- > first_line;) {
                GUI_TEXT& line = lines[k];
                float dx = 0.0f;
                if (horizontal != 3) {
                    if (horizontal == 1) dx = (W - line.rect.z) * 0.5f;
                    else if (horizontal == 2) dx = W - line.rect.z;
                    line.extra_space = 0.0f;
                }
                line.rect.x += dx;
                line.rect.z += dx;
                line.rect.y += dy;
                line.rect.w += dy;
            }
        }
    }
    // Pass 4: the bounds of every record.
    if (bounds) {
        *bounds = VECTOR4(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        const auto grow = [bounds](const VECTOR4& r) {
            bounds->x = std::min(bounds->x, r.x);
            bounds->y = std::min(bounds->y, r.y);
            bounds->z = std::max(bounds->z, r.z);
            bounds->w = std::max(bounds->w, r.w);
        };
        for (const GUI_TEXT& line : lines) grow(line.rect);
        for (const GUI_ICON& icon : icons) grow(icon.rect);
    }
}
