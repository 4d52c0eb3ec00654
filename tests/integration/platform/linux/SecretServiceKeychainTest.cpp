#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/HostKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "platform/sim/SimLog.h"
#include "support/PrivateKeyring.h"
#include "support/PrivateSessionBus.h"

namespace qvt {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

// Room for a sanitizer build on a busy machine; a bus that is not there fails at once anyway.
constexpr milliseconds kProbeTimeout{30000};
constexpr const char* kTestService = "com.quorvantile.tests";
constexpr const char* kOtherTestService = "com.quorvantile.tests.other";
// The adapter's schema, seen from outside, to clear the test items.
const SecretSchema kTestItems{
    "com.quorvantile.macos.GenericPassword",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}}};

// libsecret and GIO keep one session-bus connection per process, made from
// DBUS_SESSION_BUS_ADDRESS when first needed: the keyring is started once per process, before any
// call, and lives until the process ends; the suite points the variable at it while it runs.
class SecretServiceKeychainTest : public ::testing::Test {
protected:
    static test::PrivateKeyring& sharedKeyring() {
        static test::PrivateKeyring keyring;
        return keyring;
    }
    static void SetUpTestSuite() {
        const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        previousAddress = previous ? std::optional<std::string>(previous) : std::nullopt;
        keyring = &sharedKeyring();
        if (keyring->state() == test::PrivateKeyring::State::running)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring->address().c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (previousAddress)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void SetUp() override {
        if (keyring->state() == test::PrivateKeyring::State::unavailable)
            GTEST_SKIP() << "no private Secret Service: " << keyring->problem();
        ASSERT_EQ(keyring->state(), test::PrivateKeyring::State::running) << keyring->problem();
        // Every test starts from a keyring without test items, whatever ran before in this process.
        for (const char* service : {kTestService, kOtherTestService})
            secret_password_clear_sync(&kTestItems, nullptr, nullptr, "service", service, nullptr);
    }

    // An item of this test's own, so that tests sharing the keyring never see each other's items.
    static GenericPasswordItem itemOfThisTest(const std::string& suffix = "") {
        return {kTestService, ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix};
    }

    static inline test::PrivateKeyring* keyring = nullptr;
    static inline std::optional<std::string> previousAddress;
    host::SecretServiceKeychain keychain;
};

TEST_F(SecretServiceKeychainTest, AnItemIsAddedReadUpdatedAndDeletedWithThePlatformsStatuses) {
    const GenericPasswordItem item = itemOfThisTest();
    const Bytes first{'s', 'k', '-', '1'};
    const Bytes second{'A', 'I', 'z', 'a', '2'};

    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainItemNotFound);
    EXPECT_EQ(keychain.updateGenericPassword(item, first), kKeychainItemNotFound);
    EXPECT_EQ(keychain.deleteGenericPassword(item), kKeychainItemNotFound);

    EXPECT_EQ(keychain.addGenericPassword(item, first), kKeychainSuccess);
    EXPECT_EQ(keychain.addGenericPassword(item, second), kKeychainDuplicateItem);
    KeychainRead read = keychain.copyGenericPassword(item);
    EXPECT_EQ(read.status, kKeychainSuccess);
    EXPECT_EQ(read.data, first);

    EXPECT_EQ(keychain.updateGenericPassword(item, second), kKeychainSuccess);
    EXPECT_EQ(keychain.copyGenericPassword(item).data, second);

    EXPECT_EQ(keychain.deleteGenericPassword(item), kKeychainSuccess);
    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainItemNotFound);
    EXPECT_EQ(keychain.deleteGenericPassword(item), kKeychainItemNotFound);
}

TEST_F(SecretServiceKeychainTest, ValuesAreOpaqueBytesThatComeBackUnchanged) {
    Bytes everyByte;
    for (int value = 0; value < 256; ++value) everyByte.push_back(static_cast<std::uint8_t>(value));
    const std::vector<Bytes> values{everyByte, Bytes{}, Bytes{0}, Bytes{0xff, 0xfe, 0x00, 'k'}};
    for (std::size_t at = 0; at < values.size(); ++at) {
        const GenericPasswordItem item = itemOfThisTest("-" + std::to_string(at));
        ASSERT_EQ(keychain.addGenericPassword(item, values[at]), kKeychainSuccess) << at;
        EXPECT_EQ(keychain.copyGenericPassword(item).data, values[at]) << at;
    }
    // A fresh adapter reads what another stored: nothing lives in the adapter itself.
    host::SecretServiceKeychain other;
    EXPECT_EQ(other.copyGenericPassword(itemOfThisTest("-0")).data, everyByte);
}

TEST_F(SecretServiceKeychainTest, ServiceAndAccountTogetherNameOneItem) {
    const GenericPasswordItem item = itemOfThisTest();
    const GenericPasswordItem otherAccount{item.service, item.account + "-other"};
    const GenericPasswordItem otherService{kOtherTestService, item.account};
    ASSERT_EQ(keychain.addGenericPassword(item, {'a'}), kKeychainSuccess);
    EXPECT_EQ(keychain.copyGenericPassword(otherAccount).status, kKeychainItemNotFound);
    EXPECT_EQ(keychain.copyGenericPassword(otherService).status, kKeychainItemNotFound);
    ASSERT_EQ(keychain.addGenericPassword(otherAccount, {'b'}), kKeychainSuccess);

    EXPECT_EQ(keychain.deleteGenericPassword(otherAccount), kKeychainSuccess);
    EXPECT_EQ(keychain.copyGenericPassword(item).data, Bytes{'a'});
}

