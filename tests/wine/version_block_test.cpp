// The version blocks of the built plug-ins, read back the way Explorer's
// property page reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/wine_test_support.h"

namespace {
constexpr WORD kJapanese = 0x0411;

// The name is also the stem of the expected OriginalFilename: "Velmora" must come back as
// "Velmora.auf".
struct VersionCase {
    std::string path;
    const char* description;
    const char* name;
};

std::vector<VersionCase> Cases() {
    return {{StartLibraryPath(), "Velmora DLL", "Velmora"},
            {ApplyLibraryPath(), "VelmoraExe DLL", "VelmoraExe"}};
}

// Either failing call yields an empty vector, so callers have a single case to check. A size of 0
// skips the second call.
std::vector<char> ReadVersionBlock(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) block.clear();
    return block;
}

std::string Version(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
           "." + std::to_string(LOWORD(low));
}

// A string of the block's first translation; "<missing>" when there is none.
std::string StringValue(std::vector<char>& block, WORD language, WORD codePage, const char* name) {
    // wsprintfA is not told the buffer size, so names must stay short. The longest used here,
    // OriginalFilename, makes a 41-character query.
    char query[128];
    wsprintfA(query, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
    void* value = nullptr;
    UINT length = 0;
    // The value points into the block; returning a std::string copies it out.
    if (!VerQueryValueA(block.data(), query, &value, &length) || !value) return "<missing>";
    return static_cast<const char*>(value);
}

TEST(VersionBlock, BothPluginsCarryVersion1001InJapanese) {
    for (const VersionCase& plugin : Cases()) {
        SCOPED_TRACE(plugin.path);
        std::vector<char> block = ReadVersionBlock(plugin.path);
        ASSERT_FALSE(block.empty()) << "no version block";

        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const std::string fileVersion = Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        const std::string productVersion = Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        EXPECT_EQ(fileVersion, "1.0.0.1");
        EXPECT_EQ(productVersion, "1.0.0.1");
        EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));

        ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
        ASSERT_GE(length, 2 * sizeof(WORD));
        const auto* translation = static_cast<const WORD*>(value);
        EXPECT_EQ(translation[0], kJapanese);
        const WORD codePage = translation[1];

        EXPECT_EQ(StringValue(block, translation[0], codePage, "FileDescription"), plugin.description);
        EXPECT_EQ(StringValue(block, translation[0], codePage, "ProductName"), plugin.name);
        EXPECT_EQ(StringValue(block, translation[0], codePage, "OriginalFilename"), plugin.name + std::string(".auf"));
        // The property page shows the product version's string as it stands: it reads as
        // the numbers and the guide write the version.
        EXPECT_EQ(StringValue(block, translation[0], codePage, "FileVersion"), fileVersion);
        EXPECT_EQ(StringValue(block, translation[0], codePage, "ProductVersion"), productVersion);
    }
}
}  // namespace
