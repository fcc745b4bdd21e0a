// Fuzz target of the wave reader: any bytes load as a wave file without crashing or reading past
// the input, through both the plain reader (the data kept as the file has it) and the PC's
// (decoded to PCM); a load that succeeds never claims more data than the file can hold.
#include <cstdio>
#include <cstdlib>

#include "sound/SoundSource.h"
#include "sound/pc/SoundSourcePC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;
    SoundSource plain;
    if (plain.LoadFromMemory(data, uint32_t(size)) == 0) {
        if (plain.GetSize() > size) {
            std::fprintf(stderr, "the data claims more bytes than the file has\n");
            std::abort();
        }
        char copy[64];
        plain.CopyData(copy, plain.GetSize() / 2, sizeof copy);
        plain.GetTimeSize();
    }
    SoundSourcePC decoded;
    if (decoded.LoadFromMemory(data, uint32_t(size)) == 0) {
        // Every 36 bytes per channel of a file become at most 128 bytes of PCM per channel.
        if (decoded.GetSize() > size / 36 * 128 + 128 || decoded.GetFormat().bits_per_sample != 16) {
            std::fprintf(stderr, "decoded data out of proportion\n");
            std::abort();
        }
        decoded.GetTimeSize();
    }
    return 0;
}
