#include "TexImage.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "files/TGAClass.h"
#include "base/ByteOrder.h"
#include "platform/gfx/Dxt.h"

namespace tex {
namespace {

using tvk::gfx::Format;

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr double kLargest = 65536.0;

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// a + (b - a) * t per channel, t in 0..1.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float(Channel(a, shift)), cb = float(Channel(b, shift));
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// A repeatable hash of a seed and two coordinates, 0..255.
uint32_t Hash(uint32_t seed, uint32_t x, uint32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ x * 0x85EBCA77u ^ y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h & 0xFF;
}

bool SidesFit(uint32_t width, uint32_t height) { return width <= kMaxSide && height <= kMaxSide; }

std::string TooLarge()
{
    return " is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) + " texels";
}

bool Color(const std::string& text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end || text.size() > 8) return false;
    out = uint32_t(value);
    return true;
}

bool Number(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && !*end && std::isfinite(out);
}

// Reads the arguments by the pattern: colours (c), whole numbers from 1 (n), numbers from 0 (f).
bool Args(const Source& source, const char* pattern, std::vector<uint32_t>& colors, std::vector<double>& numbers,
          std::string& error)
{
    const size_t count = std::char_traits<char>::length(pattern);
    if (source.args.size() < count) {
        error = "source " + source.kind + " needs " + std::to_string(count) + " arguments";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string& word = source.args[i];
        if (pattern[i] == 'c') {
            uint32_t c = 0;
            if (!Color(word, c)) return error = "bad colour " + word, false;
            colors.push_back(c);
        } else if (pattern[i] != '*') {
            double v = 0;
            // n: a whole number of at least 1; f: a number of at least 0; both at most kLargest.
            const bool read = Number(word, v);
            if (!read || v > kLargest || v < (pattern[i] == 'n' ? 1.0 : 0.0) || (pattern[i] == 'n' && v != std::floor(v)))
                return error = "bad number " + word, false;
            numbers.push_back(v);
        }
    }
    return true;
}

// A pattern's texel at (x, y).
using Texel = uint32_t (*)(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
                           const std::vector<double>& n);

uint32_t Solid(uint32_t, uint32_t, uint32_t, uint32_t, const std::vector<uint32_t>& c, const std::vector<double>&)
{
    return c[0];
}

uint32_t Checker(uint32_t x, uint32_t y, uint32_t, uint32_t, const std::vector<uint32_t>& c, const std::vector<double>& n)
{
    const uint32_t cell = uint32_t(n[0]);
    return ((x / cell + y / cell) & 1) ? c[1] : c[0];
}

uint32_t Gradient(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
                  const std::vector<double>& n)
{
    const bool vertical = n[0] != 0;
    const uint32_t span = vertical ? h : w;
    return Mix(c[0], c[1], span > 1 ? float(vertical ? y : x) / float(span - 1) : 0.0f);
}

uint32_t Noise(uint32_t x, uint32_t y, uint32_t, uint32_t, const std::vector<uint32_t>& c, const std::vector<double>& n)
{
    const uint32_t seed = uint32_t(n[0]);
    const float scale = float(n[1]);
    const float fx = float(x) / scale, fy = float(y) / scale;
    const uint32_t ix = uint32_t(fx), iy = uint32_t(fy);
    const float tx = fx - float(ix), ty = fy - float(iy);
    const float top = float(Hash(seed, ix, iy)) + (float(Hash(seed, ix + 1, iy)) - float(Hash(seed, ix, iy))) * tx;
    const float bottom =
        float(Hash(seed, ix, iy + 1)) + (float(Hash(seed, ix + 1, iy + 1)) - float(Hash(seed, ix, iy + 1))) * tx;
    return Mix(c[0], c[1], (top + (bottom - top) * ty) / 255.0f);
}

uint32_t Planks(uint32_t x, uint32_t y, uint32_t, uint32_t h, const std::vector<uint32_t>& c,
                const std::vector<double>& n)
{
    const uint32_t count = uint32_t(n[0]), seed = uint32_t(n[1]);
    const uint32_t plank_height = std::max<uint32_t>(1, h / count);
    const uint32_t plank = y / plank_height;
    if (y % plank_height == 0) return c[1];  // the gap between planks
    const float tint = float(Hash(seed, plank, 0)) / 255.0f * 0.5f;
    const float grain = 0.5f + 0.5f * std::sin(float(x) * 0.35f + float(Hash(seed, plank, 1)) * 0.1f +
                                               float(y % plank_height) * 0.8f);
    return Mix(c[0], c[1], tint + grain * 0.2f);
}

uint32_t Bricks(uint32_t x, uint32_t y, uint32_t, uint32_t, const std::vector<uint32_t>& c, const std::vector<double>& n)
{
    const uint32_t bw = uint32_t(n[0]), bh = uint32_t(n[1]), mortar = uint32_t(n[2]);
    const uint32_t row = y / bh;
    const uint32_t shifted = x + (row & 1) * (bw / 2);
    if (y % bh < mortar || shifted % bw < mortar) return c[1];
    return Mix(c[0], c[1], float(Hash(7, shifted / bw, row)) / 255.0f * 0.25f);
}

uint32_t Radial(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c, const std::vector<double>&)
{
    const float dx = (float(x) + 0.5f) / float(w) - 0.5f, dy = (float(y) + 0.5f) / float(h) - 0.5f;
    return Mix(c[0], c[1], std::sqrt(dx * dx + dy * dy) * 2.0f);
}

// C1 within WIDTH texels of the edges, C2 inside; the corners are rounded (radius WIDTH) and
// transparent beyond the rounding. A nine-part skin's frame.
uint32_t Frame(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
               const std::vector<double>& n)
{
    const float width = float(n[0]);
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float dx = px - std::clamp(px, width, float(w) - width), dy = py - std::clamp(py, width, float(h) - width);
    if (dx * dx + dy * dy > width * width) return c[1] & 0x00FFFFFFu;
    const float edge = std::min(std::min(px, py), std::min(float(w) - px, float(h) - py));
    return edge < width ? c[0] : c[1];
}

// A telescopic sight's picture: C1 outside the disc that fills the texture, transparent inside,
// with cross hairs of C2, WIDTH texels wide, through the centre.
uint32_t Scope(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
               const std::vector<double>& n)
{
    const float half_line = float(n[0]) * 0.5f;
    const float dx = float(x) + 0.5f - float(w) * 0.5f, dy = float(y) + 0.5f - float(h) * 0.5f;
    const float radius = float(std::min(w, h)) * 0.5f;
    if (dx * dx + dy * dy > radius * radius) return c[0];
    if (std::fabs(dx) < half_line || std::fabs(dy) < half_line) return c[1];
    return c[0] & 0x00FFFFFFu;
}

// Distance of the texel's centre from the texture's centre, and its offsets, in texels.
struct FromCentre {
    float dx, dy, distance, radius;
};
FromCentre Centred(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const float dx = float(x) + 0.5f - float(w) * 0.5f, dy = float(y) + 0.5f - float(h) * 0.5f;
    return {dx, dy, std::sqrt(dx * dx + dy * dy), float(std::min(w, h)) * 0.5f};
}

// How much of the texel lies on the ring `width` texels wide inside the texture's disc, its edges
// smoothed over one texel: 0 .. 1.
float OnRing(const FromCentre& p, float width)
{
    return std::clamp(std::min(p.radius - p.distance, p.distance - (p.radius - width)) + 0.5f, 0.0f, 1.0f);
}

// A sight's ring: C1 on a ring WIDTH texels wide inside the disc that fills the texture, broken
// by four gaps GAP texels wide across the vertical and horizontal centre lines (0: unbroken); C2
// elsewhere. The ring's edges are smoothed over one texel.
uint32_t Ring(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
              const std::vector<double>& n)
{
    const FromCentre p = Centred(x, y, w, h);
    const float width = float(n[0]), half_gap = float(n[1]) * 0.5f;
    if (std::fabs(p.dx) < half_gap || std::fabs(p.dy) < half_gap) return c[1];
    const float inside = OnRing(p, width);
    return Mix(c[1], c[0], inside);
}

// A part of a ring for a direction: C1 on a ring WIDTH texels wide inside the texture's disc,
// within DEGREES of arc centred on the direction TOWARDS (degrees clockwise from the top), fading
// out towards both ends and smoothed over one texel at its edges; C2 elsewhere.
uint32_t Arc(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
             const std::vector<double>& n)
{
    const FromCentre p = Centred(x, y, w, h);
    const float width = float(n[0]), half_arc = float(n[1]) * 0.5f;
    const float clockwise = std::atan2(p.dx, -p.dy) * 57.29578f - float(n[2]);
    const float from_top = std::fabs(std::remainder(clockwise, 360.0f));
    if (from_top > half_arc) return c[1];
    const float inside = OnRing(p, width);
    return Mix(c[1], c[0], inside * std::min(1.0f, (half_arc - from_top) / (half_arc * 0.5f)));
}

// A dart-shaped arrowhead pointing TOWARDS (degrees clockwise from the top): C1 inside it, C2
// around it, its edges smoothed by 4 x 4 samples per texel.
uint32_t Arrow(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
               const std::vector<double>& n)
{
    const float turn = float(n[0]) * 0.017453293f, cos_t = std::cos(turn), sin_t = std::sin(turn);
    const float radius = float(std::min(w, h)) * 0.5f;
    int covered = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const float dx = (float(x) + (float(sx) + 0.5f) / 4.0f - float(w) * 0.5f) / radius;
            const float dy = (float(y) + (float(sy) + 0.5f) / 4.0f - float(h) * 0.5f) / radius;
            // Along the arrow (towards its tip) and across it.
            const float along = -dy * cos_t + dx * sin_t, across = std::fabs(dx * cos_t + dy * sin_t);
            // Between the two sides running back from the tip (0.9) and above the notch cut into
            // the back (from the barbs at -0.7 to -0.25 on the centre line).
            const bool inside_sides = across <= (0.9f - along) * 0.5f;
            const bool above_notch = along >= -0.25f - across * (0.45f / 0.8f);
            covered += inside_sides && above_notch && along >= -0.7f;
        }
    }
    return Mix(c[1], c[0], float(covered) / 16.0f);
}

