/*
 * Exercises a keychain stored in a JSON file, on real files in a throwaway folder. The fixture
 * gives each test its own path and reads back permissions and set-aside files directly from disk,
 * so the results do not depend on what the keychain reports about itself. The tests follow one
 * item through add, update, read and delete, then damage the file and expect it to be moved aside
 * before a new one is written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/FileKeychain.h"
#include "platform/sim/SimLog.h"

namespace qvt {
namespace {

namespace fs = std::filesystem;

class FileKeychainTest : public ::testing::Test {
protected:
    // mkdtemp overwrites the six X characters in place, so the pattern must be a mutable string.
    // Only the outer folder is created: the quorvantile subfolder is left for the keychain to make
    // on its first add.
    FileKeychainTest() {
        std::string pattern = (fs::temp_directory_path() / "qvt-keychain-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = folder + "/quorvantile/keychain.json";
    }
    ~FileKeychainTest() override { fs::remove_all(folder); }

    unsigned permissions() const {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // The mask drops the file type bits. A missing file leaves the zeroed struct untouched and
        // gives 0, which cannot pass for 0600.
        return info.st_mode & 0777;
    }

    // What the files kept aside beside the keychain hold.
    std::vector<std::string> asideContents() const {
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (entry.path().filename().string().rfind("keychain.json.corrupt-", 0) != 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            kept.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return kept;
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
        // The refused add must leave the item in place, since the update that follows succeeds
        // only on an existing one.
        EXPECT_EQ(keychain.addGenericPassword(item, second), kKeychainDuplicateItem);
        EXPECT_EQ(keychain.updateGenericPassword(item, second), kKeychainSuccess);
    }
    EXPECT_EQ(permissions(), 0600u);
    // A second instance has no memory of the first, so the value it returns must come from the
    // file.
    host::FileKeychain reopened(path);
    auto read = reopened.copyGenericPassword(item);
    EXPECT_EQ(read.status, kKeychainSuccess);
    EXPECT_EQ(read.data, second);
    EXPECT_EQ(reopened.deleteGenericPassword(item), kKeychainSuccess);
    EXPECT_EQ(reopened.deleteGenericPassword(item), kKeychainItemNotFound);
    EXPECT_EQ(reopened.updateGenericPassword(item, first), kKeychainItemNotFound);
}

TEST_F(FileKeychainTest, NarrowsWiderPermissionsAndNeverOverwritesADamagedFile) {
    sim::SimLog log;
    host::FileKeychain keychain(path, log);
    ASSERT_EQ(keychain.addGenericPassword(item, first), kKeychainSuccess);
    ::chmod(path.c_str(), 0644);
    // Reading alone is enough to narrow the mode from 0644 to 0600; no write is needed.
    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainSuccess);
    EXPECT_EQ(permissions(), 0600u);

    // The file changes behind a live instance, whose next read must notice this instead of
    // answering from memory.
    std::ofstream(path, std::ios::trunc) << "not a keychain";
    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainItemNotFound);
    EXPECT_EQ(keychain.addGenericPassword(item, second), kKeychainSuccess);
    EXPECT_EQ(keychain.copyGenericPassword(item).data, second);
    // Exactly one copy: the add and read after the damage was found must not set anything else
    // aside.
    EXPECT_EQ(asideContents(), std::vector<std::string>{"not a keychain"});
    EXPECT_TRUE(log.contains(LogLevel::error, "Unreadable keychain file " + path + " kept aside at "));
}

TEST_F(FileKeychainTest, ADamagedFileOfAnyKindIsKeptAsideAndANewKeyStored) {
    // The third case is well-formed JSON, so its damage shows only in the data value. The last
    // gives its length because a plain literal would end at the zero byte.
    const std::string cases[] = {"", R"({"items":[{"service":"com.quorvantile.macos.ai","acc)",
                                 R"({"items":[{"service":"s","account":"a","data":"%%%"}]})",
                                 std::string("\x00\xff", 2)};
    for (const auto& damaged : cases) {
        // Starting from an emptied folder keeps the copies of earlier cases out of the count
        // below.
        fs::remove_all(folder + "/quorvantile");
        fs::create_directories(folder + "/quorvantile");
        std::ofstream(path, std::ios::binary) << damaged;
        host::FileKeychain keychain(path);
        EXPECT_EQ(keychain.addGenericPassword(item, first), kKeychainSuccess) << damaged;
        EXPECT_EQ(host::FileKeychain(path).copyGenericPassword(item).data, first) << damaged;
        EXPECT_EQ(asideContents(), std::vector<std::string>{damaged});
    }
}

}  // namespace
}  // namespace qvt
