// Grass masks: loading, the acceptance of 8-bit greyscale images only, sampling and the list.
#include <algorithm>

#include "base/Log.h"
#include "files/TGAClass.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "materials/GrassGenerator.h"

// Holds a raw pointer to every live mask: the constructor adds it and the destructor takes it out.
// GetGrassMask searches this list, and DestroyGrassMaskList deletes whatever is still in it.
std::vector<GRASS_MASK*> GRASS_MASK::s_grass_mask_list;

namespace {

constexpr uint8_t kGreyScaleImage = 3;

}  // namespace

GRASS_MASK::GRASS_MASK(const char* mask_name)
{
    New(mask_name);
    s_grass_mask_list.push_back(this);
}

GRASS_MASK::~GRASS_MASK()
{
    Delete();
    auto it = std::find(s_grass_mask_list.begin(), s_grass_mask_list.end(), this);
    if (it != s_grass_mask_list.end()) s_grass_mask_list.erase(it);
}

void GRASS_MASK::New(const char* mask_name)
{
    name = CopyString(mask_name ? mask_name : "");
    name_key = CRC32NoCase(name);
    image = new TGAClass();
    info = new TGAInfoStruct();
    // A failed load only clears the flag; the object stays constructed and IsUsable must be asked
    // before sampling.
    loaded = image->LoadImageA(name) == TGAClass::TGA_OK;
    info_valid = image->GetImageInfo(info) == TGAClass::TGA_OK;
}

void GRASS_MASK::Delete()
{
    delete[] name;
    name = nullptr;
    delete image;
    image = nullptr;
    delete info;
    info = nullptr;
}

bool GRASS_MASK::IsUsable() const
{
    // Sampling reads one byte per pixel: anything but 8-bit greyscale would be read as garbage
    // (or past the pixels), and an empty image has nothing to wrap into.
    return loaded && info_valid && info && info->data && info->imageType == kGreyScaleImage &&
           info->bitsPerPixel == 8 && info->width >= 1 && info->height >= 1;
}

// Checks nothing itself, so the mask must have passed IsUsable.
uint8_t GRASS_MASK::Sample(float s, float t) const
{
    const uint32_t width = info->width;
    const uint32_t height = info->height;
    // The AND keeps the row within 0 to height - 1. With height 64, t = 16.25 gives 1040, and 1040
    // & 63 is row 16.
    const uint32_t row = uint32_t(int32_t(float(height) * t)) & (height - 1);
    const uint32_t column = uint32_t(int32_t(float(width) * s)) & (width - 1);
    return info->data[row * width + column];
}

GRASS_MASK* GRASS_MASK::GetGrassMask(const char* mask_name)
{
    if (!mask_name || !*mask_name) return nullptr;
    const uint32_t key = CRC32NoCase(mask_name);
    // Only the hash is compared. LoadGrassMask does not look for an earlier copy, so a name loaded
    // twice has two entries and the older one is found.
    for (GRASS_MASK* mask : s_grass_mask_list)
        if (mask->name_key == key) return mask;
    return nullptr;
}

GRASS_MASK* GRASS_MASK::LoadGrassMask(const char* mask_name)
{
    if (!mask_name || !*mask_name) return nullptr;
    auto* mask = new GRASS_MASK(mask_name);
    if (mask->IsUsable()) return mask;
    _LOG(0, 0, 0, "Grass mask '%s' is not an 8-bit greyscale TGA of at least 1x1: grass grows without it", mask_name);
    // The constructor has already listed the mask; deleting it also removes that entry.
    delete mask;
    return nullptr;
}

// Each delete erases its own entry through the destructor, which shrinks the list until the loop
// ends; an iterator held across the deletes would be invalidated.
void GRASS_MASK::DestroyGrassMaskList()
{
    while (!s_grass_mask_list.empty()) delete s_grass_mask_list.back();
    s_grass_mask_list = std::vector<GRASS_MASK*>();
}
