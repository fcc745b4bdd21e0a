// tvk-adpcm: encodes a 16-bit PCM WAV file into the engine's ADPCM wave files and music streams.
//
//   tvk-adpcm wave <in.wav> <out.xbw>     a wave file, loaded by the sound manager
//   tvk-adpcm stream <in.wav> <out.tvk>   a music stream, read whole from disk by the device
//
// The input is a RIFF WAVE file of format 1 (PCM), 16 bits, 1 or 2 channels; chunks other than
// "fmt " and "data" are skipped. The blocks are made by the engine's own encoder and the result
// is read back by the engine's own readers before it is written: what the engine would refuse
// (a stream of 36,863 bytes or less, say) is refused here too. Exit status 0, or 1 with a message.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "sound/ImaAdpcm.h"
#include "sound/pc/SoundSourcePC.h"

namespace {

struct Pcm {
    int32_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tvk-adpcm: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The PCM of a 16-bit WAV file; an empty string, or what is wrong with it.
std::string ReadPcmWave(const std::vector<uint8_t>& bytes, Pcm& pcm)
{
    tvk::ByteReader in(bytes.data(), bytes.size());
    char tag[4];
    uint32_t size = 0;
    if (!in.bytes(tag, 4) || std::memcmp(tag, "RIFF", 4) != 0 || !in.u32(size) || !in.bytes(tag, 4) ||
        std::memcmp(tag, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    bool have_format = false;
    while (in.remaining() >= 8) {
        in.bytes(tag, 4);
        in.u32(size);
        if (size > in.remaining()) return "a chunk runs past the end of the file";
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            uint16_t format = 0, channels = 0, bits = 0;
            uint32_t rate = 0;
            if (size < 16) return "the format chunk is too short";
            const size_t start = in.position();
            in.u16(format);
            in.u16(channels);
            in.u32(rate);
            in.skip(6);
            in.u16(bits);
            in.seek(start + size);
            if (format != 1 || bits != 16) return "only 16-bit PCM can be encoded";
            if (channels != 1 && channels != 2) return "only 1 or 2 channels can be encoded";
            if (rate == 0) return "the sample rate is 0";
            pcm.channels = channels;
            pcm.rate = rate;
            have_format = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            if (!have_format) return "the data chunk comes before the format chunk";
            const size_t frames = size / (2 * size_t(pcm.channels));
            pcm.samples.resize(frames * size_t(pcm.channels));
            for (int16_t& sample : pcm.samples) {
                uint16_t v = 0;
                in.u16(v);
                sample = int16_t(v);
            }
            return pcm.samples.empty() ? "the data chunk holds no samples" : "";
        } else {
            in.skip(size);
        }
        // Chunks are padded to an even size.
        if (size & 1) in.skip(1);
    }
    return have_format ? "no data chunk" : "no format chunk";
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return out.good();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "wave") != 0 && std::strcmp(argv[1], "stream") != 0)) {
        std::fprintf(stderr, "usage: tvk-adpcm wave <in.wav> <out.xbw>\n       tvk-adpcm stream <in.wav> <out.tvk>\n");
        return 2;
    }
    const bool stream = std::strcmp(argv[1], "stream") == 0;
    std::vector<uint8_t> input;
    if (!ReadFile(argv[2], input)) return Fail(std::string("cannot read ") + argv[2]);
    Pcm pcm;
    if (const std::string why = ReadPcmWave(input, pcm); !why.empty()) return Fail(std::string(argv[2]) + ": " + why);
    const size_t frames = pcm.samples.size() / size_t(pcm.channels);
    std::vector<uint8_t> output = stream
                                      ? tvk::adpcm::WriteStreamFile(pcm.samples.data(), frames, pcm.channels, pcm.rate)
                                      : tvk::adpcm::WriteWaveFile(pcm.samples.data(), frames, pcm.channels, pcm.rate);
    // The engine's own readers decide what may be written.
    if (stream) {
        tvk::adpcm::StreamLayout layout;
        if (!tvk::adpcm::ReadStreamLayout(output.data(), output.size(), layout))
            return Fail("the stream cannot be read back");
        if (output.size() < tvk::adpcm::kMinStreamBytes)
            return Fail("a stream must be longer than 36863 bytes; this one has " + std::to_string(output.size()) +
                        " (add some seconds)");
    } else {
        SoundSourcePC check;
        if (output.empty() || check.LoadFromMemory(output.data(), uint32_t(output.size())) != 0)
            return Fail("the wave cannot be read back");
    }
    if (!WriteFile(argv[3], output)) return Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
