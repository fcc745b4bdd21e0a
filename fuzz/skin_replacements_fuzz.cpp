// Fuzz target: a level's skin-replacement table. Every replacement maps a skin file to another of
// the skins folder, the first one of a skin path is the answer for it in any letter case, and the
// table empties again.
#include <strings.h>

#include <string>

#include "actors/ActorSkin.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

bool InFuzzSkinsFolder(const std::string& path)
{
    const std::string folder = "models\\actors\\skins\\";
    return path.compare(0, folder.size(), folder) == 0 && path.size() >= folder.size() + 4 &&
           path.compare(path.size() - 4, 4, ".def") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("skin_replacements", "models/actors/skins/fuzzyard.def", data, size);
    ActorSkin::LoadReplacementTable("maps\\demo\\fuzzyard.qew");
    const auto& replacements = ActorSkin::GetReplacements();
    for (const ActorSkin::Replacement& replacement : replacements) {
        Require(InFuzzSkinsFolder(replacement.skin) && InFuzzSkinsFolder(replacement.alternative));
        const std::string found = ActorSkin::GetAlternativeSkin(replacement.skin.c_str());
        // The first replacement of that skin (in any case) answers.
        for (const ActorSkin::Replacement& first : replacements)
            if (strcasecmp(first.skin.c_str(), replacement.skin.c_str()) == 0) {
                Require(found == first.alternative);
                break;
            }
    }
    ActorSkin::DestroyAll();
    Require(ActorSkin::GetReplacements().empty());
    return 0;
}
