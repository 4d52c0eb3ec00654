/*
 * Checks how the provider turns the platform's input sources into a sorted snapshot, switches
 * between them and reports changes to an observer. Changes in the simulated Mac are announced
 * through its runtime, so runUntilIdle() has to run before a test can expect or rule out a report.
 * The provider compares snapshots and publishes those that differ from the last known one, whether
 * the cause was its own selection or a notification.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/input/LanguageInputSourceProvider.h"

namespace qvt {
namespace {

// The language decides the shown name, so this source is listed as English with "U.S." as its
// detail.
const InputSourceRecord kUS{"com.apple.keylayout.US", "U.S.", true, {"en"}};
const InputSourceRecord kGerman{"com.apple.keylayout.German", "German", true, {"de"}};
const InputSourceRecord kBritish{"com.apple.keylayout.British", "British", true, {"en-GB"}};

class LanguageInputSourceProviderTest : public ::testing::Test {
protected:
    // The member initialisers below run before this body, so the provider already exists when the
    // sources are set. Running the runtime until idle uses up the resulting notifications, which
    // would otherwise reach an observer started by a test.
    LanguageInputSourceProviderTest() {
        mac.inputSources.setSources({kUS, kGerman});
        mac.inputSources.setCurrent(kUS.id);
        mac.runtime.runUntilIdle();
    }
    std::vector<std::string> ids(const LanguageInputSourceSnapshot& snapshot) {
        std::vector<std::string> found;
        for (const auto& source : snapshot.sources) found.push_back(source.id);
        return found;
    }

    // Declared before the provider, which is built on its parts and is therefore destroyed first.
    sim::SimMac mac;
    std::shared_ptr<LanguageInputSourceProvider> provider =
        LanguageInputSourceProvider::create(mac.inputSources, mac.runtime, mac.log, "en");
    std::vector<LanguageInputSourceSnapshot> published;
};

TEST_F(LanguageInputSourceProviderTest, ListsTheEnabledSourcesSortedWithTheCurrentOne) {
    auto snapshot = provider->snapshot();
    EXPECT_EQ(ids(snapshot),
              (std::vector<std::string>{"com.apple.keylayout.US", "com.apple.keylayout.German"}));
    EXPECT_EQ(snapshot.sources.front().name, "English");
    EXPECT_EQ(snapshot.currentId, kUS.id);
}

// Three records with two ids give two entries. The detail shows which one won: the earlier German
// record has a name equal to its language and would have no detail.
TEST_F(LanguageInputSourceProviderTest, ALaterSourceWithTheSameIdReplacesTheEarlierOne) {
    auto renamed = kGerman;
    renamed.localizedName = "German - Standard";
    mac.inputSources.setSources({kUS, kGerman, renamed});
    auto snapshot = provider->snapshot();
    ASSERT_EQ(snapshot.sources.size(), 2u);
    EXPECT_EQ(snapshot.sources.back().detail, "German - Standard");
}

TEST_F(LanguageInputSourceProviderTest, ACurrentSourceMissingFromTheListIsAddedInOrder) {
    // The second list holds sources that the platform knows but does not list, so the current one
    // has to be merged into the snapshot.
    mac.inputSources.setSources({kUS, kGerman}, {kBritish});
    mac.inputSources.setCurrent(kBritish.id);
    auto snapshot = provider->snapshot();
    // British English is English too: equal names go by id.
    EXPECT_EQ(ids(snapshot),
              (std::vector<std::string>{"com.apple.keylayout.British", "com.apple.keylayout.US",
                                        "com.apple.keylayout.German"}));
    // The current id is looked up in two steps: the keyboard source first, then the keyboard
    // layout. With neither, it stays empty.
    mac.inputSources.setCurrent(std::nullopt, kGerman.id);
    EXPECT_EQ(provider->snapshot().currentId, kGerman.id) << "else the current keyboard layout";
    mac.inputSources.setCurrent(std::nullopt);
    EXPECT_EQ(provider->snapshot().currentId, std::nullopt);
}

// A selection is reported at once, and the platform's own notice of it arrives later. The second
// one finds the same snapshot and is dropped, which keeps the count at one.
TEST_F(LanguageInputSourceProviderTest, SelectingSwitchesAndReportsTheChangeOnce) {
    provider->startObserving([&](const auto& snapshot) { published.push_back(snapshot); });
    EXPECT_TRUE(provider->selectSource(*kGerman.id));
    EXPECT_EQ(mac.inputSources.currentKeyboardSourceId(), kGerman.id);
    mac.runtime.runUntilIdle();  // the platform's notification of the same change follows
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front().currentId, kGerman.id);

    EXPECT_TRUE(provider->selectSource(*kGerman.id));
    mac.runtime.runUntilIdle();
    EXPECT_EQ(published.size(), 1u) << "selecting the current source again changes nothing";
}

// Starting to observe publishes nothing by itself, but it sets the state that later notices are
// compared with. That is why the list stays empty after a notice without a change.
TEST_F(LanguageInputSourceProviderTest, ANotificationThatChangesNothingIsNotReported) {
    provider->startObserving([&](const auto& snapshot) { published.push_back(snapshot); });
    mac.inputSources.postSpuriousChange();
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(published.empty());
    mac.inputSources.setSources({kUS, kGerman, kBritish});
    mac.runtime.runUntilIdle();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front().sources.size(), 3u);
}

// The two failures are logged differently: an unknown id at debug level, a refusal by the platform
// as an error with its status.
TEST_F(LanguageInputSourceProviderTest, FailedSelectionsAnswerFalseAndAreLogged) {
    EXPECT_FALSE(provider->selectSource("com.apple.keylayout.Dvorak"));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Input source not found: com.apple.keylayout.Dvorak"));
    mac.inputSources.failSelection(-50);
    EXPECT_FALSE(provider->selectSource(*kGerman.id));
    EXPECT_TRUE(mac.log.contains(LogLevel::error,
                                 "Failed to select input source com.apple.keylayout.German (status: -50)"));
}

// The first observation must be removed, not merely joined by the second, or one change would be
// reported to both callbacks.
TEST_F(LanguageInputSourceProviderTest, StartingAgainReplacesTheObservationAndStoppingEndsIt) {
    int first = 0, second = 0;
    provider->startObserving([&](const auto&) { ++first; });
    provider->startObserving([&](const auto&) { ++second; });
    EXPECT_EQ(mac.inputSources.observerCount(), 1u);
    mac.inputSources.setCurrent(kGerman.id);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    provider->stopObserving();
    EXPECT_EQ(mac.inputSources.observerCount(), 0u);
    mac.inputSources.setCurrent(kUS.id);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace qvt
