// BenchSmoke.h: the smoke run of `make test` (every benchmark once, briefly, to catch one that
// crashes or reports an error; no figure is read from it). The test sets TVK_BENCH_SMOKE; there
// a benchmark's fixed counts of repetitions and iterations drop to one, so that each case does
// the work of one iteration, with its checks, once. `make bench` measures with the counts given.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace tvk::bench {

inline bool SmokeRun()
{
    static const bool smoke = std::getenv("TVK_BENCH_SMOKE") != nullptr;
    return smoke;
}

// The repetitions of a case: `count` when measuring, one in the smoke run.
inline int Repeats(int count) { return SmokeRun() ? 1 : count; }

// The fixed iteration count of a case: `count` when measuring, one in the smoke run.
inline benchmark::IterationCount FixedIterations(benchmark::IterationCount count) { return SmokeRun() ? 1 : count; }

}  // namespace tvk::bench
