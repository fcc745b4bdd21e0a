// The main of every test program. A test program holds the tests of one area (every
// tests/<area>/*_test.cpp), and ctest runs the tests of each source file in a process of its own:
//
//   test_<area> --tvk_source=<area>/<name>_test.cpp
//
// runs exactly the tests defined in that file, as if it were a program of its own. Several files,
// separated by commas, run together in one process (the quick files of an area share one start of
// the program, which costs a second or more under the sanitizers). Without --tvk_source the
// program runs every test of the area (GoogleTest's own flags work as usual).
//
// Two files of one program that define a test of the same full name would each run the other's
// test under the name filter; the program refuses to run at all then, naming both files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kSourceFlag[] = "--tvk_source=";

// True when `file` (as the compiler spelled the test's source) names `wanted` ("core/x_test.cpp"):
// the whole of `wanted` ends the path, after a '/'.
bool NamesSource(const std::string& file, const std::string& wanted)
{
    if (file.size() <= wanted.size()) return false;
    return file.compare(file.size() - wanted.size(), wanted.size(), wanted) == 0 &&
           file[file.size() - wanted.size() - 1] == '/';
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    std::string source;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSourceFlag, sizeof(kSourceFlag) - 1) == 0) {
            source = argv[i] + sizeof(kSourceFlag) - 1;
            std::istringstream list(source);
            for (std::string one; std::getline(list, one, ',');)
                if (!one.empty()) sources.push_back(one);
        } else {
            std::fprintf(stderr, "unknown argument \"%s\" (expected %s<area>/<name>_test.cpp)\n", argv[i], kSourceFlag);
            return 2;
        }
    }
    if (!source.empty() && GTEST_FLAG_GET(filter) != "*") {
        std::fprintf(stderr, "%s and a test filter cannot be combined: run the program without %s to filter\n",
                     kSourceFlag, kSourceFlag);
        return 2;
    }

    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    std::map<std::string, std::string> file_of_test;
    std::set<std::string> sources_found;
    std::string filter;
    bool clash = false;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& info = *suite.GetTestInfo(j);
            const std::string name = std::string(info.test_suite_name()) + "." + info.name();
            const auto [known, fresh] = file_of_test.emplace(name, info.file());
            if (!fresh && known->second != info.file()) {
                std::fprintf(stderr, "the test %s is defined in both %s and %s: rename one\n", name.c_str(),
                             known->second.c_str(), info.file());
                clash = true;
            }
            for (const std::string& wanted : sources) {
                if (!NamesSource(info.file(), wanted)) continue;
                filter += (filter.empty() ? "" : ":") + name;
                sources_found.insert(wanted);
            }
        }
    }
    if (clash) return 1;
    if (!source.empty()) {
        bool missing = sources.empty();
        for (const std::string& wanted : sources) {
            if (sources_found.count(wanted)) continue;
            std::fprintf(stderr, "no test of this program is defined in %s\n", wanted.c_str());
            missing = true;
        }
        if (missing) return 1;
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
