// ThreadTests.h: what the tests of threaded code share: wait results printed by name in failure
// messages, and the time limit that only keeps a faulty test from hanging.
#pragma once

#include <cstdint>
#include <ostream>

#include "foundation/SemaState.h"
#include "foundation/Thread.h"

// GoogleTest finds these beside the enumerations (global namespace).
inline void PrintTo(SemaState state, std::ostream* os) { *os << "SemaState " << static_cast<int>(state); }
inline void PrintTo(ThreadState state, std::ostream* os) { *os << "ThreadState " << static_cast<int>(state); }

namespace tvk::test {

// Long enough never to run out on a loaded machine; only guards against hanging on a fault.
constexpr uint32_t kHangGuardMs = 20000;

}  // namespace tvk::test
