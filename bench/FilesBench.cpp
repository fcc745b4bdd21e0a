// Reading archive members through FileObject against plain read() of the same stored bytes, and
// LZSS block decoding against zlib's inflate of the same blocks.
//
// The archive (about 64 MB: 256 members of 256 KB, every other one packed) is written into a
// temporary folder when the first benchmark of this file runs; both sides read it hot from the
// page cache. "read_*_members" reads every unpacked (or packed) member once per iteration: ours
// opens each by name through the virtual file system (lookup, shadowing test, unpacking), the peer
// reads the member's stored bytes at their known offset from one open file descriptor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchScope.h"
#include "BenchSmoke.h"
#include "files/FileLibraryFormat.h"
#include "files/FileLibraryWriter.h"
#include "files/FileObject.h"
#include "files/LZSSClass.h"
#include "support/ArchiveBuilder.h"
#include "support/TestSupport.h"

namespace {

constexpr int kMembers = 256;
constexpr int kMembersPerFolder = 32;
constexpr uint32_t kMemberSize = 256 * 1024;
constexpr int kDecodeBlocks = 64;

struct Member {
    std::string path;
    uint32_t offset;
    uint32_t stored;
    uint32_t size;
};

struct BenchArchive {
    tvk::test::TempDir data;
    tvk::test::TempDir user;
    std::string file;
    std::vector<Member> unpacked;
    std::vector<Member> packed;

    BenchArchive()
    {
        file = (data.path() / "bench.tvk").string();
        FILE* out = std::fopen(file.c_str(), "wb");
        FileLibraryWriter writer([out](const uint8_t* bytes, size_t n) { return std::fwrite(bytes, 1, n, out) == n; });
        for (int i = 0; i < kMembers; ++i) {
            // Packing the archive is most of the smoke run's cost; there each folder keeps its first
            // two members, one stored and one packed, which take every path the full set does.
            if (tvk::bench::SmokeRun() && i % kMembersPerFolder >= 2) continue;
            bool pack = i % 2 == 1;
            char path[64];
            std::snprintf(path, sizeof path, "data\\set%02d\\member%03d.bin", i / kMembersPerFolder, i);
            std::vector<uint8_t> bytes = tvk::test::PatternBytes(kMemberSize, uint32_t(i), pack);
            writer.AddMember(path, bytes.data(), bytes.size(), pack, false);
        }
        writer.Finish();
        std::fclose(out);
        for (const FileLibraryWriter::MemberInfo& m : writer.Members()) {
            Member member{m.path, m.entry.offset, m.entry.stored_size, m.entry.unpacked_size};
            (m.entry.flags & tvk::archive::kMemberPacked ? packed : unpacked).push_back(member);
        }
        // Folders of a real data root are old; a folder changed moments ago makes every missed
        // lookup read it again (its time stamp cannot prove that nothing changed since).
        auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(data.path(), old);
        std::filesystem::last_write_time(user.path(), old);
    }
};

BenchArchive& Archive()
{
    static BenchArchive archive;
    return archive;
}

// The archive's roots and its mount, held for one run.
class MountedArchive {
public:
    MountedArchive() : m_roots(Archive().data.path().string(), Archive().user.path().string())
    {
        FileObject::ResetFileLibrary();
        FileObject::AddFileLibrary("bench.tvk", 0);
    }
    ~MountedArchive() { FileObject::ResetFileLibrary(); }
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

private:
    tvk::bench::RootsScope m_roots;
};

void OursRead(benchmark::State& state, bool packed)
{
    MountedArchive mounted;
    const std::vector<Member>& members = packed ? Archive().packed : Archive().unpacked;
    std::vector<uint8_t> buffer(kMemberSize);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const Member& m : members) {
            FileObject file(m.path.c_str(), FOM_READ);
            int n = file.Read(buffer.data(), file.GetFileSize());
            if (n != int(m.size)) state.SkipWithError("short member read");
            bytes += n;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
}

void PeerRead(benchmark::State& state, bool packed)
{
    const std::vector<Member>& members = packed ? Archive().packed : Archive().unpacked;
    std::vector<uint8_t> buffer(kMemberSize + tvk::archive::kBlockSize * 2);
    int64_t bytes = 0;
    for (auto _ : state) {
        int fd = ::open(Archive().file.c_str(), O_RDONLY);
        for (const Member& m : members) {
            ::lseek(fd, off_t(m.offset), SEEK_SET);
            ssize_t n = ::read(fd, buffer.data(), m.stored);
            if (n != ssize_t(m.stored)) state.SkipWithError("short plain read");
            bytes += m.stored;
        }
        ::close(fd);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
}

void OursReadUnpacked(benchmark::State& state) { OursRead(state, false); }
void PeerReadUnpacked(benchmark::State& state) { PeerRead(state, false); }
void OursReadPacked(benchmark::State& state) { OursRead(state, true); }
void PeerReadPacked(benchmark::State& state) { PeerRead(state, true); }

// Text-like blocks of the size archives pack.
std::vector<std::vector<uint8_t>> DecodeInput()
{
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 0; i < kDecodeBlocks; ++i)
        blocks.push_back(tvk::test::PatternBytes(tvk::archive::kBlockSize, uint32_t(1000 + i), true));
    return blocks;
}

void OursDecode(benchmark::State& state)
{
    auto coder = std::make_unique<LZSSClass>();
    std::vector<std::vector<uint8_t>> code;
    for (const std::vector<uint8_t>& block : DecodeInput()) {
        std::vector<uint8_t> c(LZSSClass::EncodeBound(uint32_t(block.size())));
        c.resize(coder->Encode(c.data(), block.data(), uint32_t(block.size())));
        code.push_back(std::move(c));
    }
    std::vector<uint8_t> out(tvk::archive::kBlockSize);
    for (auto _ : state) {
        for (const std::vector<uint8_t>& c : code)
            benchmark::DoNotOptimize(coder->Decode(out.data(), uint32_t(out.size()), c.data(), uint32_t(c.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDecodeBlocks * tvk::archive::kBlockSize);
}

void PeerDecode(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> code;
    for (const std::vector<uint8_t>& block : DecodeInput()) {
        uLongf size = compressBound(uLong(block.size()));
        std::vector<uint8_t> c(size);
        compress2(c.data(), &size, block.data(), uLong(block.size()), Z_DEFAULT_COMPRESSION);
        c.resize(size);
        code.push_back(std::move(c));
    }
    std::vector<uint8_t> out(tvk::archive::kBlockSize);
    for (auto _ : state) {
        for (const std::vector<uint8_t>& c : code) {
            uLongf size = uLongf(out.size());
            benchmark::DoNotOptimize(uncompress(out.data(), &size, c.data(), uLong(c.size())));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDecodeBlocks * tvk::archive::kBlockSize);
}

}  // namespace

BENCHMARK(OursReadUnpacked)->Name("ours:read_unpacked_members")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerReadUnpacked)->Name("peer:read_unpacked_members")->Unit(benchmark::kMillisecond);
BENCHMARK(OursReadPacked)->Name("ours:read_packed_members")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerReadPacked)->Name("peer:read_packed_members")->Unit(benchmark::kMillisecond);
BENCHMARK(OursDecode)->Name("ours:lzss_decode_16k_blocks");
BENCHMARK(PeerDecode)->Name("peer:lzss_decode_16k_blocks");
TVK_BENCH_AIM("read_unpacked_members", 0.8);  // within 1.25x of plain reads
