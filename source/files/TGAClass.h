// TGAClass.h: uncompressed Truevision TGA images read and written through the virtual file system
// (`TGAClass`): screenshots and cube-map faces are written with it; target hit maps, paper data
// and grass masks are read with it.
//
// The 18-byte header is kept exactly as in the file. In memory the pixels are always top row
// first: a bottom-up file is flipped on load and the kept descriptor says top-left, so a saved
// image is always written top row first. Only uncompressed true-colour (type 2) and grey-scale
// (type 3) images without a colour map, of 8, 16, 24 or 32 bits per pixel, are read; every size is
// computed in 64 bits and every read is checked against the file. Saving writes the whole file
// beside the old one and renames it over it when complete, and reports a failed write.
#pragma once

#include <cstdint>
#include <memory>

// The file header, field by field (18 bytes in the file).
struct TGAHeaderStruct {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint8_t colorMapSpec[5] = {};
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t descriptor = 0;
};

struct TGAInfoStruct {
    uint8_t imageType = 0;
    uint8_t attributeBits = 0;  // descriptor & 0x0F
    uint8_t bitsPerPixel = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* data = nullptr;  // null when only the header was read
};

class TGAClass {
public:
    // Result codes.
    static constexpr int32_t TGA_OK = 0;
    static constexpr int32_t TGA_CANNOT_OPEN = 1;
    static constexpr int32_t TGA_NO_IMAGE = 3;
    static constexpr int32_t TGA_UNSUPPORTED = 4;
    static constexpr int32_t TGA_CANNOT_CREATE = 5;
    // Descriptor bit 5: rows stored top row first.
    static constexpr uint8_t kTopLeft = 0x20;
    static constexpr size_t kHeaderSize = 18;

    TGAClass() = default;
    virtual ~TGAClass();
    TGAClass(const TGAClass&) = delete;
    TGAClass& operator=(const TGAClass&) = delete;

    // Loads the file; a bottom-up file is turned top row first. TGA_UNSUPPORTED (no data held, the
    // header kept) for other image types, colour maps, other pixel sizes or a short file.
    int32_t LoadImageA(const char* path);
    // Writes the header (identification length 0) and the pixels; TGA_CANNOT_CREATE when the file
    // cannot be created or written whole, TGA_NO_IMAGE without pixels.
    int32_t SaveImage(const char* path);
    // Frees any data, copies the header, allocates its pixels zeroed (nothing for an unsupported
    // pixel size).
    void CreateNewImage(const TGAHeaderStruct* header);
    int32_t GetImageInfo(TGAInfoStruct* info) const;
    // Reads only the header of a file (data pointer null).
    static int32_t GetImageInfo(const char* path, TGAInfoStruct* info);
    // Takes ownership of a buffer of the header's size (frees the current data).
    void SetNewImgPtr(uint8_t* data);
    void UnLoadImage();

    uint8_t* GetData() const { return m_data.get(); }
    const TGAHeaderStruct& GetHeader() const { return m_header; }
    bool IsLoaded() const { return m_loaded; }
    // Bytes of the pixel data the header describes (0 for an unsupported pixel size).
    static uint64_t ImageBytes(const TGAHeaderStruct& header);
    // Parses an 18-byte header.
    static TGAHeaderStruct ParseHeader(const uint8_t bytes[kHeaderSize]);
    static void WriteHeader(const TGAHeaderStruct& header, uint8_t bytes[kHeaderSize]);

private:
    std::unique_ptr<uint8_t[]> m_data;
    bool m_loaded = false;
    TGAHeaderStruct m_header;
};
