// BitmapFile: the file read whole, its bytes judged, the bytes freed; nothing shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testhost/native/native_system_control.h"
#include "start/bitmap/bitmap_file.h"
#include "testhost/tools/file_paths.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

namespace {
// Loads small bitmaps from a temporary folder and checks what BitmapFile then holds, what it
// refuses and what it frees. Load reads the bytes into one temporary memory block, judges them,
// fills in the layout and refusal, and on failure leaves no block behind. The live block count of
// the native system is therefore the main witness beside the returned 1 or 0. Refused memory and
// read faults are settings of the native system shared between tests, so they are cleared around
// each one.
class BitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        native_system::AllowAllMemory();
        native_system::ResetRecords();
        folder = MakeTemporaryFolder("bitmap-file");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        // Repeated here because a failing ASSERT leaves a test before it can undo its own refusals
        // or faults.
        native_system::AllowAllMemory();
        native_system::LiftReadFaults();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/" + name;
        // EXPECT is used since ASSERT cannot leave a function that returns a value. A failed write
        // is reported and the test goes on.
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    // Two pixels of 24 bits make a row of 6 bytes, padded to 8. After headers of 14 and 40 bytes
    // the file is 62 bytes long.
    static std::vector<uint8_t> Bitmap() { return MakeBmp(Picture(24, 2, {{0x112233, 0x445566}})); }
    std::string folder;
};

TEST_F(BitmapFileTest, LoadsAReadableFileAndViewsItsParts) {
    std::vector<uint8_t> bytes = Bitmap();
    // Bytes 10 to 13 of a BMP file hold the offset of its pixels. Moving it from the usual 54 to
    // 60 leaves a gap, and 60 plus the padded row of 8 gives the 68 bytes set below.
    PokeLittle32(bytes, 10, 60);  // rows said to begin at byte 60
    bytes.resize(68, 0xEE);  // the row of 6 bytes and its padding
    // Marks the first pixel byte, so the view in pixelBits shows whether it follows the stated
    // offset or merely the end of the headers.
    bytes[60] = 0xA5;
    const std::string path = Write("good.bmp", bytes);
    BitmapFile file;
    BitmapLayout layout;
    // Starts at a wrong value on purpose: a successful Load has to write None itself.
    BitmapRefusal refusal = BitmapRefusal::NotABitmap;
    ASSERT_EQ(file.Load(path.c_str(), &layout, &refusal), 1);
    EXPECT_EQ(refusal, BitmapRefusal::None);
    EXPECT_EQ(layout.pixelOffset, 60u);
    ASSERT_NE(file.fileData, nullptr);
    EXPECT_EQ(file.fileSize, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(file.fileData, file.fileData + file.fileSize), bytes);
    // Each view lands on its part of the file: the magic, the info header's size, the first row.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.fileHeader), 2), "BM");
    EXPECT_EQ(file.infoHeader[0], 40);
    EXPECT_EQ(file.bitmapInfo, file.infoHeader);
    EXPECT_EQ(*file.pixelBits, 0xA5);
    EXPECT_EQ(file.path, path);
    EXPECT_TRUE(native_system::MessagesShown().empty());
}

// The reader only says what went wrong: the message box is the settings road's.
TEST_F(BitmapFileTest, AnyOtherMagicIsRefusedAsNoBitmapWithoutAWindow) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> swapped = Bitmap();
    swapped[0] = 'M', swapped[1] = 'B';
    std::vector<uint8_t> lower = Bitmap();
    lower[0] = 'b';
    const Case cases[] = {{"swapped", swapped}, {"lower", lower}, {"empty", {}}, {"one byte", {'B'}}};
    for (const Case& c : cases) {
        native_system::ResetRecords();
        const std::string path = Write("wrong.bmp", c.bytes);
        BitmapFile file;
        BitmapLayout layout;
        BitmapRefusal refusal = BitmapRefusal::None;
        EXPECT_EQ(file.Load(path.c_str(), &layout, &refusal), 0) << c.name;
        EXPECT_EQ(refusal, BitmapRefusal::NotABitmap) << c.name;
        EXPECT_EQ(file.fileData, nullptr) << c.name;
        // A file refused for its content leaves the path empty, unlike one that cannot be opened,
        // whose path stays as the last one tried.
        EXPECT_TRUE(file.path.empty()) << c.name;
        EXPECT_TRUE(native_system::MessagesShown().empty()) << c.name;
        // Checked while the object is still alive, so the block must have been freed by Load
        // itself and not by the destructor.
        EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u) << c.name;
    }
}

TEST_F(BitmapFileTest, MissingFilesAndRefusedMemoryFailSilently) {
    BitmapFile file;
    BitmapLayout layout;
    const std::string missing = folder + "/missing.bmp";
    BitmapRefusal refusal = BitmapRefusal::None;
    EXPECT_EQ(file.Load(missing.c_str(), &layout, &refusal), 0);
    EXPECT_EQ(refusal, BitmapRefusal::CannotOpen);
    EXPECT_EQ(file.path, missing);  // the path last tried
    const std::string path = Write("good.bmp", Bitmap());
    // The file itself is good, so only the refused allocation can make this Load fail. It is
    // reported in the same way as a file that cannot be opened.
    native_system::RefuseMemory(kNativeTemporaryMemory, 0);
    refusal = BitmapRefusal::None;
    EXPECT_EQ(file.Load(path.c_str(), &layout, &refusal), 0);
    EXPECT_EQ(refusal, BitmapRefusal::CannotOpen);
    EXPECT_EQ(file.fileData, nullptr);
    EXPECT_TRUE(native_system::MessagesShown().empty());
}

