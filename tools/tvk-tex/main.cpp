// tvk-tex: writes the game's textures (DDS files, and Wii texture files for the Wii defaults) from
// a readable recipe, so that the demo data's textures are made by the project itself.
//
//   tvk-tex RECIPE OUTDIR
//
// A recipe lists textures; '#' starts a comment, blank lines are ignored:
//
//   texture PATH          a texture: its file under OUTDIR ('/' or '\'; ".dds", ".wit" for a
//                         Wii texture file, which must be DXT1 of one level, sides multiples of 8,
//                         or ".tga" for an 8-bit greyscale image, L8 of one level, top row first,
//                         as grass masks are read)
//     format NAME         A8R8G8B8 (default), X8R8G8B8, L8, A8, DXT1, DXT3 or DXT5
//     size W H            1 to 4096 each (a cube map's faces are square); an image file's own
//                         size when not given
//     levels N | full     mip levels, each a 2 x 2 box filter of the one above (default full: down
//                         to 1 x 1)
//     cube                a cube map: six faces of the same image
//     cutout T            DXT1: texels whose alpha is below T (0-255, default 128) become
//                         transparent, the others opaque
//     source KIND ARGS    what the texels are (colours are hex AARRGGBB):
//       solid C
//       checker C1 C2 CELL                 squares of CELL texels
//       gradient C1 C2 horizontal|vertical
//       noise C1 C2 SEED SCALE             smooth value noise of cells SCALE texels wide
//       planks C1 C2 COUNT SEED            COUNT planks with grain, C2 in the gaps
//       bricks C1 C2 WIDTH HEIGHT MORTAR   a running bond, mortar C2
//       radial C1 C2                       C1 at the centre falling to C2 at the edge
//       frame C1 C2 WIDTH                  C1 within WIDTH texels of the edges (corners rounded,
//                                          transparent beyond), C2 inside
//       scope C1 C2 WIDTH                  C1 outside the centred disc that fills the texture,
//                                          transparent inside it, cross hairs of C2 WIDTH texels
//                                          wide through the centre
//       ring C1 C2 WIDTH GAP               C1 on a ring WIDTH texels wide inside the centred disc,
//                                          broken by four gaps GAP texels wide across the centre
//                                          lines (0: none), C2 elsewhere (a sight's ring)
//       arc C1 C2 WIDTH DEGREES TOWARDS    C1 on such a ring within DEGREES centred on TOWARDS
//                                          (degrees clockwise from the top), fading towards its
//                                          ends, C2 elsewhere
//       arrow C1 C2 TOWARDS                a dart-shaped arrowhead of C1 on C2, pointing TOWARDS
//                                          (degrees clockwise from the top)
//       bullseye C1 C2 C3 C4               a shooting target's rings, hard-edged: C4 within a sixth
//                                          of the side from the centre, C3 within a third, C2 in
//                                          the disc that fills the texture, C1 outside
//       compass C1 C2 C3                   a heading strip in eight rows of 45 degrees (the
//                                          HUD's compass): ticks of C1 every 15, 45 and 90
//                                          degrees over C2, north's tick in C3
//       normal STRENGTH KIND ARGS          a normal map from the luminance of a pattern as height
//       tga FILE | png FILE                an image file beside the recipe (TGA through the
//                                          engine's reader, PNG through libpng)
//   end
//
// Each texture is written beside its name, read back through the engine's DDS reader (a Wii file
// through the engine's Wii conversion first) and checked for its format, size, levels and faces,
// then renamed into place (a write or rename that fails leaves no temporary file); the same recipe
// always writes the same bytes. Anything the engine's reader would refuse is refused, and so is an
// image file with a side above 4096. Exit status 0, or 1 with a message naming the recipe's line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TexImage.h"
#include "files/TGAClass.h"
#include "files/TextureConversion.h"
#include "platform/Roots.h"
#include "platform/gfx/DdsFile.h"

namespace {

namespace fs = std::filesystem;
using tvk::gfx::Format;

using tex::kMaxSide;
constexpr uint32_t kDefaultCutout = 128;
constexpr uint32_t kWiiTile = 8;
constexpr uint8_t kTgaGreyscale = 3;

struct Texture {
    int line = 0;
    std::string path;
    Format format = Format::A8R8G8B8;
    uint32_t width = 0, height = 0;
    uint32_t levels = 0;  // 0: the full chain
    bool cube = false;
    uint32_t cutout = kDefaultCutout;
    tex::Source source;
};

const struct {
    const char* name;
    Format format;
} kFormats[] = {{"A8R8G8B8", Format::A8R8G8B8}, {"X8R8G8B8", Format::X8R8G8B8}, {"L8", Format::L8},
                {"A8", Format::A8},             {"DXT1", Format::DXT1},         {"DXT3", Format::DXT3},
                {"DXT5", Format::DXT5}};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tvk-tex: %s\n", message.c_str());
    return 1;
}

