/*
 * Captures the displayed image, or six cube faces joined into one strip, as numbered TGA files.
 * Both captures hold a LooseFiles object until they return, take a name from a per-family counter
 * that lasts between calls, then write the file and log the outcome. The cube capture borrows the
 * scene's camera and gives it back before saving.
 */
#include "render/ScreenShots.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/FileObject.h"
#include "files/TGAClass.h"
#include "base/Log.h"
#include "foundation/math/MathConstants.h"
#include "render/Renderer.h"

namespace tvk {
namespace {

constexpr const char* kFolder = "SShots\\";
// Exclusive bound of the search: 99998 is the highest number used.
constexpr uint32_t kLastNumber = 99999;
constexpr uint32_t kFace = 512;
constexpr uint32_t kFaces = 6;

uint32_t g_screenShotCounter = 0;
uint32_t g_cubemapCounter = 0;

// Loose files are written and tested for the duration; the folder is created when missing.
class LooseFiles {
public:
    // m_exemption is constructed before this body runs, so the folder is already created under it.
    LooseFiles() { FileObject::CreatePathRecursive(kFolder, false); }

private:
    FileObject::GameModeExemption m_exemption;
};

bool Exists(const char* name)
{
    FileObject file(name, FOM_READ);
    return file.IsValid();
}

struct Face {
    VECTOR3 front, up, right;
};
// In each row right is the cross product up x front; for the first, (0,1,0) x (1,0,0) = (0,0,-1).
// A changed row must keep this, or its face comes out mirrored.
const Face kCubeFaces[kFaces] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
};

}  // namespace

baseString NextScreenShotName(bool cubemap)
{
    uint32_t& counter = cubemap ? g_cubemapCounter : g_screenShotCounter;
    char name[64] = {};
    for (uint32_t n = counter; n < kLastNumber; ++n) {
        std::snprintf(name, sizeof(name), cubemap ? "SShots\\cubemap%05u.tga" : "SShots\\sshot%05u.tga", n);
        if (!Exists(name)) {
            // The number is spent before the caller writes anything, so a failed write still moves
            // the next search on.
            counter = n + 1;
            return baseString(name);
        }
    }
    // Every number is taken: the last one tried is written again.
    std::snprintf(name, sizeof(name), cubemap ? "SShots\\cubemap%05u.tga" : "SShots\\sshot%05u.tga", kLastNumber - 1);
    return baseString(name);
}

void ResetScreenShotCounters() { g_screenShotCounter = g_cubemapCounter = 0; }

bool MakeScreenShotFile(Renderer& renderer, bool report, baseString* nameOut)
{
    LooseFiles loose;
    const baseString name = NextScreenShotName(false);
    renderer.SetMakeScreenshot(true);
    const bool ok = renderer.MakeScreenShot(name.c_str());
    renderer.SetMakeScreenshot(false);
    // A failed write is always told, whether or not the caller asked for a report.
    if (!ok) ConsoleLog("MakeScreenShot: %s could not be written", name.c_str());
    else if (report) ConsoleLog("MakeScreenShot: %s", name.c_str());
    if (nameOut) *nameOut = name;
    return ok;
}

bool MakeCubemapFile(Renderer& renderer, CubemapScene& scene, SDL_Window* window, bool report, baseString* nameOut)
{
    LooseFiles loose;
    const uint32_t x = renderer.GetViewportX(), y = renderer.GetViewportY();
    const uint32_t stripRow = kFaces * kFace * 3;
    std::vector<uint8_t> strip(size_t(stripRow) * kFace);
    std::vector<uint8_t> face(size_t(kFace) * kFace * 3);
    float fov = 0;
    VECTOR3 front, up, right;
    scene.GetCamera(fov, front, up, right);
    bool ok = true;
    for (uint32_t f = 0; f < kFaces; ++f) {
        scene.SetCamera(kHalfPi, kCubeFaces[f].front, kCubeFaces[f].up, kCubeFaces[f].right);
        renderer.SetMakeCubemap(true);
        renderer.BeginRendering(nullptr);
        renderer.SetViewport(x, y, kFace, kFace);
        scene.Render();
        renderer.EndRendering(window);
        // The call stands left of && so that a face is still read after an earlier one failed; one
        // failure keeps ok false to the end.
        ok = renderer.MakeScreenShot(face.data(), x, y, kFace, kFace) && ok;
        renderer.SetMakeCubemap(false);
        // Interleaves the faces row by row: a strip row is 9216 bytes and a face row 1536, so row
        // 1 of face 2 starts at 9216 + 2 * 1536 = 12288.
        for (uint32_t row = 0; row < kFace; ++row)
            std::memcpy(&strip[size_t(row) * stripRow + size_t(f) * kFace * 3], &face[size_t(row) * kFace * 3], kFace * 3);
    }
    scene.SetCamera(fov, front, up, right);
    const baseString name = NextScreenShotName(true);
    TGAHeaderStruct header;
    header.imageType = 2;
    header.width = uint16_t(kFaces * kFace);
    header.height = uint16_t(kFace);
    // Three bytes per pixel, as in the strip; size and depth here must match it, because the whole
    // strip is copied into the image below.
    header.bitsPerPixel = 24;
    header.descriptor = TGAClass::kTopLeft;
    TGAClass image;
    image.CreateNewImage(&header);
    std::memcpy(image.GetData(), strip.data(), strip.size());
    // The strip is saved even when a face failed, but the result stays false.
    ok = image.SaveImage(name.c_str()) == TGAClass::TGA_OK && ok;
    if (!ok) ConsoleLog("MakeCubemap: %s could not be written", name.c_str());
    else if (report) ConsoleLog("MakeCubemap: %s", name.c_str());
    if (nameOut) *nameOut = name;
    return ok;
}

}  // namespace tvk