TEST_F(SecretServiceKeychainTest, AttributesThatAreNotTextAreRefusedWithoutTouchingTheKeyring) {
    const GenericPasswordItem item = itemOfThisTest();
    const std::vector<GenericPasswordItem> refused{
        {item.service, item.account + std::string("\0x", 2)},  // would otherwise name `item` itself
        {item.service, item.account + "\xff\xfe"},
        {"com.quorvantile\xc3", item.account},
    };
    ASSERT_EQ(keychain.addGenericPassword(item, {'k'}), kKeychainSuccess);
    for (const auto& bad : refused) {
        EXPECT_LT(keychain.addGenericPassword(bad, {'x'}), 0);
        EXPECT_LT(keychain.updateGenericPassword(bad, {'x'}), 0);
        EXPECT_LT(keychain.deleteGenericPassword(bad), 0);
        EXPECT_LT(keychain.copyGenericPassword(bad).status, 0);
    }
    EXPECT_EQ(keychain.copyGenericPassword(item).data, Bytes{'k'});
}

TEST_F(SecretServiceKeychainTest, TheProbeSeesTheServiceOnlyWhereItRuns) {
    EXPECT_TRUE(host::SecretServiceKeychain::isRunning(keyring->address(), kProbeTimeout));
    EXPECT_TRUE(host::SecretServiceKeychain::isRunningOnSessionBus(kProbeTimeout));

    const std::string keyringAddress = keyring->address();
    {
        // A bus where the service could be started on demand but is not running.
        test::PrivateSessionBus emptyBus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keyringAddress.c_str(), 1);
        ASSERT_TRUE(emptyBus.isRunning());
        EXPECT_FALSE(host::SecretServiceKeychain::isRunning(emptyBus.address(), kProbeTimeout));
    }
    EXPECT_FALSE(
        host::SecretServiceKeychain::isRunning("unix:path=" + keyring->folder() + "/no-bus", kProbeTimeout));
    EXPECT_FALSE(host::SecretServiceKeychain::isRunning("", kProbeTimeout));
    EXPECT_FALSE(host::SecretServiceKeychain::isRunning("not an address", kProbeTimeout));
}

TEST_F(SecretServiceKeychainTest, TheHostKeychainKeepsItemsWhereTheProbeSays) {
    const GenericPasswordItem item = itemOfThisTest();
    const std::string filePath = keyring->folder() + "/file-keychain.json";
    std::filesystem::remove(filePath);
    const Bytes secret{'s', 'k', '-', 'h', 'i', 'd', 'd', 'e', 'n'};
    for (const bool isRunning : {true, false}) {
        SCOPED_TRACE(isRunning);
        sim::SimLog log;
        {
            host::HostKeychain chosen(filePath, log, [isRunning] { return isRunning; });
            EXPECT_EQ(chosen.usesSecretService(), isRunning);
            ASSERT_EQ(chosen.addGenericPassword(item, secret), kKeychainSuccess);
        }
        EXPECT_EQ(keychain.copyGenericPassword(item).status,
                  isRunning ? kKeychainSuccess : kKeychainItemNotFound);
        EXPECT_EQ(host::FileKeychain(filePath).copyGenericPassword(item).status,
                  isRunning ? kKeychainItemNotFound : kKeychainSuccess);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::info);
        EXPECT_NE(log.entries()[0].message.find(isRunning ? "Secret Service" : "private file"),
                  std::string::npos);
        EXPECT_EQ(log.entries()[0].message.find("sk-hidden"), std::string::npos);
        keychain.deleteGenericPassword(item);
    }
}

// The shell's probe gives up after half a second so that a silent bus cannot slow its start; a
// sanitizer build on a busy machine can take longer than that to get an answer, so the test asks
// the same question with room to spare.
TEST_F(SecretServiceKeychainTest, TheHostKeychainsOwnProbeFindsThePrivateService) {
    sim::SimLog log;
    host::HostKeychain chosen(keyring->folder() + "/unused.json", log, [] {
        return host::SecretServiceKeychain::isRunningOnSessionBus(kProbeTimeout);
    });
    EXPECT_TRUE(chosen.usesSecretService());
}

TEST_F(SecretServiceKeychainTest, ALockedCollectionIsNeverUnlockedBehindTheUsersBack) {
    const GenericPasswordItem item = itemOfThisTest();
    ASSERT_EQ(keychain.addGenericPassword(item, {'k'}), kKeychainSuccess);

    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    GList* objects = g_list_append(nullptr, collection);
    const gint lockedCount = secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(lockedCount, 1);

    EXPECT_EQ(keychain.copyGenericPassword(item).status, kKeychainInteractionNotAllowed);
    EXPECT_EQ(keychain.updateGenericPassword(item, {'x'}), kKeychainInteractionNotAllowed);
    EXPECT_EQ(keychain.deleteGenericPassword(item), kKeychainInteractionNotAllowed);
    EXPECT_EQ(keychain.addGenericPassword(itemOfThisTest("-new"), {'x'}), kKeychainInteractionNotAllowed);
    EXPECT_EQ(keychain.addGenericPassword(item, {'x'}), kKeychainDuplicateItem);

    // Unlocked again, the item is there as it was; later tests find the keyring as they expect.
    ASSERT_TRUE(keyring->unlockLogin());
    EXPECT_EQ(keychain.copyGenericPassword(item).data, Bytes{'k'});
}

}  // namespace
}  // namespace qvt
