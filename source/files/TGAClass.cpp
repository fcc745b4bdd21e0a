/*
 * Converts between TGA files and a single pixel buffer kept beside its header. LoadImageA and
 * CreateNewImage fill both, SetNewImgPtr replaces the pixels alone, and SaveImage writes out what
 * they left. A non-null m_data is the sign that an image is present, while m_loaded merely records
 * that a header was once taken in. ImageBytes gives the buffer size for loading, creating and
 * saving, so pixels and header have to change together.
 */
#include "files/TGAClass.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/FileObject.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint8_t kTrueColor = 2;
constexpr uint8_t kGreyScale = 3;

bool SupportedPixelSize(uint8_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

TGAClass::~TGAClass() = default;

TGAHeaderStruct TGAClass::ParseHeader(const uint8_t bytes[kHeaderSize])
{
    TGAHeaderStruct h;
    h.idLength = bytes[0];
    h.colorMapType = bytes[1];
    h.imageType = bytes[2];
    std::memcpy(h.colorMapSpec, bytes + 3, 5);
    h.xOrigin = tvk::LoadLE16(bytes + 8);
    h.yOrigin = tvk::LoadLE16(bytes + 10);
    h.width = tvk::LoadLE16(bytes + 12);
    h.height = tvk::LoadLE16(bytes + 14);
    h.bitsPerPixel = bytes[16];
    h.descriptor = bytes[17];
    return h;
}

void TGAClass::WriteHeader(const TGAHeaderStruct& h, uint8_t bytes[kHeaderSize])
{
    bytes[0] = h.idLength;
    bytes[1] = h.colorMapType;
    bytes[2] = h.imageType;
    std::memcpy(bytes + 3, h.colorMapSpec, 5);
    tvk::StoreLE16(bytes + 8, h.xOrigin);
    tvk::StoreLE16(bytes + 10, h.yOrigin);
    tvk::StoreLE16(bytes + 12, h.width);
    tvk::StoreLE16(bytes + 14, h.height);
    bytes[16] = h.bitsPerPixel;
    bytes[17] = h.descriptor;
}

uint64_t TGAClass::ImageBytes(const TGAHeaderStruct& header)
{
    if (!SupportedPixelSize(header.bitsPerPixel)) return 0;
    // The width is widened before multiplying: 65535 x 65535 pixels of 4 bytes make 17179344900
    // bytes, which 32 bits cannot hold.
    return uint64_t(header.width) * header.height * (header.bitsPerPixel / 8);
}

int32_t TGAClass::LoadImageA(const char* path)
{
    FileObject file(path, FOM_READ);
    if (!file.IsValid()) return TGA_CANNOT_OPEN;
    // The old pixels go once the new file is open, so a path that cannot be opened leaves the
    // previous image in place.
    m_data.reset();
    uint8_t bytes[kHeaderSize];
    if (file.Read(bytes, kHeaderSize) != int(kHeaderSize)) return TGA_UNSUPPORTED;
    m_header = ParseHeader(bytes);
    m_loaded = true;
    if (m_header.colorMapType != 0 || (m_header.imageType != kTrueColor && m_header.imageType != kGreyScale) ||
        !SupportedPixelSize(m_header.bitsPerPixel))
        return TGA_UNSUPPORTED;
    // Seek answers the new position. An identification field of 10 bytes must therefore bring it
    // to 28, where the pixels start.
    if (m_header.idLength && file.Seek(m_header.idLength, FOPM_CURRENT) != kHeaderSize + m_header.idLength)
        return TGA_UNSUPPORTED;
    const uint64_t size = ImageBytes(m_header);
    // The header's size is outside data: the image must be in the file before room is made for it.
    const uint64_t pixels_at = kHeaderSize + uint64_t(m_header.idLength);
    // The min keeps the subtraction from wrapping when the file ends before the pixels start. With
    // 100 bytes in the file and pixels at 28, 72 bytes remain, so a 5 x 5 image at 24 bits (75
    // bytes) is refused.
    if (size > uint64_t(file.GetFileSize()) - std::min<uint64_t>(pixels_at, file.GetFileSize())) return TGA_UNSUPPORTED;
    // At least one byte is allocated, so an image of zero width or height still has a non-null
    // buffer and counts as present.
    std::unique_ptr<uint8_t[]> data(new uint8_t[size_t(size ? size : 1)]);
    if (size && file.Read(data.get(), uint32_t(size)) != int(size)) return TGA_UNSUPPORTED;
    if (!(m_header.descriptor & kTopLeft)) {
        const size_t row = size_t(m_header.width) * (m_header.bitsPerPixel / 8);
        std::unique_ptr<uint8_t[]> swap(new uint8_t[row ? row : 1]);
        // Rows are swapped in pairs from the outside in. With height 5, rows 0 and 4 and rows 1
        // and 3 change places, and row 2 stays where it is.
        for (uint32_t i = 0; i < m_header.height / 2u; ++i) {
            uint8_t* top = data.get() + row * i;
            uint8_t* bottom = data.get() + row * (m_header.height - 1 - i);
            std::memcpy(swap.get(), top, row);
            std::memcpy(top, bottom, row);
            std::memcpy(bottom, swap.get(), row);
        }
        // The descriptor has to follow the flip, or a saved copy would be turned over again when
        // loaded.
        m_header.descriptor |= kTopLeft;
    }
    // The member takes the buffer after the last check, so a failure above leaves no half-read
    // pixels behind.
    m_data = std::move(data);
    return TGA_OK;
}

int32_t TGAClass::SaveImage(const char* path)
{
    if (!m_data || !SupportedPixelSize(m_header.bitsPerPixel)) return TGA_NO_IMAGE;
    FileObject file(path, FOM_WRITE);
    if (!file.IsValid()) return TGA_CANNOT_CREATE;
    // The identification bytes are skipped on load and not kept. A length other than 0 would make
    // a reader skip that many pixel bytes.
    m_header.idLength = 0;
    uint8_t bytes[kHeaderSize];
    WriteHeader(m_header, bytes);
    const uint64_t size = ImageBytes(m_header);
    bool ok = file.Write(bytes, kHeaderSize) == int(kHeaderSize);
    if (ok && size) ok = file.Write(m_data.get(), uint32_t(size)) == int(size);
    // Closing renames the finished file over the old one; a failed write discards it.
    ok = file.Close() && ok;
    return ok ? TGA_OK : TGA_CANNOT_CREATE;
}

void TGAClass::CreateNewImage(const TGAHeaderStruct* header)
{
    m_data.reset();
    if (!header) return;
    m_header = *header;
    m_loaded = true;
    const uint64_t size = ImageBytes(m_header);
    // The trailing parentheses zero the pixels. For other pixel sizes m_data stays null although
    // the header has been copied.
    if (SupportedPixelSize(m_header.bitsPerPixel)) m_data.reset(new uint8_t[size_t(size ? size : 1)]());
}

int32_t TGAClass::GetImageInfo(TGAInfoStruct* info) const
{
    // A load that failed after the header keeps the loaded flag but holds no pixels: there is no
    // image to describe, and a caller trusting the answer would read through a null pointer.
    if (!m_loaded || !m_data || !info) return TGA_NO_IMAGE;
    info->imageType = m_header.imageType;
    info->attributeBits = m_header.descriptor & 0x0F;
    info->bitsPerPixel = m_header.bitsPerPixel;
    info->width = m_header.width;
    info->height = m_header.height;
    info->data = m_data.get();
    return TGA_OK;
}

// Type, colour map and pixel size are passed on unchecked, so TGA_OK means that 18 bytes could be
// read, not that LoadImageA would accept the file.
int32_t TGAClass::GetImageInfo(const char* path, TGAInfoStruct* info)
{
    FileObject file(path, FOM_READ);
    if (!file.IsValid()) return TGA_CANNOT_OPEN;
    uint8_t bytes[kHeaderSize];
    if (file.Read(bytes, kHeaderSize) != int(kHeaderSize)) return TGA_UNSUPPORTED;
    const TGAHeaderStruct h = ParseHeader(bytes);
    if (info) {
        info->imageType = h.imageType;
        info->attributeBits = h.descriptor & 0x0F;
        info->bitsPerPixel = h.bitsPerPixel;
        info->width = h.width;
        info->height = h.height;
        info->data = nullptr;
    }
    return TGA_OK;
}

// The buffer must come from new[], because m_data frees it with delete[].
void TGAClass::SetNewImgPtr(uint8_t* data) { m_data.reset(data); }

void TGAClass::UnLoadImage() { m_data.reset(); }
