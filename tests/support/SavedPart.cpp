#include "support/SavedPart.h"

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
    if (ok) *ok = saved;
    part.data.assign(buffer.begin(), buffer.begin() + stream.GetDataSize());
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

}  // namespace tvk::test
