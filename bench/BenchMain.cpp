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
            std::string name = run.benchmark_name();
            // Repeated benchmarks (noisy ones) compare by their median: "name/repeats:N_median".
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                name = name.substr(0, name.rfind("/repeats:"));
            } else if (run.run_type != Run::RT_Iteration || name.find("/repeats:") != std::string::npos) {
                continue;
            }
            double ns = run.GetAdjustedRealTime();
            if (name.rfind("ours:", 0) == 0) m_cases[name.substr(5)].ours = ns;
            else if (name.rfind("peer:", 0) == 0) m_cases[name.substr(5)].peer = ns;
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