// A compass strip in eight rows of 45 degrees: row r holds the headings from r x 45 - 90 degrees
// at 0.06640625 of the width to r x 45 degrees at 0.94140625 (the strip that four segments side by
// side show with the heading in the middle). C2 behind, C1 ticks every 15 degrees (a third of the
// row's height up from the bottom), every 45 (two thirds) and every 90 (full height), and C3 for
// north's tick; each row's top and bottom texel lines are C2.
uint32_t Compass(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
                 const std::vector<double>&)
{
    constexpr float kLeft = 0.06640625f, kEighth = 0.4375f;
    const float row_height = float(h) / 8.0f;
    const uint32_t row = std::min<uint32_t>(7, uint32_t(float(y) / row_height));
    const float in_row = float(y) + 0.5f - float(row) * row_height;
    // The row's first and last texel lines stay clear, so that filtering at a row's edge does not
    // pick up the ticks of the row beside it.
    if (in_row < 1.0f || in_row > row_height - 1.0f) return c[1];
    const float up = 1.0f - in_row / row_height;
    const float degrees = (float(row) + ((float(x) + 0.5f) / float(w) - kLeft) / kEighth) * 45.0f - 90.0f;
    // Ticks are as wide in degrees at any texture size (about a pixel and a half on the bar at
    // 640 x 480): a texel-thin tick is lost when the strip is drawn smaller than the texture.
    const float tick = std::fmod(std::fmod(degrees, 15.0f) + 15.0f, 15.0f);
    const float off = std::min(tick, 15.0f - tick);
    const float heading = std::fmod(std::fmod(std::round(degrees), 360.0f) + 360.0f, 360.0f);
    const bool quarter = std::fmod(heading, 90.0f) < 1.0f, eighth = std::fmod(heading, 45.0f) < 1.0f;
    if (off >= (eighth ? 0.9f : 0.6f)) return c[1];
    const float reach = quarter ? 1.0f : eighth ? 0.66f : 0.33f;
    if (up > reach) return c[1];
    return quarter && heading < 1.0f ? c[2] : c[0];
}

