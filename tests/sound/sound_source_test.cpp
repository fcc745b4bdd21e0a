/*
 * Builds wave files in memory, damages or trims them, and checks what SoundSource and
 * SoundSourcePC make of them: the returned code, the format, the sizes and the samples. The base
 * class keeps the file's blocks as they are, while the PC class decodes them to 16-bit PCM on
 * loading. A static count of allocated bytes is shared between waves, so a test that expects an
 * exact figure needs earlier waves to be gone. One test also switches the globals that decide
 * which file is read and whether it is decoded, and puts them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/FileObject.h"
#include "files/MemoryFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "platform/PathResolver.h"
#include "sound/ImaAdpcm.h"
#include "sound/SoundSource.h"
#include "sound/pc/SoundSourcePC.h"
#include "support/FileRoots.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::NamedInput;

// A wave file of exactly `data_bytes` bytes of blocks (not necessarily whole ones).
std::vector<uint8_t> WaveWithData(int32_t channels, uint32_t data_bytes)
{
    std::vector<uint8_t> file = tvk::test::ToneWaveFile(0.5f, channels, 22050);
    const uint32_t have = tvk::LoadLE32(file.data() + 56);
    // The tone must hold at least as much as was asked for, or the resize below would pad the file
    // with zeros instead of cutting it.
    EXPECT_GE(have, data_bytes);
    file.resize(60 + data_bytes);
    // The data starts at 60, and its size field at 56 has to match the cut.
    tvk::StoreLE32(file.data() + 56, data_bytes);
    return file;
}

TEST(SoundSource, TheHeaderReaderChecksEveryChunkAgainstTheFile)
{
    // The wave writer's layout: "fmt " body at 20..40, "fact" at 40..52, "data" at 52.
    const std::vector<uint8_t> good = tvk::test::ToneWaveFile(0.05f, 1, 22050);
    // Each case changes a fresh copy of the good file, so a result comes down to that one change.
    auto with = [&](void (*change)(std::vector<uint8_t>&)) {
        std::vector<uint8_t> file = good;
        change(file);
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int expected;
    };
    // Faults in the header answer -4, and a data size that runs beyond the bytes present answers
    // -6. The sizes near the 32-bit limit matter because a plain sum would wrap: the fact body at
    // 48 plus 0xFFFFFFF0 gives 32, which looks like a place inside the file.
    const Case cases[] = {
        {"good", good, 0},
        {"PS2W accepted", with([](std::vector<uint8_t>& f) { std::memcpy(f.data(), "PS2W", 4); }), 0},
        {"fact skipped", good, 0},
        {"no fact", with([](std::vector<uint8_t>& f) { f.erase(f.begin() + 40, f.begin() + 52); }), 0},
        {"fmt of 16 bytes",
         with([](std::vector<uint8_t>& f) {
             // The fmt body loses its 4-byte extension, and its size field has to follow, or the
             // next chunk would be looked for 4 bytes too far on.
             f.erase(f.begin() + 36, f.begin() + 40);
             tvk::StoreLE32(f.data() + 16, 16);
         }),
         0},
        {"not RIFF", with([](std::vector<uint8_t>& f) { f[0] = 'X'; }), -4},
        {"not WAVE", with([](std::vector<uint8_t>& f) { f[8] = 'X'; }), -4},
        {"no fmt", with([](std::vector<uint8_t>& f) { f[12] = 'X'; }), -4},
        {"fmt too short", with([](std::vector<uint8_t>& f) { tvk::StoreLE32(f.data() + 16, 12); }), -4},
        {"fmt past the end", with([](std::vector<uint8_t>& f) { tvk::StoreLE32(f.data() + 16, 0x7FFFFFF0); }), -4},
        {"fact past the end", with([](std::vector<uint8_t>& f) { tvk::StoreLE32(f.data() + 44, 0xFFFFFFF0); }), -4},
        {"LIST before data",
         with([](std::vector<uint8_t>& f) {
             // A well-formed chunk, 8 bytes of header and 4 of body, moves "data" to 64. It is
             // refused although its sizes are right, because unlike "fact" it is not skipped.
             const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 1, 2, 3, 4};
             f.insert(f.begin() + 52, list, list + sizeof list);
         }),
         -4},
        {"three channels", with([](std::vector<uint8_t>& f) { tvk::StoreLE16(f.data() + 22, 3); }), -4},
        {"no channels", with([](std::vector<uint8_t>& f) { tvk::StoreLE16(f.data() + 22, 0); }), -4},
        {"rate 0", with([](std::vector<uint8_t>& f) { tvk::StoreLE32(f.data() + 24, 0); }), -4},
        {"no data size", std::vector<uint8_t>(good.begin(), good.begin() + 58), -4},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 30), -4},
        {"empty", {}, -4},
        {"data past the end", with([](std::vector<uint8_t>& f) { tvk::StoreLE32(f.data() + 56, 0xFFFFFFF0); }), -6},
        {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), -6},
    };
    for (const Case& c : cases) {
        SoundSourcePC wave;
        EXPECT_EQ(wave.LoadFromMemory(c.file.data(), uint32_t(c.file.size())), c.expected) << c.name;
        EXPECT_EQ(wave.IsLoaded(), c.expected == 0) << c.name;
    }
    // The waves that did load have gone out of scope as well, so zero also covers what their
    // destructors gave back.
    EXPECT_EQ(SoundSource::GetAllocatedMem(), 0u) << "every failed load gave its memory back";
}

// Acceptance needs the tag, block size, bits and samples a block to agree: 64 samples of 4 bits
// take 32 bytes, and a 4-byte header makes that 36 a channel, so 72 for stereo. A missing
// extension is let through, but one that says 128 samples is not.
TEST(SoundSource, ThePcRefusesAWaveThatIsNotItsAdpcmLayout)
{
    using tvk::test::WaveCoding;
    // 36 blocks' worth of bytes of each coding, which the PC would otherwise "decode" as noise.
    const std::vector<uint8_t> data(36 * 72, 0x5A);
    const std::vector<uint8_t> pcm_data(16538 * 2, 0x11);
    const std::vector<uint8_t> engine_extension = {64, 0};  // 64 samples a block
    struct Case {
        const char* name;
        WaveCoding coding;
        const std::vector<uint8_t>& bytes;
        int expected;
    };
    // A coding lists tag, channels, rate, bytes a block, bits a sample and the extension bytes.
    // The extension is little-endian: 0xF9, 0x01 is 505 samples, which is (256 - 4) * 2 + 1.
    const Case cases[] = {
        {"16-bit PCM", {1, 1, 22050, 2, 16, {}}, pcm_data, -4},
        {"IMA ADPCM of 256-byte blocks", {0x11, 1, 22050, 256, 4, {0xF9, 0x01}}, data, -4},
        {"the engine's tag with 256-byte blocks", {0x69, 1, 22050, 256, 4, engine_extension}, data, -4},
        {"the engine's tag with 16 bits", {0x69, 1, 22050, 36, 16, engine_extension}, data, -4},
        {"128 samples a block", {0x69, 1, 22050, 36, 4, {128, 0}}, data, -4},
        {"stereo of mono blocks", {0x69, 2, 22050, 36, 4, engine_extension}, data, -4},
        {"the engine's mono layout", {0x69, 1, 22050, 36, 4, engine_extension}, data, 0},
        {"the engine's stereo layout", {0x69, 2, 22050, 72, 4, engine_extension}, data, 0},
        {"the engine's layout without the extension", {0x69, 1, 22050, 36, 4, {}}, data, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = tvk::test::RiffWaveFile(c.coding, c.bytes);
        SoundSourcePC wave;
        EXPECT_EQ(wave.LoadFromMemory(file.data(), uint32_t(file.size())), c.expected) << c.name;
        EXPECT_EQ(wave.IsLoaded(), c.expected == 0) << c.name;
        // An accepted wave still holds its PCM at this point, so inside the loop the count can be
        // checked for refused ones only.
        if (c.expected != 0) {
            EXPECT_EQ(SoundSource::GetAllocatedMem(), 0u) << c.name << ": a refused wave keeps no memory";
        }
    }
    EXPECT_EQ(SoundSource::GetAllocatedMem(), 0u);
}

TEST(SoundSource, LoadHeaderStandsOnTheDataSizeForBothInputs)
{
    tvk::test::FileRoots roots;
    const std::vector<uint8_t> file = tvk::test::ToneWaveFile(0.05f, 2, 11025);
    roots.data().write("sounds/a.xbw", file);
    tvk::platform::PathResolver::Invalidate();
    SoundSource from_memory, from_file;
    MemoryFile memory{file.data(), uint32_t(file.size()), 0};
    EXPECT_EQ(from_memory.LoadHeader(&memory), 0);
    // The position stops in front of the data size, not behind it, so those four bytes are the
    // next thing to read.
    EXPECT_EQ(memory.position, 56u);
    FileObject handle("sounds/a.xbw", FOM_READ);
    EXPECT_EQ(from_file.LoadHeader(&handle), 0);
    EXPECT_EQ(handle.GetFilePosition(), 56u);
    for (const SoundSource* wave : {&from_memory, &from_file}) {
        EXPECT_EQ(wave->GetFormat().channels, 2);
        EXPECT_EQ(wave->GetFormat().sample_rate, 11025u);
        EXPECT_EQ(wave->GetFormat().bits_per_sample, 4);
        EXPECT_EQ(wave->GetHeaderFlags(), SoundSource::HEADER_FORMAT);
    }
    // The cast picks the overload, since a bare nullptr would fit both pointer types.
    EXPECT_EQ(from_memory.LoadHeader(static_cast<MemoryFile*>(nullptr)), -4);
}

TEST(SoundSource, ThePcDecodesWholeBlocksToSixteenBitPcmWithAGuardAfterIt)
{
    struct Case {
        int32_t channels;
        uint32_t data;
        uint32_t pcm;
    };
    // 100 blocks; the same with a partial block, which is dropped.
    const Case cases[] = {{1, 3600, 12800}, {2, 7200, 25600}, {1, 3600 + 35, 12800}, {2, 7200 + 71, 25600}};
    // 3600 / 36 is 100 mono blocks of 64 samples at 2 bytes, so 12800; stereo has 7200 / 72 blocks
    // and twice the bytes in each. The extra 35 and 71 bytes are each one short of another block.
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = WaveWithData(c.channels, c.data);
        SoundSourcePC wave;
        ASSERT_EQ(wave.LoadFromMemory(file.data(), uint32_t(file.size())), 0);
        EXPECT_EQ(wave.GetSize(), c.pcm) << c.data;
        EXPECT_EQ(wave.GetFormat().bits_per_sample, 16);
        EXPECT_EQ(wave.GetFormat().avg_bytes_per_sec, 2u * c.channels * 22050);
        EXPECT_EQ(wave.getSize(), file.size()) << "the resource size is the file's";
        // The guard word lies right behind the PCM and counts neither in GetSize() nor in the
        // allocated total.
        EXPECT_EQ(tvk::LoadLE32(reinterpret_cast<const uint8_t*>(wave.GetBuffer()) + c.pcm), 0xDEADBEEFu);
        EXPECT_EQ(SoundSource::GetAllocatedMem(), c.pcm);
    }
    EXPECT_EQ(SoundSource::GetAllocatedMem(), 0u);
    // 12800 bytes of mono 16-bit PCM at 22050 Hz.
    const std::vector<uint8_t> file = WaveWithData(1, 3600);
    SoundSourcePC wave;
    wave.LoadFromMemory(file.data(), uint32_t(file.size()));
    EXPECT_NEAR(wave.GetTimeSize(), 12800.0 / 2 / 22050, 1e-5);
}

TEST(SoundSource, ABadBlockLeavesItAndTheRestSilentAndKeepsTheBlocksBefore)
{
    std::vector<uint8_t> file = WaveWithData(1, 36 * 10);
    // Byte 2 of the fifth block, at offset 206, is its IMA step index, which may run from 0 to 88,
    // so 99 spoils that block alone. The load still succeeds.
    file[60 + 4 * 36 + 2] = 99;
    SoundSourcePC wave;
    ASSERT_EQ(wave.LoadFromMemory(file.data(), uint32_t(file.size())), 0);
    const auto* pcm = reinterpret_cast<const int16_t*>(wave.GetBuffer());
    int32_t loud_before = 0, loud_after = 0;
    for (int i = 0; i < 64 * 4; ++i) loud_before += std::abs(pcm[i]) > 1000;
    // The blocks after the bad one are intact in the file, yet samples 256 to 639 must all be
    // exactly zero.
    for (int i = 64 * 4; i < 64 * 10; ++i) loud_after += pcm[i] != 0;
    EXPECT_GT(loud_before, 64);
    EXPECT_EQ(loud_after, 0);
}

TEST(SoundSource, TheBaseKeepsTheFilesDataAndItsSmallOperationsHoldTheirEdges)
{
    const std::vector<uint8_t> file = WaveWithData(1, 360);
    SoundSource wave;
    EXPECT_EQ(wave.CopyData(nullptr, 0, 1), -7) << "no data yet";
    ASSERT_EQ(wave.LoadFromMemory(file.data(), uint32_t(file.size())), 0);
    EXPECT_EQ(wave.GetSize(), 360u);
    EXPECT_EQ(wave.GetFormat().bits_per_sample, 4);
    // At half a byte a sample, 360 bytes count as 720 samples. Block headers are counted too, so
    // this is slightly longer than the 640 samples the ten blocks hold.
    EXPECT_NEAR(wave.GetTimeSize(), 360.0 / (22050 * 0.5), 1e-5);
    char buffer[400];
    // Offset 350 leaves 10 of the 360 bytes, so the request for 100 is cut short. From the end
    // onwards the answer is 0, not an error.
    EXPECT_EQ(wave.CopyData(buffer, 350, 100), 10);
    EXPECT_EQ(std::memcmp(buffer, file.data() + 60 + 350, 10), 0);
    EXPECT_EQ(wave.CopyData(buffer, 360, 10), 0);
    EXPECT_EQ(wave.CopyData(buffer, 1000, 10), 0);
    wave.RemoveInstance();
    EXPECT_EQ(wave.GetInstances(), 0);
    // One add and two removes show that the count stops at zero and does not go negative.
    wave.AddInstance();
    wave.RemoveInstance();
    wave.RemoveInstance();
    EXPECT_EQ(wave.GetInstances(), 0);
    EXPECT_EQ(wave.ReleaseBuffer(), 0);
    EXPECT_EQ(wave.ReleaseBuffer(), -3);
    EXPECT_EQ(wave.GetTimeSize(), 0.0f);
    SoundSource empty;
    EXPECT_EQ(empty.GetTimeSize(), 0.0f) << "no channels: no length, no division by zero";
}

TEST(SoundSource, MovedDataBelongsToItsNewWaveAlone)
{
    const std::vector<uint8_t> file = WaveWithData(2, 720);
    auto* fresh = new SoundSourcePC;
    ASSERT_EQ(fresh->LoadFromMemory(file.data(), uint32_t(file.size())), 0);
    // Has to come before the delete: it marks the buffer as handed on, so that the destructor of
    // fresh leaves it alone.
    fresh->SetDataMoved();
    SoundSourcePC waiting;
    waiting.setFileName("sounds\\a.xbw");
    waiting.MoveCloneData(fresh);
    delete fresh;
    // 720 / 72 is 10 stereo blocks, each 64 samples by 2 channels by 2 bytes, so 2560.
    EXPECT_EQ(waiting.GetSize(), 2560u);
    EXPECT_EQ(waiting.GetFormat().channels, 2);
    EXPECT_EQ(waiting.getSize(), file.size());
    EXPECT_EQ(SoundSource::GetAllocatedMem(), 2560u);
    // Data, format and sizes come over from the other wave, but the name and its CRC stay those of
    // the waiting one.
    EXPECT_EQ(std::string(waiting.getFileName()), "sounds\\a.xbw");
    EXPECT_EQ(waiting.getFileNameCrc(), CalcStringCRC32("sounds\\a.xbw"));
}

TEST(SoundSource, LoadingAFileThatDoesNotOpenAnswersMinusTwo)
{
    tvk::test::FileRoots roots;
    roots.data().write("sounds/ok.xbw", tvk::test::ToneWaveFile(0.05f, 1, 22050));
    tvk::platform::PathResolver::Invalidate();
    SoundSourcePC missing, present;
    EXPECT_EQ(missing.LoadFromFile("sounds\\none.xbw"), -2);
    EXPECT_EQ(present.LoadFromFile("sounds\\ok.xbw"), 0);
    EXPECT_EQ(present.GetFormat().bits_per_sample, 16);
    EXPECT_EQ(missing.LoadFromFile(std::string(300, 'a').c_str()), -2);
}

TEST(SoundSource, RecordingAStreamForAnotherPlatformReadsItsVariantAndKeepsTheDataUndecoded)
{
    tvk::test::FileRoots roots;
    const std::vector<uint8_t> wave_file = WaveWithData(1, 360);
    roots.data().write("s/a.xbw", wave_file);
    roots.data().write("s/a.psw", WaveWithData(2, 720));
    tvk::platform::PathResolver::Invalidate();
    g_is_creating_stream = true;
    struct Case {
        uint32_t platform;
        uint32_t size;
        uint16_t channels;
    };
    // Platform 2 reads the .psw beside the named file, recognised by its two channels and 720
    // bytes; 0, 1 and 3 read the .xbw itself. Decoded, 360 bytes would have become 1280.
    for (const Case& c : {Case{1, 360, 1}, Case{2, 720, 2}, Case{3, 360, 1}, Case{0, 360, 1}}) {
        g_saving_platform = c.platform;
        SoundSourcePC wave;
        EXPECT_EQ(wave.LoadFromFile("s\\a.xbw"), 0) << c.platform;
        EXPECT_EQ(wave.GetSize(), c.size) << c.platform;
        EXPECT_EQ(wave.GetFormat().channels, c.channels) << c.platform;
    }
    // Other tests in the process share these globals. The checks in the loop are EXPECTs, which do
    // not return early, so a failed one still gets here.
    g_is_creating_stream = false;
    g_saving_platform = 0;
}

}  // namespace
