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

// The width of a glyph at the line height, the ASCII ones asked of the font once per layout.
class GlyphWidths {
public:
    GlyphWidths(const CharManager& glyphs, float size) : m_glyphs(glyphs), m_size(size)
    {
        std::fill(std::begin(m_ascii), std::end(m_ascii), -1.0f);  // negative: not yet asked
    }
    // The known width of an ASCII character that is always a token of its own (not a blank, "{"
    // or "<"); negative when not known.
    float Known(wchar16 code) const { return code < 128 ? m_ascii[code] : -1.0f; }
    float operator()(wchar16 code)
    {
        const float known = Known(code);
        return known >= 0.0f ? known : Ask(code);
    }

private:
    [[gnu::noinline]] float Ask(wchar16 code)
    {
        int32_t w = 0, h = 0;
        m_glyphs.GetSize(code, w, h);
        const float width = h > 0 ? m_size * float(w) / float(h) : 0.0f;
        if (code > 32 && code < 128 && code != '{' && code != '<') m_ascii[code] = width;
        return width;
    }

    const CharManager& m_glyphs;
    const float m_size;
    float m_ascii[128];
};

// Pass 1: the tokens of the text; answers the number of code entries. Values are read into locals
// and the stores go through plain pointers: the build lets any store alias any load.
[[gnu::noinline]] size_t Tokenize(const wchar16* text, const CharManager& glyphs, float size, Scratch& s)
{
    uint32_t* const codes = s.codes.data();
    float* const widths = s.widths.data();
    GlyphWidths glyph_width(glyphs, size);
    const float space_width = kSpaceWidth * size;
    size_t n = 0;
    const wchar16* c = text;
    while (IsBlankCode(*c)) ++c;
    for (;;) {
        const wchar16 ch = *c;
        // The common cases first: an ASCII character whose width is known, and a blank.
        const float known = glyph_width.Known(ch);
        if (known >= 0.0f) {
            if (n == kGuiLayoutTokens) break;
            codes[n] = ch;
            widths[n] = known;
            ++n;
            ++c;
            continue;
        }
        if (IsBlankCode(ch)) {
            // A blank counts once, as a space, before the next visible character.
            ++c;
            if (*c <= 32) continue;
            if (n == kGuiLayoutTokens) break;
            codes[n] = kSpace;
            widths[n] = space_width;
            ++n;
            continue;
        }
        if (!ch) break;
        uint32_t code = ch, color = 0;
        float width = 0.0f;
        size_t length = 1;
        if (Matches(c, "{}")) {
            code = kGuiNoBreakSpace;
            width = space_width;
            length = 2;
        } else if (Matches(c, "{BR}")) {
            code = kSpace;
            width = kForcedBreakWidth;
            length = 4;
        } else if ((ch == '<' && guiParseColorTag(c, color)) || (ch == '{' && guiParseColorTagARGB(c, color))) {
            if (n + 2 > kGuiLayoutTokens) break;
            codes[n] = kColorToken;
            widths[n] = 0.0f;
            codes[n + 1] = color;
            widths[n + 1] = 0.0f;
            n += 2;
            c += ch == '<' ? 8 : 10;
            continue;
        } else {
            width = glyph_width(ch);
        }
        if (n == kGuiLayoutTokens) break;
        codes[n] = code;
        widths[n] = width;
        ++n;
        c += length;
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

// Writes a colour code and its value's halves at `at`; answers the units then used.
size_t PutColor(wchar16* line, size_t at, uint32_t value)
{
    line[at] = kGuiColorCode;
    line[at + 1] = wchar16(value >> 16);
    line[at + 2] = wchar16(value & 0xFFFF);
    return at + 3;
}

void AppendLine(std::vector<GUI_TEXT>& lines, const VECTOR4& rect, const wchar16* text, size_t length, float extra)
{
    GUI_TEXT& line = lines.emplace_back();
    line.Init(rect, text, length, extra);
}

// Pass 2: the lines of the tokens, appended. The state lives in locals, out of reach of the
// stores (see Tokenize); kept out of the caller so that it keeps its registers.
[[gnu::noinline]] void BreakLines(std::vector<GUI_TEXT>& lines, Scratch& s, size_t tokens, float W, float H, float size)
{
    const uint32_t* const codes = s.codes.data();
    const float* const widths = s.widths.data();
    wchar16* const line = s.line.data();
    float w = 0.0f, y = 0.0f;
    int32_t spaces = 0;
    uint32_t color = 0;
    Break brk;
    size_t used = 0;  // units in the line buffer
    size_t i = 0;
    while (y + size <= H) {
        // The common case first: a run of visible characters and spaces that fit, each one
        // unit (a code and the terminator must fit, so at most this many).
        const size_t run_end = std::min(tokens, i + (kGuiLayoutLineUnits - 1 - used));
        for (; i < run_end; ++i) {
            const uint32_t code = codes[i];
            const float next = w + widths[i];
            if (!(next <= W)) break;
            if (code == kSpace) {
                ++spaces;
                brk = {true, w, spaces, color, used, i + 1};
            } else if (code - (kSpace + 1) >= kColorToken - (kSpace + 1)) {
                break;  // a colour or "{}"
            }
            line[used++] = wchar16(code);
            w = next;
        }
        if (i >= tokens) {
            AppendLine(lines, VECTOR4(0.0f, y, w, y + size), line, used, 0.0f);
            break;
        }
        const uint32_t code = codes[i];
        const bool is_color = code == kColorToken;
        const float token_width = widths[i];
        if (w + token_width <= W) {
            // Room for a code and its terminator; a colour needs three units.
            if (used + (is_color ? 3 : 1) >= kGuiLayoutLineUnits) {
                // The line buffer is full: the layout stops with this line.
                AppendLine(lines, VECTOR4(0.0f, y, w, y + size), line, used, 0.0f);
                break;
            }
            if (is_color) {
                const uint32_t value = codes[i + 1];
                used = PutColor(line, used, value);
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
            line[used++] = wchar16(code);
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
            AppendLine(lines, VECTOR4(0.0f, y, brk.width, y + size), line, brk.place,
                       (W - brk.width) / (float(brk.spaces) - 1.001f));
            resume = brk.next;
            carried = brk.color;
        } else if (is_space) {
            resume = i + 1;
        }
        // The next line, which starts with the colour in force at the break.
        y += size;
        i = resume;
        w = 0.0f;
        spaces = 0;
        brk = Break();
        color = carried;
        used = carried ? PutColor(line, 0, carried) : 0;
    }
}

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

        BreakLines(lines, s, tokens, W, H, size);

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
