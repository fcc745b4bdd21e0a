// BenchAims.h: the ratio each case of ours aims at, declared beside its benchmarks, one line each:
//
//   TVK_BENCH_AIM("crc32/name16", 1.0);  // at or above zlib's speed
//
// The ratio is the one the table prints (the peer's time over ours: above 1, ours is faster), so
// "within 1.25x of the peer's time" is an aim of 1 / 1.25 = 0.8. The ratio table marks every case
// whose ratio falls below its aim.
#pragma once

#include <map>
#include <string>

namespace tvk::bench {

inline std::map<std::string, double>& Aims()
{
    static std::map<std::string, double> aims;
    return aims;
}

struct AimRegistration {
    AimRegistration(const char* case_name, double ratio) { Aims()[case_name] = ratio; }
};

}  // namespace tvk::bench

#define TVK_BENCH_AIM_JOIN2(a, b) a##b
#define TVK_BENCH_AIM_JOIN(a, b) TVK_BENCH_AIM_JOIN2(a, b)
#define TVK_BENCH_AIM(case_name, ratio) \
    static const ::tvk::bench::AimRegistration TVK_BENCH_AIM_JOIN(tvk_bench_aim_, __COUNTER__)(case_name, ratio)
