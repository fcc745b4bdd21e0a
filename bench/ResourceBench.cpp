// Benchmark of the resource loader: loading 2,000 small files and 20 large ones as resources
// through one load group (the I/O thread reads, the main thread runs frames until every
// resource has finished loading) against reading the same files directly with FileObject on one
// thread. The ratio shows what the loader's pipeline costs (or saves) over a plain read loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchScope.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "support/TestResources.h"
#include "support/TestSupport.h"

namespace {

constexpr int kSmallFiles = 2000;
constexpr size_t kSmallSize = 2 * 1024;
constexpr int kLargeFiles = 20;
constexpr size_t kLargeSize = 2 * 1024 * 1024;

// The files, written once into a temporary data root.
struct FileSet {
    FileSet()
    {
        std::vector<uint8_t> small(kSmallSize), large(kLargeSize);
        for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 31 + 7);
        for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i * 17 + 3);
        for (int i = 0; i < kSmallFiles; ++i) {
            names.push_back("small/s" + std::to_string(i) + ".bin");
            root.write(names.back(), small);
        }
        for (int i = 0; i < kLargeFiles; ++i) {
            names.push_back("large/l" + std::to_string(i) + ".bin");
            root.write(names.back(), large);
        }
    }

    tvk::test::TempDir root;
    std::vector<std::string> names;
};

// The files' data root, held for one run. One read of everything first: both cases then start
// from the same warm caches (the OS page cache and the path resolver's directory listings).
class FileSetRoot {
public:
    explicit FileSetRoot(const FileSet& files) : m_roots(files.root.path().string(), "")
    {
        for (const std::string& name : files.names) {
            FileObject file(name.c_str(), FOM_READ);
            std::vector<uint8_t> data(file.GetFileSize());
            if (!data.empty()) file.Read(data.data(), uint32_t(data.size()));
        }
    }

private:
    tvk::bench::RootsScope m_roots;
};

FileSet& LoadFiles()
{
    static FileSet files;
    return files;
}

size_t ExpectedBytes()
{
    return size_t(kSmallFiles) * kSmallSize + size_t(kLargeFiles) * kLargeSize;
}

void BM_LoadGroup(benchmark::State& state)
{
    FileSet& files = LoadFiles();
    FileSetRoot root(files);
    auto loader = std::make_unique<ResourceLoader>();
    for (auto _ : state) {
        tvk::test::TestResourceManager manager(*loader);
        const uint32_t group = loader->createLoadGroup(ResourceLoader::INVALID_GROUP_ID, ResourceLoader::INVALID_GROUP_ID, true);
        std::vector<SPtrReference<tvk::test::TestResource>> resources;
        resources.reserve(files.names.size());
        for (const std::string& name : files.names) resources.push_back(manager.loadAsync(name, group));
        while (loader->hasLoadGroup(group)) loader->advanceTime(0.0f);
        size_t bytes = 0;
        for (const auto& resource : resources) {
            if (resource->state() != ResourceOwner::State::Loaded) state.SkipWithError("a resource did not load");
            bytes += resource->bytes.size();
        }
        if (bytes != ExpectedBytes()) state.SkipWithError("wrong byte count");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ExpectedBytes()));
}

void BM_DirectReads(benchmark::State& state)
{
    FileSet& files = LoadFiles();
    FileSetRoot root(files);
    for (auto _ : state) {
        // Loaded data is kept until everything is loaded, as the resources keep theirs.
        std::vector<std::vector<uint8_t>> loaded;
        loaded.reserve(files.names.size());
        size_t bytes = 0;
        for (const std::string& name : files.names) {
            FileObject file(name.c_str(), FOM_READ);
            std::vector<uint8_t>& data = loaded.emplace_back(file.GetFileSize());
            if (!data.empty() && file.Read(data.data(), uint32_t(data.size())) != int(data.size()))
                state.SkipWithError("a read failed");
            bytes += data.size();
        }
        if (bytes != ExpectedBytes()) state.SkipWithError("wrong byte count");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ExpectedBytes()));
}

BENCHMARK(BM_LoadGroup)->Name("ours:load 2000 small + 20 large files")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectReads)->Name("peer:load 2000 small + 20 large files")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
