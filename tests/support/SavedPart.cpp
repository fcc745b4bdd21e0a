/*
 * Runs a saver callback on a stream, keeps what the stream gathered as a SavedPart, and replays
 * that part into a loader. SavePart captures the data with the strings, object count and flags
 * that belong to it; LoadPart refills those tables before it calls the loader. EncodeSavedPart and
 * DecodeSavedPart turn a part into one byte string and back, so their layouts must change
 * together.
 */
#include "support/SavedPart.h"

#include <algorithm>
#include <cstring>

#include "foundation/scStream.h"

namespace tvk::test {

namespace {
constexpr size_t kSaveBufferSize = 64 * 1024;
}  // namespace

SavedPart SavePart(const std::function<bool(scStream&)>& save, bool* ok)
{
    SavedPart part;
    std::vector<uint8_t> buffer(kSaveBufferSize);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    const bool saved = save(stream);
    // A failed save still fills the part with what the stream holds by then.
    if (ok) *ok = saved;
    part.data.assign(buffer.begin(), buffer.begin() + stream.GetDataSize());
    // String indices start at 1, so the last one equals the count, and strings[0] holds index 1.
    for (uint32_t i = 1; i <= stream.GetNumStrings(); ++i) part.strings.emplace_back(stream.GetString(i));
    part.objects = stream.GetNumObjects();
    part.flag_count = stream.GetFlagCursor();
    part.flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    return part;
}

bool LoadPart(const SavedPart& part, const std::vector<uint8_t>& data, const std::function<bool(scStream&)>& load)
{
    std::vector<uint8_t> buffer(data);
    scStream stream;
    stream.SetNumStrings(uint32_t(part.strings.size()));
    for (uint32_t i = 0; i < part.strings.size(); ++i) stream.InsertString(i, part.strings[i].c_str());
    stream.Initialize(buffer.empty() ? nullptr : buffer.data(), int(buffer.size()), int(buffer.size()));
    stream.SetNumObjects(part.objects);
    stream.SetNumFlags(part.flag_count);
    if (!part.flags.empty()) std::memcpy(stream.GetFlagsPtr(), part.flags.data(), part.flags.size());
    return load(stream) && stream.GetDataSize() == buffer.size();
}

std::vector<uint8_t> EncodeSavedPart(const SavedPart& part)
{
    std::vector<uint8_t> out;
    // Counts and lengths above 255 are cut to fit their byte: a text of 300 characters keeps its
    // first 255.
    out.push_back(uint8_t(std::min<size_t>(part.strings.size(), 255)));
    for (size_t i = 0; i < out[0]; ++i) {
        const std::string& text = part.strings[i];
        out.push_back(uint8_t(std::min<size_t>(text.size(), 255)));
        out.insert(out.end(), text.begin(), text.begin() + out.back());
    }
    // Low byte first, and only the low 16 bits: 300 becomes 44, 1, which decodes as 44 | 1 << 8.
    for (const uint32_t value : {part.objects, part.flag_count}) {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    }
    // Only the bytes that hold counted flags are kept, so 10 flags take (10 + 7) / 8 = 2 bytes.
    out.insert(out.end(), part.flags.begin(), part.flags.begin() + std::min<size_t>(part.flags.size(), (part.flag_count + 7) / 8));
    out.insert(out.end(), part.data.begin(), part.data.end());
    return out;
}

bool DecodeSavedPart(const uint8_t* bytes, size_t size, SavedPart& part)
{
    size_t at = 0;
    const auto take = [&](size_t count) -> const uint8_t* {
        // `at` never passes `size`, so this subtraction cannot wrap, as adding `count` to `at`
        // might.
        if (size - at < count) return nullptr;
        const uint8_t* here = bytes + at;
        at += count;
        return here;
    };
    part = SavedPart();
    const uint8_t* count = take(1);
    if (!count) return false;
    for (uint8_t i = 0; i < *count; ++i) {
        const uint8_t* length = take(1);
        const uint8_t* text = length ? take(*length) : nullptr;
        if (!text) return false;
        part.strings.emplace_back(reinterpret_cast<const char*>(text), *length);
    }
    const uint8_t* counts = take(4);
    if (!counts) return false;
    part.objects = uint32_t(counts[0] | counts[1] << 8);
    part.flag_count = uint32_t(counts[2] | counts[3] << 8);
    const uint8_t* flags = take((part.flag_count + 7) / 8);
    if (!flags) return false;
    part.flags.assign(flags, flags + (part.flag_count + 7) / 8);
    part.data.assign(bytes + at, bytes + size);
    return true;
}

}  // namespace tvk::test
