// The tests' temporary folders: a folder already there under the same name, such as
// one another user left, is neither used nor emptied.
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(TemporaryFolder, LeavesAFolderOfTheSameNameAlone) {
    const std::filesystem::path taken =
        std::filesystem::temp_directory_path() / ("velmora-taken-" + std::to_string(int(getpid())));
    std::filesystem::create_directories(taken);
    std::ofstream(taken / "theirs.txt") << "kept";

    const std::string made = MakeTemporaryFolder("taken");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(std::filesystem::path(made), taken);
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_TRUE(std::filesystem::exists(taken / "theirs.txt"));
    std::filesystem::remove_all(taken);
}
