/*
 * Runs the disk file system against real files in a temporary folder. The fixture builds the same
 * small tree before each test and deletes it afterwards, so the expected counts and paths below
 * all follow from that setup. Reading, resolving and listing are each tried on plain files,
 * folders, links and names that lead nowhere.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/DiskFileSystem.h"

namespace qvt {
namespace {

namespace fs = std::filesystem;

// A folder of this machine with a file, a hidden file, a sub-folder and links that lead to the file,
// to the folder and nowhere.
class DiskFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A run that was killed leaves its folder behind and a process number can come round
        // again, so leftovers go first; creating a link that already exists would throw.
        fs::remove_all(root_);
        fs::create_directories(root_ / "folder");
        // The explicit length of 9 keeps the NUL and what follows it; without it the string would
        // end after `<p>`.
        std::ofstream(root_ / "page.html", std::ios::binary) << std::string("<p>\0x</p>", 9);
        std::ofstream(root_ / ".hidden") << "h";
        // The targets are relative, so they are looked up from the folder that holds the link, not
        // from the working directory.
        fs::create_symlink("page.html", root_ / "link.html");
        fs::create_directory_symlink("folder", root_ / "link-folder");
        fs::create_symlink("missing.html", root_ / "dangling.html");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string at(const char* name) const { return (root_ / name).string(); }

    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    const fs::path root_ = fs::temp_directory_path() / ("qvt-disk-" + std::to_string(::getpid()));
    DiskFileSystem disk_;
};

TEST_F(DiskFileSystemTest, ReadsAFileWholeAndTellsWhyOneCannotBeRead) {
    auto bytes = disk_.readFile(at("link.html"));
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("<p>\0x</p>", 9));

    struct Case {
        const char* name;
        const char* code;
    };
    // A link to nowhere and a path that goes through a file both count as not found, while a
    // folder is there but cannot be read as a file.
    for (const Case& c : {Case{"missing.html", "not_found"}, Case{"dangling.html", "not_found"},
                          Case{"page.html/inner", "not_found"}, Case{"folder", "io_error"}}) {
        SCOPED_TRACE(c.name);
        auto failed = disk_.readFile(at(c.name));
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().code, c.code);
    }
}

TEST_F(DiskFileSystemTest, ResolvesLinksToWhereTheyLead) {
    // The temporary folder may itself lie behind a link, as it does on macOS, so the expected
    // paths start from its resolved form.
    const std::string real = fs::canonical(root_).string();
    struct Case {
        const char* name;
        std::optional<ResolvedPath> expected;
    };
    const Case cases[] = {
        {"page.html", ResolvedPath{real + "/page.html", true}},
        {"link.html", ResolvedPath{real + "/page.html", true}},
        {"folder/../link.html", ResolvedPath{real + "/page.html", true}},
        {"link-folder", ResolvedPath{real + "/folder", false}},
        {"dangling.html", std::nullopt},
        {"missing.html", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(disk_.resolvedPath(at(c.name)), c.expected);
    }
}

TEST_F(DiskFileSystemTest, ListsAFolderWithItsHiddenFilesOnlyWhenAsked) {
    auto all = disk_.contentsOfDirectory(root_.string(), HiddenFiles::include);
    ASSERT_TRUE(all.ok());
    // The six are the folder, the page, the hidden file and the three links; the dangling link is
    // listed too. Skipping hidden files takes away one.
    EXPECT_EQ(all->size(), 6u);
    auto shown = disk_.contentsOfDirectory(root_.string(), HiddenFiles::skip);
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown->size(), 5u);
    for (const DirectoryEntry& entry : *shown) {
        EXPECT_FALSE(entry.isHidden) << entry.path;
        // A link to a folder counts as a folder, so two of the five entries do.
        EXPECT_EQ(entry.isDirectory, entry.path == at("folder") || entry.path == at("link-folder"))
            << entry.path;
    }
    EXPECT_EQ(disk_.contentsOfDirectory(at("missing"), HiddenFiles::include).error().code, "not_found");
    EXPECT_EQ(disk_.contentsOfDirectory(at("page.html"), HiddenFiles::include).error().code, "io_error");
}

TEST_F(DiskFileSystemTest, TellsWhetherAFileIsThereAndReadable) {
    EXPECT_TRUE(disk_.fileExists(at("folder")));
    EXPECT_FALSE(disk_.fileExists(at("dangling.html")));
    EXPECT_TRUE(disk_.isReadableFile(at("link.html")));
    EXPECT_FALSE(disk_.isReadableFile(at("folder")));
    auto facts = disk_.fileFacts(at("page.html"));
    ASSERT_TRUE(facts.ok() && facts->has_value());
    EXPECT_EQ((*facts)->size, 9);
    EXPECT_TRUE(disk_.modificationTime(at("page.html")).has_value());
    EXPECT_FALSE(disk_.modificationTime(at("missing.html")).has_value());
}

}  // namespace
}  // namespace qvt
