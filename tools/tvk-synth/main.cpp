// tvk-synth: makes a 16-bit PCM WAV file from a short text recipe, so that the demo data's sounds
// and music are made by the project itself.
//
//   tvk-synth <recipe> <out.wav>
//
// A recipe is one directive a line ('#' starts a comment):
//   rate HZ                 samples per second (default 22050)
//   channels 1|2            (default 1)
//   length SECONDS          the length of the sound (required, at most 600)
//   channel left|right|both where the layers that follow sound (default both)
//   fade IN OUT             linear fade-in and fade-out of the layers that follow, in seconds
//                           (default 0.005 each, which keeps their ends from clicking)
//   tone HZ AMP [START END]      a sine
//   sweep HZ0 HZ1 AMP [START END] a sine gliding from HZ0 to HZ1
//   noise AMP [START END]        white noise (the same every time)
// AMP is 0..1 of full scale; a layer lasts from START to END seconds (default: the whole sound).
// Layers add up; the sum is clipped to 16 bits. A recipe with anything else, or a value out of its
// range, is refused with its line number. Exit status 0, or 1 with a message.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ByteOrder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Layer {
    std::string kind;
    double f0 = 0, f1 = 0, amp = 0, start = 0, end = -1, fade_in = 0.005, fade_out = 0.005;
    bool left = true, right = true;
};

struct Recipe {
    uint32_t rate = 22050;
    int channels = 1;
    double length = -1;
    std::vector<Layer> layers;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tvk-synth: %s\n", message.c_str());
    return 1;
}

// Reads the numbers of a directive: `need` required, up to `need + optional`; false otherwise.
bool Numbers(std::istringstream& words, std::vector<double>& out, size_t need, size_t optional)
{
    double v;
    while (words >> v) out.push_back(v);
    if (!words.eof()) return false;
    return out.size() >= need && out.size() <= need + optional && (out.size() - need) % 2 == 0;
}

std::string Parse(std::istream& in, Recipe& recipe)
{
    std::string line;
    int number = 0;
    Layer defaults;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        std::vector<double> v;
        if (word == "rate" || word == "channels" || word == "length") {
            if (!Numbers(words, v, 1, 0)) return where + word + " takes one number";
            if (word == "rate" && (v[0] < 1000 || v[0] > 192000)) return where + "a rate of 1000 to 192000 Hz";
            if (word == "channels" && v[0] != 1 && v[0] != 2) return where + "1 or 2 channels";
            if (word == "length" && (v[0] <= 0 || v[0] > 600)) return where + "a length of up to 600 seconds";
            if (word == "rate") recipe.rate = uint32_t(v[0]);
            if (word == "channels") recipe.channels = int(v[0]);
            if (word == "length") recipe.length = v[0];
        } else if (word == "channel") {
            std::string side;
            words >> side;
            if (side != "left" && side != "right" && side != "both") return where + "channel left, right or both";
            defaults.left = side != "right";
            defaults.right = side != "left";
        } else if (word == "fade") {
            if (!Numbers(words, v, 2, 0) || v[0] < 0 || v[1] < 0) return where + "fade takes two times";
            defaults.fade_in = v[0];
            defaults.fade_out = v[1];
        } else if (word == "tone" || word == "sweep" || word == "noise") {
            const size_t need = word == "tone" ? 2 : word == "sweep" ? 3 : 1;
            if (!Numbers(words, v, need, 2)) return where + word + ": wrong number of values";
            Layer layer = defaults;
            layer.kind = word;
            size_t i = 0;
            if (word != "noise") layer.f0 = layer.f1 = v[i++];
            if (word == "sweep") layer.f1 = v[i++];
            layer.amp = v[i++];
            if (i < v.size()) {
                layer.start = v[i];
                layer.end = v[i + 1];
            }
            if (layer.amp < 0 || layer.amp > 1 || layer.f0 < 0 || layer.f1 < 0) return where + "a value out of range";
            if (layer.end >= 0 && !(layer.start >= 0 && layer.end > layer.start)) return where + "START must be before END";
            recipe.layers.push_back(layer);
        } else {
            return where + "unknown directive '" + word + "'";
        }
    }
    if (recipe.length <= 0) return "the recipe has no length";
    return "";
}

std::vector<int16_t> Render(const Recipe& recipe)
{
    const size_t frames = size_t(recipe.length * recipe.rate);
    std::vector<double> mix(frames * size_t(recipe.channels), 0.0);
    uint32_t seed = 12345;
    for (const Layer& layer : recipe.layers) {
        const double end = layer.end < 0 ? recipe.length : std::min(layer.end, recipe.length);
        const size_t first = size_t(layer.start * recipe.rate), last = std::min(frames, size_t(end * recipe.rate));
        double phase = 0;
        for (size_t i = first; i < last; ++i) {
            const double t = double(i - first) / recipe.rate, span = end - layer.start;
            double gain = layer.amp;
            if (layer.fade_in > 0 && t < layer.fade_in) gain *= t / layer.fade_in;
            if (layer.fade_out > 0 && span - t < layer.fade_out) gain *= std::max(0.0, span - t) / layer.fade_out;
            double value;
            if (layer.kind == "noise") {
                seed = seed * 1664525u + 1013904223u;
                value = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
            } else {
                const double frequency = layer.f0 + (layer.f1 - layer.f0) * (t / span);
                phase += 2 * kPi * frequency / recipe.rate;
                value = std::sin(phase);
            }
            for (int c = 0; c < recipe.channels; ++c) {
                const bool on = recipe.channels == 1 || (c == 0 ? layer.left : layer.right);
                if (on) mix[i * size_t(recipe.channels) + size_t(c)] += gain * value;
            }
        }
    }
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) samples[i] = int16_t(std::clamp(mix[i], -1.0, 1.0) * 32767.0);
    return samples;
}

std::vector<uint8_t> PcmWave(const std::vector<int16_t>& samples, int channels, uint32_t rate)
{
    tvk::ByteWriter out;
    out.bytes("RIFF", 4);
    out.u32(uint32_t(36 + samples.size() * 2));
    out.bytes("WAVEfmt ", 8);
    out.u32(16);
    out.u16(1);
    out.u16(uint16_t(channels));
    out.u32(rate);
    out.u32(rate * uint32_t(channels) * 2);
    out.u16(uint16_t(channels * 2));
    out.u16(16);
    out.bytes("data", 4);
    out.u32(uint32_t(samples.size() * 2));
    for (int16_t sample : samples) out.u16(uint16_t(sample));
    return std::move(out.buffer());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tvk-synth <recipe> <out.wav>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) return Fail(std::string("cannot read ") + argv[1]);
    Recipe recipe;
    if (const std::string why = Parse(in, recipe); !why.empty()) return Fail(std::string(argv[1]) + ": " + why);
    const std::vector<uint8_t> wave = PcmWave(Render(recipe), recipe.channels, recipe.rate);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    out.close();
    if (!out.good()) return Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
