// The benchmark program's main: runs every registered benchmark, then prints each of ours beside
// its peer with the ratio.
//
// Naming rule: a benchmark of ours is named "ours:<case>" and the peer doing the same work
// "peer:<case>" (Google Benchmark appends "/<arg>" for arguments; that suffix is part of the case).
// A ratio above 1 means ours is faster.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // A benchmark with repetitions is represented by its median.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            std::string name = run.run_name.str();
            double ns = run.GetAdjustedRealTime();
            bool ours = name.rfind("ours:", 0) == 0;
            if (!ours && name.rfind("peer:", 0) != 0) continue;
            Case& c = m_cases[name.substr(5)];
            if (median || !(ours ? c.ours_median : c.peer_median)) (ours ? c.ours : c.peer) = ns;
            if (median) (ours ? c.ours_median : c.peer_median) = true;
        }
    }

    void PrintRatios() const
    {
        std::printf("\n%-56s %14s %14s %8s\n", "case", "ours", "peer", "ratio");
        for (const auto& [name, c] : m_cases) {
            if (c.ours <= 0 || c.peer <= 0) continue;
            std::printf("%-56s %14.1f %14.1f %7.2fx\n", name.c_str(), c.ours, c.peer, c.peer / c.ours);
        }
        std::printf("(time per iteration in ns; ratio = peer time / our time, above 1 means ours is faster)\n");
    }

private:
    struct Case {
        double ours = 0;
        double peer = 0;
        bool ours_median = false;
        bool peer_median = false;
    };
    std::map<std::string, Case> m_cases;
};

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions of different benchmarks take turns, so that load from other work on the machine
    // falls on ours and on the peer alike.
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
    return 0;
}
