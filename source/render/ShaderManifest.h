// ShaderManifest.h: the sixteen shader files built from GLSL sources and a manifest that says
// which source, with which defines, makes each entry of each family table. The shader-file writer
// tvk-shd is a thin program over it.
//
// The manifest is text, one statement a line ('#' starts a comment):
//
//   [GLOB ...]                  the files the following lines fill: names such as "vs_pc_3h" or
//                               "ps_pc_ati_2n", '*' matching any run of characters
//   prelude PATH                a file (relative to the manifest) put before every program after
//                               the defines (of its "#define NAME VALUE" lines only those whose
//                               name the program's source mentions); its "#define NAME NUMBER"
//                               lines also name numbers for the key statements below
//   FAMILY INDEX SOURCE [NAME=VALUE ...]
//                               entry INDEX (or a range FIRST-LAST) of the family's table (Simple,
//                               Shadow, ZPass, Defer, Shade, Phong, Trees, Grass, LMap) in those
//                               files: the GLSL file SOURCE (relative to the manifest) after
//                               "#define NAME VALUE" lines; a later line for the same entry wins
//   FAMILY key=FIXED[+OPTIONAL] [extra=LIST] [uses=BITS] SOURCE [NAME=VALUE ...]
//                               the entries a pass reaches with the keys FIXED | s for every
//                               subset s of the bits 0-15 of OPTIONAL, through the family's index
//                               rule (render/ShaderIndex.h); in vertex files once for each extra
//                               value of LIST ("0-3,10"; default 0). FIXED, OPTIONAL and BITS are
//                               '|'-joined numbers or prelude names. Each program gets
//                               "#define KEY k" with k = the key AND BITS (default: all), so keys
//                               that differ only in bits a program ignores share one program
//
// Every program also gets the file's own defines: TVK_SHADER_MODEL (2 or 3), TVK_QUALITY (0, 1, 2
// for the last letter n, l, h of a pixel file, 1 and 2 for the vertex files' l and h), TVK_PIXEL
// (1 in pixel files) and, in pixel files, TVK_HW_SHADOW (1 in the "nv" files, whose shadow maps
// compare in the sampler; 0 in the "ati" files, which read depth values). Line comments, blank
// lines and indentation are dropped, so that programs fit the format's limit. A table is as long
// as its highest filled entry; entries below it without a program stay empty. Equal programs are
// stored once.
//
// Builds are as strict as the renderer: an entry outside the family's table, a program larger than
// the format allows, a source that cannot be read, an unknown name and (when a device is given) a
// program the device does not compile fail the build, naming the manifest line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tvk {
namespace gfx {
class Device;
}

struct ShaderFileLayout {
    std::string name;     // "vs_pc_3h"
    bool pixel = false;
    uint32_t model = 2;   // shader model
    uint32_t quality = 0;
    bool hardwareShadow = false;
};

// The sixteen files, vertex files first.
const std::vector<ShaderFileLayout>& ShaderFileLayouts();

class ShaderManifest {
public:
    bool Load(const std::string& path, std::string& error);
    // The nine tables of a file (programs per entry; empty strings for empty entries).
    bool BuildTables(const ShaderFileLayout& file, std::vector<std::vector<std::string>>& tables, std::string& error) const;

private:
    struct Entry {
        int line;
        std::vector<std::string> globs;
        uint32_t family, first, last;
        // Key statements: the keys, the extra values and the bits the programs see.
        bool byKey = false;
        uint32_t fixed = 0, optional = 0, uses = 0xFFFFFFFFu;
        std::vector<uint32_t> extras;
        std::string source;   // the GLSL text
        std::string prelude;  // the prelude's lines this source needs
        std::vector<std::pair<std::string, std::string>> defines;
    };
    bool ParseKeyWord(const std::string& word, Entry& entry, std::string& what) const;
    bool ParseBits(const std::string& text, uint32_t& value, std::string& what) const;
    bool ParsePrelude(const std::string& text);
    std::string PreludeFor(const std::string& source) const;
    std::string ProgramText(const ShaderFileLayout& file, const Entry& entry, const uint32_t* key) const;
    std::vector<Entry> m_entries;
    std::string m_prelude;
    std::map<std::string, uint32_t> m_names;
};

// Builds the sixteen files into `folder` (created when missing; each file written beside its
// final name and renamed over it). With a device, every distinct program is compiled on it first.
bool BuildShaderFiles(const std::string& manifest, const std::string& folder, gfx::Device* check, std::string& error);

}  // namespace tvk
