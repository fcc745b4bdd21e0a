// Reads arbitrary bytes as a chunk file and loads its "Track" chunk of any id into a track, then
// steps the track through its length and writes it back.
#include "files/UChunkFile.h"
#include "scene/Track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UChunkFile file("fuzz.chk", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    Track track;
    if (!track.Load(&file, int(UChunkFile::kAnyId))) return 0;
    track.SetTime(0.0f);
    for (int i = 0; i < 8; ++i) track.AdvanceTime(track.GetLength() / 4.0f + 0.01f);
    track.Stop();
    return 0;
}
