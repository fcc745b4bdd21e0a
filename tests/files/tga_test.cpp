// TGA images through the file layer: orientation, the accepted kinds, short files, saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <sys/resource.h>

#include "files/TGAClass.h"
#include "base/ByteOrder.h"
#include "support/FileRoots.h"

namespace {

// Lays out the 18-byte header, the identification bytes and the pixels in file order. The pixel
// count is not checked against width, height and bits, so a test can pass in a file that holds
// less than its header claims.
std::vector<uint8_t> TgaFile(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor,
                             const std::vector<uint8_t>& pixels, uint8_t idLength = 0, uint8_t colorMap = 0)
{
    std::vector<uint8_t> file(18, 0);
    file[0] = idLength;
    file[1] = colorMap;
    file[2] = type;
    tvk::StoreLE16(&file[12], width);
    tvk::StoreLE16(&file[14], height);
    file[16] = bits;
    file[17] = descriptor;
    // The filler pushes the pixels away from offset 18: with an idLength of 3 they begin at offset
    // 21, and a loader that ignored the length would take 'i' for pixel data.
    file.insert(file.end(), idLength, 'i');
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

TEST(TGAClass, ABottomUpImageLoadsTopRowFirstAndSavesThatWay)
{
    tvk::test::FileRoots roots;
    // 2 x 3, 24 bits, bottom row first in the file: rows 0x33.., 0x22.., 0x11.. from the bottom.
    const std::vector<uint8_t> pixels = {0x31, 0x31, 0x31, 0x32, 0x32, 0x32, 0x21, 0x21, 0x21,
                                         0x22, 0x22, 0x22, 0x11, 0x11, 0x11, 0x12, 0x12, 0x12};
    roots.data().write("maps/hit.tga", TgaFile(2, 2, 3, 24, 0x00, pixels, 3));
    TGAClass tga;
    ASSERT_EQ(tga.LoadImageA("maps\\hit.tga"), TGAClass::TGA_OK);
    // Loading turns the rows round in memory, so the origin bit has to change with them, or the
    // header would describe the rows upside down.
    EXPECT_EQ(tga.GetHeader().descriptor & TGAClass::kTopLeft, TGAClass::kTopLeft);
    EXPECT_EQ(tga.GetData()[0], 0x11) << "the file's last row is the first";
    // A row takes 2 * 3 = 6 bytes without padding, so byte 15 is the start of row 2 (12) plus 3:
    // the second pixel of the bottom row, which the file stored first.
    EXPECT_EQ(tga.GetData()[15], 0x32);
    ASSERT_EQ(tga.SaveImage("copy.tga"), TGAClass::TGA_OK);
    const std::vector<uint8_t> saved = tvk::test::ReadWholeFile(roots.user().path() / "copy.tga");
    // Header plus 2 * 3 * 3 pixel bytes; the three identification bytes of the source are not
    // carried over.
    ASSERT_EQ(saved.size(), 18u + 18u);
    EXPECT_EQ(saved[0], 0) << "identification length 0";
    EXPECT_EQ(saved[17], 0x20);
    EXPECT_EQ(saved[18], 0x11);
    EXPECT_EQ(saved[18 + 12], 0x31);
    TGAInfoStruct info;
    ASSERT_EQ(TGAClass::GetImageInfo("copy.tga", &info), TGAClass::TGA_OK);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.data, nullptr);
}

TEST(TGAClass, OnlyUncompressedImagesOfWholeBytePixelsAreRead)
{
    tvk::test::FileRoots roots;
    // Eight bytes fill a 4 x 2 image of 8 bits and a 2 x 2 image of 16 bits alike, so the type 1
    // and type 10 cases are refused for their kind and not for missing pixels.
    const std::vector<uint8_t> two(8, 0x7F);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int32_t result;
    };
    std::vector<uint8_t> cut = TgaFile(2, 2, 2, 32, 0x20, std::vector<uint8_t>(16, 1));
    // One byte short: 18 + 2 * 2 * 4 = 34 bytes are needed and 33 remain.
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"grey.tga", TgaFile(3, 4, 2, 8, 0x20, two), TGAClass::TGA_OK},
        {"sixteen.tga", TgaFile(2, 2, 2, 16, 0x20, two), TGAClass::TGA_OK},
        {"mapped.tga", TgaFile(1, 4, 2, 8, 0x20, two, 0, 1), TGAClass::TGA_UNSUPPORTED},
        {"rle.tga", TgaFile(10, 4, 2, 8, 0x20, two), TGAClass::TGA_UNSUPPORTED},
        {"nine_bits.tga", TgaFile(2, 4, 2, 9, 0x20, two), TGAClass::TGA_UNSUPPORTED},
        {"cut.tga", cut, TGAClass::TGA_UNSUPPORTED},
        {"header_only.tga", std::vector<uint8_t>(10, 0), TGAClass::TGA_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        roots.data().write(c.name, c.file);
        TGAClass tga;
        EXPECT_EQ(tga.LoadImageA(c.name), c.result) << c.name;
        EXPECT_EQ(tga.GetData() != nullptr, c.result == TGAClass::TGA_OK) << c.name;
        // A failed load holds no image to describe, though its header was read.
        TGAInfoStruct loaded_info;
        EXPECT_EQ(tga.GetImageInfo(&loaded_info) == TGAClass::TGA_OK, c.result == TGAClass::TGA_OK) << c.name;
    }
    TGAClass missing;
    EXPECT_EQ(missing.LoadImageA("nothing.tga"), TGAClass::TGA_CANNOT_OPEN);
    TGAInfoStruct info;
    EXPECT_EQ(TGAClass().GetImageInfo(&info), TGAClass::TGA_NO_IMAGE);
}

