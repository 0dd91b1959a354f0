// The real start filter under wine reads the BMP files that paint programs write:
// longer headers, the 12-byte header, bit masks and run lengths give the model's
// mask, and a file that exists but cannot be used unticks the box with the message.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "pair/start_controls.h"
#include "testhost/emulator/host.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/mask_model.h"
#include "tests/support/shown_texts.h"
#include "tests/support/temporary_folder.h"
#include "tests/wine/dialog_driver.h"
#include "tests/wine/wine_test_support.h"

namespace {
using namespace start_controls;

using shown_texts::kBadFormat;
const std::vector<uint32_t> kGreys = {0x000000, 0xFFFFFF, 0x808080, 0x404040};

class BmpFormats : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTemporaryFolder("bmp-formats");
        host = std::make_unique<Host>(folder);
        start = host->LoadPlugin(StartLibraryPath());
        ASSERT_NE(start, nullptr);
        host->InitAll();
        host->SetTrack(start, kTrackWidth, 7);
        host->SetTrack(start, kTrackHeight, 5);
    }
    void TearDown() override {
        if (host) host->ExitAll();
    }
    // The file in slot 0 with check box 2 ticked; the check box after UpdateSettings.
    int32_t Tick(const std::string& name, const std::vector<uint8_t>& bytes) {
        host->SetCheck(start, kCheckBitmap, 0);
        const std::string path = folder + "\\" + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        host->ExitAll();  // the slots are written at ExitFilter and read at InitFilter
        start->store->Save("BmpFileName0", name);
        start->store->Save("BmpFilePath0", path);
        host->InitAll();
        host->SetCheck(start, kCheckBitmap, 1);
        return start->checkValues[kCheckBitmap];
    }
    const PixelYc* Mask() {
        const int32_t* words = RangeWords(start);
        return words ? reinterpret_cast<const PixelYc*>(uintptr_t(uint32_t(words[10]))) : nullptr;
    }
    std::string folder;
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
};

TEST_F(BmpFormats, FilesOfPaintProgramsGiveTheirPicture) {
    BmpPicture info124 = Picture(4, 5, {{0, 1, 2, 3, 1}, {3, 2, 1, 0, 0}, {1, 1, 1, 1, 1}}, kGreys);
    info124.extraInfoHeader.assign(84, 0x11);
    BmpPicture core = Picture(8, 3, {{1, 0, 2}, {3, 3, 1}}, kGreys);
    core.coreHeader = true;
    BmpPicture rgb565 = Picture(16, 3, {{0xF800, 0xFFFF, 0x0000}, {0x07E0, 0x001F, 0x8410}});
    rgb565.compression = 3, rgb565.masks = {0xF800, 0x07E0, 0x001F};
    BmpPicture argb = Picture(32, 2, {{0x00FFFFFF, 0xFF000000}, {0x80808080, 0x40102030}});
    argb.compression = 3, argb.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    argb.extraInfoHeader.assign(68, 0);
    // Bottom row first: a run, an end of line, three literal pixels and the end.
    BmpPicture rle8 = Picture(8, 3, {{2, 3, 1}, {1, 1, 1}}, kGreys);
    rle8.compression = 1;
    rle8.stream = {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1};
    rle8.extraInfoHeader.assign(84, 0);
    struct Case {
        const char* name;
        BmpPicture picture;
    };
    const Case cases[] = {
        {"info-124.bmp", info124}, {"core.bmp", core}, {"rgb565.bmp", rgb565}, {"argb.bmp", argb}, {"rle8.bmp", rle8}};
    for (const Case& c : cases) {
        ASSERT_EQ(Tick(c.name, MakeBmp(c.picture)), 1) << c.name;
        const PixelYc* mask = Mask();
        ASSERT_NE(mask, nullptr) << c.name;
        const std::vector<PixelYc> expected =
            ModelScaledMask(ModelDecodedPicture(c.picture), c.picture.width, int32_t(c.picture.rows.size()), 7, 5);
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(mask[i].y, expected[i].y) << c.name << ", mask pixel " << i;
            ASSERT_EQ(mask[i].cb, expected[i].cb) << c.name << ", mask pixel " << i;
        }
    }
}

TEST_F(BmpFormats, AFileThatCannotBeUsedSaysSo) {
    std::vector<uint8_t> jpeg = MakeBmp(Picture(24, 2, {{0, 0xFFFFFF}}));
    PokeLittle32(jpeg, 30, 4);  // JPEG inside
    bool shown = false;
    {
        DialogDriver driver(shown_texts::kBoxTitle, [&](HWND box) {
            shown = FirstStaticText(box) == kBadFormat;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(Tick("jpeg.bmp", jpeg), 0);
        EXPECT_TRUE(driver.Acted()) << "no message box";
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(Mask(), nullptr);
}
}  // namespace
