// TexImage.h: the images tvk-tex makes: texel patterns, image files read into texels, the mip
// chain, and the levels in each texture format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace tex {

// The largest side of a texture, and of an image file read (a larger one is refused before room is
// made for its texels).
inline constexpr uint32_t kMaxSide = 4096;

// Texels A8R8G8B8, rows top first.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
    uint32_t at(uint32_t x, uint32_t y) const { return texels[size_t(y) * width + x]; }
};

// A source: a pattern kind and its words (as the recipe wrote them), or an image file.
struct Source {
    std::string kind;
    std::vector<std::string> args;
};

// Fills an image of the size from a pattern source; false with a message for bad arguments.
bool MakePattern(const Source& source, uint32_t width, uint32_t height, Image& out, std::string& error);
// Reads an image file (a TGA through the engine's TGAClass, relative to the data root; a PNG
// through libpng); false with a message, also for a side above kMaxSide.
bool ReadTga(const std::string& name, Image& out, std::string& error);
bool ReadPng(const std::string& path, Image& out, std::string& error);

// The next smaller mip level: each texel the rounded mean of a 2 x 2 box (edges clamped).
Image HalfSize(const Image& image);
// Texels whose alpha is below the threshold become fully transparent, the others opaque.
void CutOut(Image& image, uint32_t threshold);
// The level's bytes in the format (tightly packed rows, or 4 x 4 blocks through the engine's DXT
// encoder).
std::vector<uint8_t> EncodeLevel(const Image& image, tvk::gfx::Format format);

}  // namespace tex
