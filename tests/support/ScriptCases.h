// ScriptCases.h: table-driven script tests: each case is a chunk and either its results (through
// tostring, joined by ", ") or its exact error message.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "support/ScriptTestClasses.h"

namespace tvk::test {

struct ScriptCase {
    const char* code;
    bool ok;
    const char* expected;
};

inline void ExpectScriptCases(ScriptTestState& state, std::span<const ScriptCase> cases)
{
    for (const ScriptCase& c : cases) {
        const ScriptTestState::Result result = state.Run(c.code);
        EXPECT_EQ(result.ok, c.ok) << c.code << "\n  -> " << result.text;
        EXPECT_EQ(result.text, c.expected) << c.code;
    }
}

}  // namespace tvk::test