// A shooting target's rings: C4 within a sixth of the texture's side from its centre, C3 within a
// third, C2 within the disc that fills the texture, C1 outside it. Hard edges, so that a hit map's
// grey values stay exact.
uint32_t Bullseye(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const std::vector<uint32_t>& c,
                  const std::vector<double>&)
{
    const FromCentre p = Centred(x, y, w, h);
    if (p.distance * 3.0f < p.radius) return c[3];
    if (p.distance * 3.0f < p.radius * 2.0f) return c[2];
    return p.distance < p.radius ? c[1] : c[0];
}

struct Pattern {
    const char* name;
    const char* args;  // c colour, n positive number, f number, * a word read by the pattern itself
    Texel texel;
};
const Pattern kPatterns[] = {
    {"solid", "c", &Solid},         {"checker", "ccn", &Checker}, {"gradient", "cc*", &Gradient},
    {"noise", "ccfn", &Noise},      {"planks", "ccnf", &Planks},  {"bricks", "ccnnf", &Bricks},
    {"radial", "cc", &Radial},     {"frame", "ccn", &Frame},     {"scope", "ccn", &Scope},
    {"ring", "ccnf", &Ring},       {"arc", "ccnnf", &Arc},        {"compass", "ccc", &Compass},
    {"arrow", "ccf", &Arrow},      {"bullseye", "cccc", &Bullseye},
};

