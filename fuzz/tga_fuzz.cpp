// Fuzz target: arbitrary bytes as a TGA file loaded through the file layer (a loose file in the
// user root), then saved again when it loaded.
#include <filesystem>
#include <fstream>

#include "files/TGAClass.h"
#include "platform/PathResolver.h"
#include "platform/Roots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::error_code ignored;
    std::filesystem::create_directories(tvk::platform::UserRoot(), ignored);
    const std::filesystem::path path = std::filesystem::path(tvk::platform::UserRoot()) / "fuzz.tga";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    tvk::platform::PathResolver::Invalidate();
    TGAClass tga;
    if (tga.LoadImageA("fuzz.tga") == TGAClass::TGA_OK) {
        TGAInfoStruct info;
        tga.GetImageInfo(&info);
        tga.SaveImage("fuzz_out.tga");
    }
    return 0;
}