// A file another program has byte-locked opens and then fails to read: it cannot be opened, as a
// read that gives fewer bytes than the file's length cannot; the bytes never read are not judged.
TEST_F(BitmapFileTest, AReadThatFailsOrFallsShortAfterTheOpenCannotBeOpened) {
    const std::vector<uint8_t> bytes = Bitmap();
    const std::string path = Write("locked.bmp", bytes);
    const long long size = (long long)bytes.size();
    struct Case {
        const char* name;
        long long delivered;
        BitmapRefusal refusal;
    };
    // Two bytes delivered are a correct magic, yet the answer is CannotOpen and not a judgement on
    // content: the length read is compared before the bytes are looked at.
    const Case cases[] = {
        {"the read fails", -1, BitmapRefusal::CannotOpen},
        {"nothing delivered", 0, BitmapRefusal::CannotOpen},
        {"the magic alone", 2, BitmapRefusal::CannotOpen},
        {"one byte short", size - 1, BitmapRefusal::CannotOpen},
        {"the whole file", size, BitmapRefusal::None},
    };
    for (const Case& c : cases) {
        native_system::FaultReads(path, c.delivered);
        BitmapFile file;
        BitmapLayout layout;
        BitmapRefusal refusal = BitmapRefusal::NotABitmap;
        EXPECT_EQ(file.Load(path.c_str(), &layout, &refusal), c.refusal == BitmapRefusal::None ? 1 : 0) << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
        EXPECT_EQ(file.fileData != nullptr, c.refusal == BitmapRefusal::None) << c.name;
        // One block lives exactly when the load succeeded. The file object is made anew in each
        // round, so a block left by an earlier case would raise the count.
        EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), file.fileData ? 1u : 0u) << c.name;
    }
    native_system::LiftReadFaults();
    EXPECT_TRUE(native_system::MessagesShown().empty());
}

TEST_F(BitmapFileTest, AFifoOrAFolderNamedAsTheFileFailsAtOnce) {
    // Opening a FIFO for reading would wait for a writer that never comes.
    const std::string fifo = folder + "/mask.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    BitmapFile file;
    BitmapLayout layout;
    // Load has to find out that the path is no regular file before a blocking open, or the test
    // would hang here instead of failing.
    EXPECT_EQ(file.Load(fifo.c_str(), &layout), 0);
    EXPECT_EQ(file.Load(folder.c_str(), &layout), 0);
    EXPECT_TRUE(native_system::MessagesShown().empty());
    EXPECT_FALSE(FileExists(fifo));
    EXPECT_FALSE(FileExists(folder));
    // The counterpart to the two refusals above: FileExists does say yes to an ordinary file in
    // the same folder.
    EXPECT_TRUE(FileExists(Write("good.bmp", Bitmap())));
}

TEST_F(BitmapFileTest, AReloadFreesTheOldBytesAndAFailedOneHoldsNothing) {
    const std::string first = Write("first.bmp", Bitmap());
    const std::string second = Write("second.bmp", MakeBmp(Picture(24, 3, {{1, 2, 3}})));
    BitmapFile file;
    BitmapLayout layout;
    ASSERT_EQ(file.Load(first.c_str(), &layout), 1);
    ASSERT_EQ(file.Load(second.c_str(), &layout), 1);
    // Two loads into one object leave a single block, so the first file's bytes were freed when
    // the second was taken in.
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 1u);
    EXPECT_EQ(file.path, second);
    // The object still holds the second file at this point. A failed Load must not leave those
    // older bytes looking like the missing file's.
    EXPECT_EQ(file.Load((folder + "/missing.bmp").c_str(), &layout), 0);
    EXPECT_EQ(file.fileData, nullptr);
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);

    BitmapFile empty;
    // Releasing an object that never loaded anything has to be harmless, with its pointer still
    // null and its path still empty.
    empty.Release();
    EXPECT_EQ(empty.fileData, nullptr);
    EXPECT_TRUE(empty.path.empty());
}

TEST_F(BitmapFileTest, DestructionThroughTheRootFreesTheBytes) {
    const std::string path = Write("good.bmp", Bitmap());
    // Held by its base type so that delete goes through the root's virtual destructor. The block
    // count then shows that the derived destructor ran.
    RootObject* object = new BitmapFile;
    BitmapLayout layout;
    ASSERT_EQ(static_cast<BitmapFile*>(object)->Load(path.c_str(), &layout), 1);
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 1u);
    delete object;
    EXPECT_EQ(native_system::LiveBlocks(kNativeTemporaryMemory), 0u);
}
}  // namespace
