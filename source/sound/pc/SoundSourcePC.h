// SoundSourcePC.h: the PC's waves (`SoundSourcePC`): wave files hold 4-bit IMA ADPCM blocks
// (sound/ImaAdpcm.h), which a load decodes to 16-bit PCM at once, so that every device buffer is
// a plain copy of the data.
//
// Decoding: blocks = data size / (36 x channels), a partial block at the end dropped; the PCM data
// is blocks x 64 frames of 16 bits, followed by four guard bytes 0xDEADBEEF outside the counted
// size. A block with a bad step index ends the decoding; it and the blocks after it stay silent.
// A wave whose format chunk names another coding (tag 0x0069, 4 bits, blocks of 36 bytes a
// channel, 64 samples a block: `tvk::adpcm::IsDecodable`) is refused with -4 before decoding.
//
// While a resource stream is recorded for another platform (`g_is_creating_stream`), the loader
// first reads that platform's variant of the file whole, so that the recording holds it, and then
// loads the ".xbw" wave without decoding it (the PS2 variant, ".psw", is itself loaded as the
// wave).
#pragma once

#include "sound/SoundSource.h"

class SoundSourcePC : public SoundSource {
public:
    SoundSourcePC() = default;
    ~SoundSourcePC() override = default;

    int LoadFromFile(const char* path) override;
    int LoadFromMemory(const uint8_t* bytes, uint32_t size) override;

private:
    // Decodes the ADPCM data in place of itself; false when the PCM data would not fit in memory.
    bool ConvertToPCM();
    // Reads a file whole and frees it again: 0, -2 or -5.
    int StreamSound(const char* path);
};
