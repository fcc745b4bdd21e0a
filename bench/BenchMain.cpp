// The benchmark program's main: runs every registered benchmark, then prints each of ours beside
// its peer with the ratio.
//
// Naming rule: a benchmark of ours is named "ours:<case>" and the peer doing the same work
// "peer:<case>" (Google Benchmark appends "/<arg>" for arguments; that suffix is part of the case).
// A ratio above 1 means ours is faster. A case whose ratio falls below the aim declared beside its
// benchmarks (BenchAims.h) is marked in the table.
//
// The program ends with status 1 when any benchmark reported an error, so that the smoke run of
// `make test` (every benchmark once, briefly) fails on a broken benchmark.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchAims.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                ++m_errors;
                continue;
            }
            // A benchmark with repetitions is represented by its median.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            // The case without the decorations the library adds ("/repeats:5", "/real_time").
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            // In ns whatever unit the benchmark reports in, so that ours and the peer compare.
            double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            bool ours = name.rfind("ours:", 0) == 0;
            if (!ours && name.rfind("peer:", 0) != 0) continue;
            Case& c = m_cases[name.substr(5)];
            if (median || !(ours ? c.ours_median : c.peer_median)) (ours ? c.ours : c.peer) = ns;
            if (median) (ours ? c.ours_median : c.peer_median) = true;
        }
    }

    void PrintRatios() const
    {
        const std::map<std::string, double>& aims = tvk::bench::Aims();
        std::printf("\n%-56s %14s %14s %8s %7s\n", "case", "ours", "peer", "ratio", "aim");
        int below = 0;
        for (const auto& [name, c] : m_cases) {
            if (c.ours <= 0 || c.peer <= 0) continue;
            const double ratio = c.peer / c.ours;
            std::printf("%-56s %14.1f %14.1f %7.2fx", name.c_str(), c.ours, c.peer, ratio);
            const auto aim = aims.find(name);
            if (aim != aims.end()) {
                std::printf(" %6.2fx%s", aim->second, ratio < aim->second ? "  BELOW AIM" : "");
                if (ratio < aim->second) ++below;
            }
            std::printf("\n");
        }
        std::printf("(time per iteration in ns; ratio = peer time / our time, above 1 means ours is faster;\n"
                    " %d case(s) below their aim)\n", below);
        if (m_errors) std::printf("%d benchmark run(s) reported an error\n", m_errors);
    }

    int errors() const { return m_errors; }

private:
    struct Case {
        double ours = 0;
        double peer = 0;
        bool ours_median = false;
        bool peer_median = false;
    };
    std::map<std::string, Case> m_cases;
    int m_errors = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions of different benchmarks take turns, so that load from other work on the machine
    // falls on ours and on the peer alike.
    // Freed memory stays with the heap and blocks up to the largest size the allocator allows come
    // from it: otherwise whether a run's buffers are fresh pages (a page fault for each, on every
    // iteration) depends on where the cases run before it left the heap's top, which made the same
    // loop several times slower in one order than in another.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = int(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return reporter.errors() ? 1 : 0;
}