bool Whole(std::istringstream& words, uint32_t low, uint32_t high, uint32_t& out)
{
    long long value = 0;
    if (!(words >> value) || value < low || value > high) return false;
    out = uint32_t(value);
    return true;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Reads the recipe; false with a message naming the line.
bool ParseRecipe(std::istream& in, std::vector<Texture>& out, std::string& error)
{
    std::string text;
    Texture* current = nullptr;
    for (int line = 1; std::getline(in, text); ++line) {
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::string word;
        if (!(words >> word)) continue;
        auto bad = [&](const std::string& what) {
            error = "line " + std::to_string(line) + ": " + what;
            return false;
        };
        if (word == "texture") {
            if (current) return bad("\"texture\" before \"end\"");
            out.emplace_back();
            current = &out.back();
            current->line = line;
            if (!(words >> current->path)) return bad("texture without a path");
            for (char& c : current->path)
                if (c == '\\') c = '/';
            if (current->path.find("..") != std::string::npos || current->path[0] == '/')
                return bad("the path must stay inside OUTDIR");
            if (!EndsWith(current->path, ".dds") && !EndsWith(current->path, ".wit") && !EndsWith(current->path, ".tga"))
                return bad("a .dds, .wit or .tga path");
            continue;
        }
        if (!current) return bad("\"" + word + "\" outside a texture");
        bool ok = true;
        if (word == "end") {
            if (current->source.kind.empty()) return bad("texture without a source");
            current = nullptr;
        } else if (word == "format") {
            std::string name;
            ok = bool(words >> name);
            bool known = false;
            for (const auto& f : kFormats)
                if (name == f.name) current->format = f.format, known = true;
            ok = ok && known;
        } else if (word == "size") {
            ok = Whole(words, 1, kMaxSide, current->width) && Whole(words, 1, kMaxSide, current->height);
        } else if (word == "levels") {
            std::string levels;
            ok = bool(words >> levels);
            if (ok && levels != "full") {
                std::istringstream number(levels);
                ok = Whole(number, 1, 32, current->levels);
            }
        } else if (word == "cube") {
            current->cube = true;
        } else if (word == "cutout") {
            ok = Whole(words, 0, 256, current->cutout);
        } else if (word == "source") {
            ok = bool(words >> current->source.kind);
            for (std::string arg; words >> arg;) current->source.args.push_back(arg);
        } else {
            return bad("unknown directive \"" + word + "\"");
        }
        std::string rest;
        if (!ok || (word != "source" && words >> rest)) return bad("bad \"" + word + "\"");
    }
    if (current) return error = "texture at line " + std::to_string(current->line) + " has no \"end\"", false;
    return true;
}

uint32_t FullChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

// An uncompressed greyscale TGA (type 3), rows top first, written by the engine's header writer.
std::vector<uint8_t> GreyscaleTga(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
{
    TGAHeaderStruct header;
    header.imageType = kTgaGreyscale;
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    header.bitsPerPixel = 8;
    header.descriptor = TGAClass::kTopLeft;
    std::vector<uint8_t> bytes(TGAClass::kHeaderSize);
    TGAClass::WriteHeader(header, bytes.data());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// The file's bytes; false with a message.
bool Build(const Texture& texture, const fs::path& recipeFolder, std::vector<uint8_t>& file, uint32_t& levels,
           std::string& error)
{
    tex::Image image;
    const tex::Source& source = texture.source;
    if (source.kind == "tga" || source.kind == "png") {
        if (source.args.size() != 1) return error = source.kind + " FILE", false;
        const bool read = source.kind == "tga" ? tex::ReadTga(source.args[0], image, error)
                                               : tex::ReadPng((recipeFolder / source.args[0]).string(), image, error);
        if (!read) return false;
        if (texture.width && (texture.width != image.width || texture.height != image.height))
            return error = "the image's size differs from \"size\"", false;
    } else {
        if (!texture.width) return error = "a pattern needs \"size\"", false;
        if (!tex::MakePattern(source, texture.width, texture.height, image, error)) return false;
    }
    if (texture.cube && image.width != image.height) return error = "a cube map's faces are square", false;
    levels = texture.levels ? texture.levels : FullChain(image.width, image.height);
    if (levels > FullChain(image.width, image.height)) return error = "more levels than the size allows", false;
    if (texture.format == Format::DXT1) tex::CutOut(image, texture.cutout);

    std::vector<std::vector<uint8_t>> data;
    tex::Image level = image;
    for (uint32_t i = 0; i < levels; ++i) {
        data.push_back(tex::EncodeLevel(level, texture.format));
        level = tex::HalfSize(level);
    }
    if (EndsWith(texture.path, ".tga")) {
        if (texture.format != Format::L8 || levels != 1 || texture.cube || image.width > 0xFFFF ||
            image.height > 0xFFFF)
            return error = "a TGA image is L8 of one level", false;
        file = GreyscaleTga(image.width, image.height, data[0]);
        return true;
    }
    const uint32_t faces = texture.cube ? 6 : 1;
    std::vector<const uint8_t*> pointers;
    for (uint32_t face = 0; face < faces; ++face)
        for (const auto& d : data) pointers.push_back(d.data());
    file = tvk::gfx::WriteDds(texture.format, image.width, image.height, levels, faces, pointers.data());
    if (file.empty()) return error = "the format cannot be written", false;

    if (EndsWith(texture.path, ".wit")) {
        if (texture.format != Format::DXT1 || levels != 1 || texture.cube || image.width % kWiiTile ||
            image.height % kWiiTile)
            return error = "a Wii texture is DXT1 of one level with sides that are multiples of 8", false;
        uint8_t* wii = nullptr;
        int32_t size = 0;
        ConvertDXT1ToWiiDXT1(&wii, &size, file.data(), int32_t(file.size()));
        if (!wii) return error = "the Wii conversion refused the image", false;
        file.assign(wii, wii + size);
        delete[] wii;
    }
    return true;
}

// Reads the written bytes back as the engine does; false with a message when they differ from
// the recipe.
bool Verify(const Texture& texture, const std::vector<uint8_t>& file, uint32_t levels, std::string& error)
{
    if (EndsWith(texture.path, ".tga")) {
        if (file.size() < TGAClass::kHeaderSize) return error = "the TGA header is cut short", false;
        const TGAHeaderStruct header = TGAClass::ParseHeader(file.data());
        if (header.imageType != kTgaGreyscale || header.bitsPerPixel != 8 ||
            (texture.width && (header.width != texture.width || header.height != texture.height)) ||
            file.size() != TGAClass::kHeaderSize + TGAClass::ImageBytes(header))
            return error = "the TGA reads back differently", false;
        return true;
    }
    std::vector<uint8_t> dds = file;
    if (EndsWith(texture.path, ".wit")) {
        uint8_t* converted = nullptr;
        uint32_t size = 0;
        if (!ConvertTextureWii2DDS(file.data(), int32_t(file.size()), &converted, &size))
            return error = "the engine's Wii conversion refuses the file", false;
        dds.assign(converted, converted + size);
        delete[] converted;
    }
    tvk::gfx::DdsImage image;
    if (!tvk::gfx::ReadDds(dds.data(), dds.size(), image)) return error = "the engine's DDS reader refuses the file", false;
    const bool cube = image.kind == tvk::gfx::DdsImage::Kind::Cube;
    if (image.format != texture.format || image.levelCount != levels || cube != texture.cube ||
        image.faceCount != (texture.cube ? 6u : 1u))
        return error = "the file reads back differently", false;
    return true;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return Fail("usage: tvk-tex RECIPE OUTDIR");
    const fs::path recipePath = argv[1], outDir = argv[2];
    std::ifstream in(recipePath);
    if (!in) return Fail("cannot read " + recipePath.string());
    std::vector<Texture> textures;
    std::string error;
    if (!ParseRecipe(in, textures, error)) return Fail(recipePath.string() + ": " + error);
    // TGA sources are read through the engine's file layer, relative to the recipe's folder.
    const fs::path folder = fs::absolute(recipePath).parent_path();
    tvk::platform::SetDataRoot(folder.string());

    for (const Texture& texture : textures) {
        const std::string where = recipePath.string() + ": texture at line " + std::to_string(texture.line) + " (" +
                                  texture.path + "): ";
        std::vector<uint8_t> file;
        uint32_t levels = 0;
        if (!Build(texture, folder, file, levels, error) || !Verify(texture, file, levels, error)) return Fail(where + error);
        const fs::path target = outDir / texture.path;
        std::error_code code;
        fs::create_directories(target.parent_path(), code);
        const fs::path temporary = target.string() + ".tmp";
        std::string failure;
        if (!WriteFile(temporary, file)) failure = "cannot write " + temporary.string();
        else if (fs::rename(temporary, target, code); code) failure = "cannot rename into " + target.string();
        if (!failure.empty()) {
            // Only a file: a folder of that name was never this tool's.
            if (fs::is_regular_file(fs::symlink_status(temporary, code))) fs::remove(temporary, code);
            return Fail(where + failure);
        }
    }
    return 0;
}
