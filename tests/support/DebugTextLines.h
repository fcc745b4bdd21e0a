// DebugTextLines: the per-frame debug texts added since the buffer was last emptied, one string a
// record (the record's three-byte header left out).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DebugTexts.h"

namespace tvk::test {

inline std::vector<std::string> DebugTextLines()
{
    std::vector<std::string> out;
    for (int32_t at = 0; at < DebugTexts::s_text_buffer_offset;) {
        out.emplace_back(DebugTexts::s_text_buffer + at + 3);
        at += int32_t(out.back().size()) + 4;
    }
    return out;
}

}  // namespace tvk::test
