#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/FileKeychain.h"

namespace qvt {
namespace {

namespace fs = std::filesystem;

class FileKeychainTest : public ::testing::Test {
protected:
    FileKeychainTest() {
        std::string pattern = (fs::temp_directory_path() / "qvt-keychain-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = folder + "/quorvantile/keychain.json";
    }
    ~FileKeychainTest() override { fs::remove_all(folder); }

    unsigned permissions() const {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    std::string folder;
    std::string path;
    const GenericPasswordItem item{"com.quorvantile.macos.ai", "apiKey"};
    const std::vector<std::uint8_t> first{'s', 'k', '-', '1'};
    const std::vector<std::uint8_t> second{'s', 'k', '-', '2'};
};

TEST_F(FileKeychainTest, KeepsItemsAcrossInstancesInAFileOnlyTheUserMayRead) {
    {
        host::FileKeychain keychain(path);
        EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainItemNotFound);
        EXPECT_EQ(keychain.addGenericPassword(item, first), kKeychainSuccess);
        EXPECT_EQ(keychain.addGenericPassword(item, second), kKeychainDuplicateItem);
        EXPECT_EQ(keychain.updateGenericPassword(item, second), kKeychainSuccess);
    }
    EXPECT_EQ(permissions(), 0600u);
    host::FileKeychain reopened(path);
    auto read = reopened.copyGenericPassword(item);
    EXPECT_EQ(read.status, kKeychainSuccess);
    EXPECT_EQ(read.data, second);
    EXPECT_EQ(reopened.deleteGenericPassword(item), kKeychainSuccess);
    EXPECT_EQ(reopened.deleteGenericPassword(item), kKeychainItemNotFound);
    EXPECT_EQ(reopened.updateGenericPassword(item, first), kKeychainItemNotFound);
}

TEST_F(FileKeychainTest, NarrowsWiderPermissionsAndNeverOverwritesADamagedFile) {
    host::FileKeychain keychain(path);
    ASSERT_EQ(keychain.addGenericPassword(item, first), kKeychainSuccess);
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainSuccess);
    EXPECT_EQ(permissions(), 0600u);

    std::ofstream(path, std::ios::trunc) << "not a keychain";
    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainIOError);
    EXPECT_EQ(keychain.addGenericPassword(item, second), kKeychainIOError);
    std::ifstream in(path);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "not a keychain");
}

}  // namespace
}  // namespace qvt