bool Fill(const Source& source, uint32_t w, uint32_t h, Image& out, std::string& error)
{
    for (const Pattern& pattern : kPatterns) {
        if (source.kind != pattern.name) continue;
        std::vector<uint32_t> colors;
        std::vector<double> numbers;
        if (!Args(source, pattern.args, colors, numbers, error)) return false;
        if (source.kind == "gradient") {
            const std::string& way = source.args[2];
            if (way != "horizontal" && way != "vertical") return error = "gradient: horizontal or vertical", false;
            numbers.push_back(way == "vertical" ? 1.0 : 0.0);
        }
        out.width = w;
        out.height = h;
        out.texels.resize(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) out.texels[size_t(y) * w + x] = pattern.texel(x, y, w, h, colors, numbers);
        return true;
    }
    error = "unknown source " + source.kind;
    return false;
}

// A normal map (tangent space, +z out of the surface) from the luminance of a height image.
Image NormalsFrom(const Image& height, float strength)
{
    auto h = [&](int x, int y) {
        x = std::clamp(x, 0, int(height.width) - 1);
        y = std::clamp(y, 0, int(height.height) - 1);
        const uint32_t t = height.at(uint32_t(x), uint32_t(y));
        return float(Channel(t, 16) * 77 + Channel(t, 8) * 150 + Channel(t, 0) * 29) / (256.0f * 255.0f);
    };
    Image out = height;
    for (int y = 0; y < int(height.height); ++y) {
        for (int x = 0; x < int(height.width); ++x) {
            const float nx = -(h(x + 1, y) - h(x - 1, y)) * strength, ny = -(h(x, y + 1) - h(x, y - 1)) * strength;
            const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
            auto byte = [](float v) { return uint32_t(std::lround((v * 0.5f + 0.5f) * 255.0f)); };
            out.texels[size_t(y) * height.width + uint32_t(x)] =
                Pack(0xFF, byte(nx / length), byte(ny / length), byte(1.0f / length));
        }
    }
    return out;
}

}  // namespace

bool MakePattern(const Source& source, uint32_t width, uint32_t height, Image& out, std::string& error)
{
    if (source.kind != "normal") return Fill(source, width, height, out, error);
    double strength = 0;
    if (source.args.size() < 2 || !Number(source.args[0], strength)) return error = "normal STRENGTH PATTERN ...", false;
    Source heights{source.args[1], std::vector<std::string>(source.args.begin() + 2, source.args.end())};
    if (heights.kind == "normal") return error = "normal of a normal map", false;
    Image height_image;
    if (!Fill(heights, width, height, height_image, error)) return false;
    out = NormalsFrom(height_image, float(strength));
    return true;
}

