// tvk-ptd: writes a particle definition (".ptd") from a readable recipe, through the engine's own
// parameter layer and writer.
//
//   tvk-ptd RECIPE OUTPUT.ptd
//
// The recipe is a list of lines (blank lines and lines starting with '#' are skipped):
//   name "particles\demo\fire"              the definition's name; OUTPUT must end with it + ".ptd"
//   set "PARAMETER" "VALUE TEXT"            a parameter by its descriptor name ("speed type",
//                                           "orientation", "mesh" ...)
//   rows "PARAMETER"                        the table of an array parameter ("speed", "color" ...;
//                                           slots 26-34 by their type names, "Picture frames" ...);
//   row "CELL" "CELL" ...                   its rows follow, in the editor's text form (keys in
//                                           percent, rotation in degrees, texture cells in pixels)
//   emitter "TYPE NAME" "CHILD"             a new emitter emitting the definition CHILD (written
//                                           first); its rows follow as "row" lines
// The folder OUTPUT sits in, less the name's folders, is taken as the data root: children and
// textures are looked up there, and texture sizes come from their DDS headers (no device). What
// the parameter layer refuses, and unknown children, stop the tool: exit 1 with the recipe line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "particles/Emitters.h"
#include "particles/Holder.h"
#include "particles/Particle.h"
#include "particles/ParticleParameters.h"
#include "particles/TextureUV.h"
#include "platform/Roots.h"
#include "platform/gfx/DdsFile.h"

namespace {

// The quoted texts of a line, after its keyword.
bool Quoted(const std::string& line, std::string& keyword, std::vector<std::string>& texts)
{
    size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    keyword = line.substr(start, at - start);
    texts.clear();
    for (;;) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) return true;
        if (line[at] != '"') return false;
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos) return false;
        texts.push_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
    }
}

// A texture's size from its DDS header, read through the file layer.
bool DdsSize(const char* name, uint32_t& width, uint32_t& height)
{
    FileObject file(name, FOM_READ);
    if (!file.IsValid()) return false;
    std::vector<uint8_t> bytes(file.GetFileSize());
    if (file.Read(bytes.data(), uint32_t(bytes.size())) != int(bytes.size())) return false;
    tvk::gfx::DdsImage image;
    if (!tvk::gfx::ReadDds(bytes.data(), bytes.size(), image)) return false;
    width = image.width;
    height = image.height;
    return true;
}

// The table being filled: an array parameter of the definition, and its rows so far.
struct PendingRows {
    int index = -1;
    std::vector<std::vector<std::string>> rows;
};

bool Flush(Particle& particle, PendingRows& pending)
{
    if (pending.index < 0) return true;
    Holder* holder = particle.CollectHolders()[size_t(pending.index)];
    std::vector<const char*> grid;
    const int columns = holder ? holder->ColumnCnt() : 0;
    // Rotation is written in degrees and stored in turns.
    constexpr float kDegreesPerTurn = 360.0f;
    std::vector<std::string> cells;
    for (const auto& row : pending.rows) {
        if (int(row.size()) != columns) return false;
        for (size_t c = 0; c < row.size(); ++c) {
            if (pending.index == Particle::ROTATION && c > 0) {
                char turns[64];
                std::snprintf(turns, sizeof turns, "%.6f", double(std::strtof(row[c].c_str(), nullptr) / kDegreesPerTurn));
                cells.push_back(turns);
            } else cells.push_back(row[c]);
        }
    }
    for (const auto& cell : cells) grid.push_back(cell.c_str());
    for (int c = 0; c < columns; ++c) grid.push_back(nullptr);
    const bool done = holder && !pending.rows.empty() && particle.SetArrayParameter(pending.index, grid.data());
    pending = PendingRows();
    return done;
}

int Fail(const std::string& recipe, int line, const std::string& text, const char* why)
{
    std::fprintf(stderr, "%s:%d: %s: %s\n", recipe.c_str(), line, why, text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tvk-ptd RECIPE OUTPUT.ptd\n");
        return 1;
    }
    const std::string recipe = argv[1];
    std::string output = argv[2];
    std::ifstream in(recipe);
    if (!in) {
        std::fprintf(stderr, "tvk-ptd: cannot read %s\n", recipe.c_str());
        return 1;
    }
    TextureUV::SetSizeSource(DdsSize);
    // Every exit frees the definitions this run loaded.
    struct Teardown {
        ~Teardown() { Particle::Armageddon(); }
    } teardown;
    Particle* particle = Particle::CreateParticle();
    PendingRows pending;
    std::string text;
    int number = 0;
    bool named = false;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::string keyword;
        std::vector<std::string> args;
        if (text.find_first_not_of(' ') == std::string::npos || text[text.find_first_not_of(' ')] == '#') continue;
        if (!Quoted(text, keyword, args)) return Fail(recipe, number, text, "unreadable line");
        if (keyword == "row") {
            if (pending.index < 0) return Fail(recipe, number, text, "a row without a table");
            pending.rows.push_back(args);
            continue;
        }
        if (!Flush(*particle, pending)) return Fail(recipe, number - 1, text, "the rows before this line were refused");
        if (!named && keyword != "name") return Fail(recipe, number, text, "the recipe must name its definition first");
        if (keyword == "name" && args.size() == 1) {
            // The data root is the output's folder less the name's folders.
            std::string relative = args[0];
            for (char& c : relative)
                if (c == '\\') c = '/';
            relative += ".ptd";
            if (output.size() <= relative.size() || output.compare(output.size() - relative.size(), relative.size(), relative) != 0 ||
                output[output.size() - relative.size() - 1] != '/')
                return Fail(recipe, number, text, "the output does not end with the name");
            const std::string root = output.substr(0, output.size() - relative.size() - 1);
            tvk::platform::SetDataRoot(root);
            tvk::platform::SetUserRoot(root);
            if (!particle->SetParameter(tvk::particles::kNameParameter, args[0].c_str())) return Fail(recipe, number, text, "refused");
            named = true;
        } else if (keyword == "set" && args.size() == 2) {
            const int index = particle->FindParameter(args[0].c_str());
            if (index < 0 || !particle->SetParameter(index, args[1].c_str())) return Fail(recipe, number, text, "refused");
        } else if (keyword == "rows" && args.size() == 1) {
            int index = particle->FindArrayParameter(args[0].c_str());
            if (index < 0) index = particle->FindParameter(args[0].c_str());
            if (index < 0 || index >= Particle::kHolderCount || !particle->GetHolder(index)) return Fail(recipe, number, text, "no such table");
            pending.index = index;
        } else if (keyword == "emitter" && args.size() == 2) {
            int slot = -1;
            particle->InsertEmitParam(&slot);
            const int typeIndex = tvk::particles::kFirstEmitterParameter + 2 * slot;
            if (!particle->SetParameter(typeIndex, args[0].c_str()) || !particle->GetEmitter(slot))
                return Fail(recipe, number, text, "unknown emitter type");
            if (!particle->SetParameter(typeIndex + 1, args[1].c_str())) return Fail(recipe, number, text, "unknown child");
            pending.index = typeIndex;
        } else return Fail(recipe, number, text, "unknown line");
    }
    if (!Flush(*particle, pending)) return Fail(recipe, number, "", "the last rows were refused");
    if (!named) return Fail(recipe, number, "", "the recipe names no definition");
    const std::string path = std::string(particle->GetName()) + ".ptd";
    FileObject::CreatePathRecursive(path.c_str(), true);
    if (particle->ParticleSave(particle->GetName()) != 0) {
        std::fprintf(stderr, "tvk-ptd: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