#ifndef TVK_SANITIZED  // the sanitizers' shadow memory needs more address space than the limit leaves
TEST(TGAClassDeathTest, AHeaderClaimingMoreThanTheFileMakesNoRoomForIt)
{
    tvk::test::FileRoots roots;
    // 18 bytes claiming a 65,535 x 65,535 image of 32 bits (16 GB).
    roots.data().write("huge.tga", TgaFile(2, 0xFFFF, 0xFFFF, 32, 0x20, {}));
    // In a child limited to 4 GB of address space, the load is refused instead of failing to
    // allocate.
    const auto load = [] {
        rlimit limit;
        // The cast comes before the shift because 4 << 30 does not fit in a 32-bit int. An
        // unprivileged process cannot raise a lowered hard limit again, so this has to happen in
        // the child.
        limit.rlim_cur = limit.rlim_max = rlim_t(4) << 30;
        setrlimit(RLIMIT_AS, &limit);
        TGAClass tga;
        // The exit status carries the verdict to the parent: 0 for the refusal, 1 for another
        // result. A child killed by a signal fails the check as well.
        std::_Exit(tga.LoadImageA("huge.tga") == TGAClass::TGA_UNSUPPORTED ? 0 : 1);
    };
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(TGAClass, AFailedSaveIsReportedAndLeavesNoFile)
{
    tvk::test::FileRoots roots;
    TGAHeaderStruct header;
    header.imageType = 2;
    header.width = 4;
    header.height = 4;
    header.bitsPerPixel = 24;
    header.descriptor = 0x20;
    TGAClass tga;
    tga.CreateNewImage(&header);
    ASSERT_NE(tga.GetData(), nullptr);
    // A folder where the file would go: the file cannot take its place.
    std::filesystem::create_directories(roots.user().path() / "shots/taken.tga");
    EXPECT_EQ(tga.SaveImage("shots\\taken.tga"), TGAClass::TGA_CANNOT_CREATE);
    // The folder may hold nothing except the directory made above; a partly written file under
    // another name would show up here.
    for (const auto& entry : std::filesystem::directory_iterator(roots.user().path() / "shots"))
        EXPECT_EQ(entry.path().filename(), "taken.tga") << "no temporary file stays";
    EXPECT_EQ(TGAClass().SaveImage("shots\\empty.tga"), TGAClass::TGA_NO_IMAGE);
}

}  // namespace
