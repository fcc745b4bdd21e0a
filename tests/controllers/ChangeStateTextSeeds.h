// ChangeStateTextSeeds: state-request texts as level scripts pass them to "scChangeState", the
// seeds of the fuzz target (fuzz/corpus/controller_change_state/, each the text's bytes).
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

inline std::vector<NamedInput> ChangeStateTextSeeds()
{
    const struct {
        const char* name;
        std::string text;
    } texts[] = {
        {"walk_backward.txt", "walk;backward"},
        {"aim.txt", "aim"},
        {"crouch.txt", "crouch"},
        {"cover_lean.txt", "stand;cover_low;lean_left;noaim"},
        {"unknown_and_empty.txt", "nosuchstate;;RUN;"},
        {"long_name.txt", "walk;" + std::string(240, 'w') + ";forward"},
    };
    std::vector<NamedInput> seeds;
    for (const auto& text : texts) seeds.push_back({text.name, std::vector<uint8_t>(text.text.begin(), text.text.end())});
    return seeds;
}

}  // namespace tvk::test
