// Fuzz target: arbitrary bytes as a TGA file loaded through the file layer (a loose file in the
// run's user root), then saved again when it loaded.
#include "files/TGAClass.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("tga", "fuzz.tga", data, size);
    TGAClass tga;
    if (tga.LoadImageA("fuzz.tga") == TGAClass::TGA_OK) {
        TGAInfoStruct info;
        tga.GetImageInfo(&info);
        tga.SaveImage("fuzz_out.tga");
    }
    return 0;
}
