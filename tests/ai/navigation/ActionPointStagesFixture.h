// ActionPointStagesFixture: action-point definition files for the stage tests and the seeds of
// the definition fuzz target (fuzz/corpus/action_point_def/, each a definition file).
//
// The fixture's definitions: twelve stages, "g0" to "g9" the general ones and "ap_low" and
// "ap_wall" the packs; "g0" and "g1" come before any "file", "g2" to "g9" take "anims/general.def"
// and the packs "anims/packs.def". Three action positions ("front", "left", "right") and two
// attack positions: "peek_low" puts a character in "ap_low"; "peek_wall" in "ap_wall" and reuses
// the line of fire of "peek_low". Command names are in mixed case, and an unknown command and
// entries without a second parameter stand between the others.
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

inline std::string ActionPointFixtureDef()
{
    return "/ the tests' action points\n"
           "#stages\n{\n"
           "name = g0, General 0\nNAME = g1, General 1\n"
           "file = anims/general.def\n"
           "name = g2, General 2\nname = g3, General 3\nname = g4, General 4\nname = g5, General 5\n"
           "sound = ignored\nname = g6, General 6\nname = g7, General 7\nname = g8, General 8\n"
           "name = lonely\nname = g9, General 9\n"
           "File = anims/low.def\n"
           "name = ap_low, Low cover\n"
           "file = anims/wall.def\n"
           "name = ap_wall, Wall cover\n"
           "}\n"
           "#action_pos_names\n{\nname = front, Front\nname = left, Left\nname = , Nobody\nname = right, Right\n}\n"
           "#attack_pos_names\n{\n"
           "name = peek_low, Peek over, AP_LOW\n"
           "name = peek_wall, Peek round, ap_wall, PEEK_LOW\n"
           "}\n";
}

// A definitions file with `stages` stages and `actions` and `attacks` positions of each kind,
// named "s<i>", "a<i>" and "k<i>".
inline std::string ActionPointCountsDef(int stages, int actions, int attacks)
{
    std::string text = "#stages\n{\n";
    for (int i = 0; i < stages; ++i) text += "name = s" + std::to_string(i) + ", pack" + std::to_string(i) + "\n";
    text += "}\n#action_pos_names\n{\n";
    for (int i = 0; i < actions; ++i) text += "name = a" + std::to_string(i) + ", A" + std::to_string(i) + "\n";
    text += "}\n#attack_pos_names\n{\n";
    for (int i = 0; i < attacks; ++i) text += "name = k" + std::to_string(i) + ", K" + std::to_string(i) + ", s10\n";
    return text + "}\n";
}

// Names of 63 characters and of 64 (one too many for their buffers) in every kind of entry.
inline std::string ActionPointLongNamesDef()
{
    const std::string fits(63, 'f'), too_long(64, 'x');
    return "#stages\n{\nname = " + fits + ", fitting\nname = " + too_long + ", long stage\n" + "name = packed, " +
           too_long + "\nfile = anims/" + too_long + "\nname = after, After\n}\n" +
           "#action_pos_names\n{\nname = " + too_long + ", Long\nname = front, Front\n}\n" +
           "#attack_pos_names\n{\nname = peek, Peek, " + too_long + "\nname = wall, Wall, after, " + too_long +
           "\n}\n";
}

// The seeds built here; the corpus also holds "demo.def", a copy of the demo's definitions.
inline std::vector<NamedInput> ActionPointDefSeeds()
{
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    return {{"fixture.def", bytes(ActionPointFixtureDef())},
            {"counts.def", bytes(ActionPointCountsDef(30, 20, 20))},
            {"long_names.def", bytes(ActionPointLongNamesDef())}};
}

}  // namespace tvk::test