bool ReadTga(const std::string& name, Image& out, std::string& error)
{
    TGAClass tga;
    TGAInfoStruct info;
    if (tga.LoadImageA(name.c_str()) != TGAClass::TGA_OK || tga.GetImageInfo(&info) != TGAClass::TGA_OK || !info.data)
        return error = "cannot read the TGA image " + name, false;
    // The file layer's reader takes a header of no texels; a texture needs at least one.
    if (info.width == 0 || info.height == 0) return error = "the TGA image " + name + " has no texels", false;
    if (!SidesFit(info.width, info.height)) return error = "the TGA image " + name + TooLarge(), false;
    const uint32_t bytes = info.bitsPerPixel / 8;
    out.width = info.width;
    out.height = info.height;
    out.texels.resize(size_t(out.width) * out.height);
    for (size_t i = 0; i < out.texels.size(); ++i) {
        const uint8_t* p = info.data + i * bytes;
        switch (info.bitsPerPixel) {
        case 8: out.texels[i] = Pack(0xFF, p[0], p[0], p[0]); break;
        case 16: {
            const uint32_t v = tvk::LoadLE16(p);
            auto five = [](uint32_t c) { return (c << 3) | (c >> 2); };
            out.texels[i] = Pack((v & 0x8000) ? 0xFF : 0, five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
            break;
        }
        case 24: out.texels[i] = Pack(0xFF, p[2], p[1], p[0]); break;
        default: out.texels[i] = Pack(p[3], p[2], p[1], p[0]); break;
        }
    }
    return true;
}

bool ReadPng(const std::string& path, Image& out, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return error = "cannot read the PNG image " + path, false;
    // The header's sides are outside data: they are bounded before room is made for the texels.
    if (!SidesFit(image.width, image.height)) {
        png_image_free(&image);
        return error = "the PNG image " + path + TooLarge(), false;
    }
    // BGRA in memory is A8R8G8B8 read as a little-endian word.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return error = "cannot decode the PNG image " + path, false;
    }
    out.width = image.width;
    out.height = image.height;
    out.texels.resize(size_t(out.width) * out.height);
    for (size_t i = 0; i < out.texels.size(); ++i) out.texels[i] = tvk::LoadLE32(pixels.data() + 4 * i);
    return true;
}

Image HalfSize(const Image& image)
{
    Image out;
    out.width = std::max<uint32_t>(1, image.width / 2);
    out.height = std::max<uint32_t>(1, image.height / 2);
    out.texels.resize(size_t(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint32_t x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            const uint32_t y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
            const uint32_t box[4] = {image.at(x0, y0), image.at(x1, y0), image.at(x0, y1), image.at(x1, y1)};
            uint32_t texel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 2;
                for (uint32_t t : box) sum += Channel(t, shift);
                texel |= (sum / 4) << shift;
            }
            out.texels[size_t(y) * out.width + x] = texel;
        }
    }
    return out;
}

void CutOut(Image& image, uint32_t threshold)
{
    for (uint32_t& t : image.texels) t = (t >> 24) < threshold ? (t & 0x00FFFFFFu) : (t | kOpaque);
}

std::vector<uint8_t> EncodeLevel(const Image& image, Format format)
{
    std::vector<uint8_t> out;
    if (tvk::gfx::IsCompressedFormat(format)) {
        const uint32_t block_bytes = tvk::gfx::FormatBytes(format);
        const uint32_t bw = (image.width + 3) / 4, bh = (image.height + 3) / 4;
        out.resize(size_t(bw) * bh * block_bytes);
        for (uint32_t by = 0; by < bh; ++by) {
            for (uint32_t bx = 0; bx < bw; ++bx) {
                uint32_t texels[16];
                for (uint32_t i = 0; i < 16; ++i)
                    texels[i] = image.at(std::min(bx * 4 + i % 4, image.width - 1), std::min(by * 4 + i / 4, image.height - 1));
                tvk::gfx::EncodeDxtBlock(format, texels, out.data() + (size_t(by) * bw + bx) * block_bytes);
            }
        }
        return out;
    }
    for (uint32_t t : image.texels) {
        switch (format) {
        case Format::L8: out.push_back(uint8_t((Channel(t, 16) * 77 + Channel(t, 8) * 150 + Channel(t, 0) * 29) >> 8)); break;
        case Format::A8: out.push_back(uint8_t(t >> 24)); break;
        case Format::X8R8G8B8: t |= kOpaque; [[fallthrough]];
        default:
            out.resize(out.size() + 4);
            tvk::StoreLE32(out.data() + out.size() - 4, t);
        }
    }
    return out;
}

}  // namespace tex
