/*
 * Runs the settings store against a simulated Mac, whose preferences, bundle and log can be
 * inspected and made to fail. The store loads its document at first use, keeps it in memory and,
 * for each accepted update, writes the whole payload before the live settings change and observers
 * hear of it. Refused updates and failed writes leave both sides as they were. A document that
 * cannot be read is copied under a backup key before anything replaces it. Later tests cover the
 * about section and the order in which observers are called.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/settings/SettingsStore.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

constexpr auto kDomain = kStandardDefaultsDomain;
const std::string kKey(SettingsStore::kDefaultsKey);
const std::string kBackupKey(SettingsStore::kUnreadableBackupKey);

// Gives the file's exact bytes, which matters where a test compares the stored or backed-up value
// with the original.
std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(QVT_TEST_DATA) + "/settings/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Wraps text as plist data, the type in which the store keeps its document. A plist string with
// the same text is a different value and is not read.
PlistValue dataValue(std::string_view text) {
    return PlistValue::data(PlistValue::Data(text.begin(), text.end()));
}

class SettingsStoreTest : public testing::Test {
protected:
    // Writes straight to the simulated preferences, past the store under test, and so adds one to
    // the write count. A failed assertion leaves just this helper, not the calling test.
    void store(PlistValue value) {
        ASSERT_TRUE(mac.preferences.setValue(kDomain, kKey, std::move(value)).ok());
    }

    std::optional<PlistValue> stored(const std::string& key = kKey) const {
        return mac.preferences.value(kDomain, key);
    }

    // The stored document, decoded.
    SettingsPayload storedPayload() const {
        // EXPECT is used because the ASSERT macros return without a value, which a function with a
        // result does not allow. On failure the helper gives defaults, so the caller goes on.
        auto value = stored();
        EXPECT_TRUE(value && value->asData()) << "the document must be stored as data";
        if (!value || !value->asData()) return {};
        const auto& bytes = *value->asData();
        // The view borrows the bytes held by value, which stays alive until the function returns.
        auto decoded = SettingsPayload::decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(decoded.ok());
        return decoded.ok() ? *decoded : SettingsPayload{};
    }

    // Counts for the whole domain, so writes by the test itself and writes of the backup key are
    // included.
    int writes() const { return mac.preferences.writeCount(kDomain); }

    sim::SimMac mac;
    // Declared after mac because it is built from mac's members, and members are initialised in
    // declaration order and destroyed in reverse.
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
};

TEST_F(SettingsStoreTest, WithNoDocumentStartsOnDefaultsWithoutWritingOrLogging) {
    EXPECT_EQ(settings.payload(), SettingsPayload{});
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(mac.log.entries().empty());
}

TEST_F(SettingsStoreTest, ReadsTheDocumentOnFirstUseOnly) {
    // Written after the store was built but before its first use: it is what the store reads.
    store(dataValue(readFixture("stored-document.json")));
    // This first call to payload() triggers the load, so it must come after the document is
    // stored.
    EXPECT_EQ(settings.payload().taskbar.theme, TaskbarTheme::islandDock);
    EXPECT_EQ(settings.payload().calendar.locale, "de_CH");

    // Never read again afterwards.
    store(dataValue(R"({"taskbar":{"theme":"retro"}})"));
    EXPECT_EQ(settings.payload().taskbar.theme, TaskbarTheme::islandDock);
}

TEST_F(SettingsStoreTest, AValueThatIsNotDataCountsAsNoDocument) {
    store(PlistValue(std::string(R"({"taskbar":{"theme":"retro"}})")));
    // The document is valid JSON with the theme retro, so getting defaults shows that the plist
    // type decides, not the content.
    EXPECT_EQ(settings.payload(), SettingsPayload{});
    EXPECT_TRUE(mac.log.entries().empty());
    EXPECT_EQ(writes(), 1);  // only the test's own write
}

TEST_F(SettingsStoreTest, AcceptedUpdateSavesTheWholePayloadAsDataAndAnswersTheSnapshot) {
    // Follows one update through its four visible results: the returned snapshot, the live
    // payload, the about data and the stored bytes.
    auto snapshot = settings.applyUpdate("taskbar.alignment", "left");
    ASSERT_TRUE(snapshot.ok()) << snapshot.error().message;
    EXPECT_EQ(snapshot->taskbar.alignment, TaskbarAlignment::left);
    EXPECT_EQ(snapshot->payload(), settings.payload());
    EXPECT_EQ(snapshot->about, (AboutSnapshot{"1.0.0", "1", "com.quorvantile.macos"}));
    // Decodes the stored bytes independently of the store and compares them with the live
    // settings.
    EXPECT_EQ(storedPayload(), settings.payload());

    // Every key is written, defaults included, so the stored document stands on its own.
    const auto value = stored();
    const auto* bytes = value->asData();
    // Searches the raw text because decoding would supply defaults for omitted optional keys and
    // hide that they were not written.
    std::string text(bytes->begin(), bytes->end());
    for (const char* key : {"\"showWeatherWidget\":false", "\"openNotifications\":\"Ctrl+Alt+Cmd+N\"",
                            "\"maxDurationMs\":240", "\"locale\":\"system\""}) {
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
}

TEST_F(SettingsStoreTest, StoredDocumentSurvivesARestart) {
    ASSERT_TRUE(settings.applyUpdate("trackpad.middleClick.maxDurationMs", 239.4).ok());
    ASSERT_TRUE(settings.applyUpdate("calendar.locale", " it_IT ").ok());

    // A second store on the same preferences stands for a new launch: it has nothing in memory and
    // must load the document. It sees the normalised values, so 239.4 was stored as 239 and the
    // locale without its blanks.
    SettingsStore restarted(mac.preferences, mac.bundles, mac.log);
    EXPECT_EQ(restarted.payload(), settings.payload());
    EXPECT_EQ(restarted.payload().trackpad.middleClick.maxDurationMs, 239);
    EXPECT_EQ(restarted.payload().calendar.locale, "it_IT");
}

// An update is not skipped for matching the current value, which here is also the default: the
// write count goes from 0 to 1 to 2.
TEST_F(SettingsStoreTest, SettingTheSameValueStillSaves) {
    ASSERT_TRUE(settings.applyUpdate("taskbar.autoHide", false).ok());
    EXPECT_EQ(writes(), 1);
    ASSERT_TRUE(settings.applyUpdate("taskbar.autoHide", false).ok());
    EXPECT_EQ(writes(), 2);
}

TEST_F(SettingsStoreTest, RefusedUpdateChangesNothingAndLogsNothing) {
    store(dataValue(readFixture("stored-document.json")));
    // Calling payload() makes the store load the document now, so the comparisons below are
    // against loaded settings and not defaults.
    const auto before = settings.payload();
    const auto bytesBefore = stored();

    // One wrong type, one unknown enum text and one path with the wrong case.
    for (auto [path, value] : std::initializer_list<std::pair<const char*, JSONValue>>{
             {"taskbar.autoHide", "true"}, {"taskbar.theme", "Win11"}, {"Taskbar.autoHide", true}}) {
        auto refused = settings.applyUpdate(path, value);
        ASSERT_FALSE(refused.ok()) << path;
        // A refusal must be distinguishable from a failed write, as callers may need to react
        // differently.
        EXPECT_NE(refused.error().code, SettingsStore::kSaveFailed);
    }
    EXPECT_EQ(settings.payload(), before);
    EXPECT_EQ(stored(), bytesBefore);
    EXPECT_EQ(writes(), 1);
    EXPECT_TRUE(mac.log.entries().empty());

    // The next accepted update saves everything, the fields read from the document included.
    ASSERT_TRUE(settings.applyUpdate("tray.enabled", false).ok());
    // Starts from the loaded payload, so the check fails if the save kept just the changed field
    // or filled the rest with defaults.
    auto expected = before;
    expected.tray.enabled = false;
    EXPECT_EQ(storedPayload(), expected);
}

TEST_F(SettingsStoreTest, UndecodableDocumentIsKeptAsideBeforeDefaultsAreSaved) {
    const auto original = dataValue(readFixture("newer-version-document.json"));
    store(original);

    // Reading alone already makes the backup: this call fails to decode, logs the reason, copies
    // the document to the backup key and falls back to defaults.
    EXPECT_EQ(settings.payload(), SettingsPayload{});
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to decode settings: taskbar.theme"));
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "quorvantile.settings.corrupt"));
    for (const auto& entry : mac.log.entries()) EXPECT_EQ(entry.category, "SettingsStore");
    EXPECT_EQ(stored(), original);  // untouched until the first accepted update
    EXPECT_EQ(stored(kBackupKey), original);

    ASSERT_TRUE(settings.applyUpdate("taskbar.autoHide", true).ok());
    // The main key now holds a readable document, while the next line shows that the backup was
    // not overwritten by the save.
    EXPECT_EQ(storedPayload().taskbar.autoHide, true);
    EXPECT_EQ(stored(kBackupKey), original);
}

TEST_F(SettingsStoreTest, MalformedBytesAreKeptAsideUnchanged) {
    // The text breaks off inside a string and ends in byte 0xff, which cannot occur in UTF-8. The
    // backup must match it byte for byte, so it cannot pass through any text conversion.
    const auto original = dataValue("{\"taskbar\":{\"theme\":\"ret\xff");
    store(original);
    EXPECT_EQ(settings.payload(), SettingsPayload{});
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to decode settings: "));
    EXPECT_EQ(stored(kBackupKey), original);
}

// Here the backup comes later than for undecodable data: reading treats the value as no document
// and writes nothing, and the copy is made when the first save is about to replace it.
TEST_F(SettingsStoreTest, AValueThatIsNotDataIsKeptAsideBeforeTheFirstSave) {
    const PlistValue original(std::string(R"({"taskbar":{"theme":"retro"}})"));
    store(original);
    EXPECT_EQ(settings.payload(), SettingsPayload{});
    EXPECT_FALSE(stored(kBackupKey));  // nothing written while only reading

    ASSERT_TRUE(settings.applyUpdate("tray.enabled", true).ok());
    EXPECT_EQ(stored(kBackupKey), original);
    EXPECT_TRUE(storedPayload().tray.enabled);
}

// Keeping the user's document takes priority over saving. The start section lacks its required
// showRecommended key, so the document cannot be decoded.
TEST_F(SettingsStoreTest, NoSaveReplacesAnUnreadableDocumentThatCouldNotBeKeptAside) {
    const auto original = dataValue(R"({"start":{"showRecent":false}})");
    store(original);
    // Must precede the first payload() call, since that call is what attempts the backup.
    mac.preferences.failWrites(kDomain, true);
    EXPECT_EQ(settings.payload(), SettingsPayload{});
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to keep unreadable settings aside"));

    // Neither the copy nor the new document can be written while writes fail, so the update is
    // refused and the live value stays false.
    auto refused = settings.applyUpdate("taskbar.autoHide", true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, SettingsStore::kSaveFailed);
    EXPECT_FALSE(settings.payload().taskbar.autoHide);

    mac.preferences.failWrites(kDomain, false);
    EXPECT_EQ(stored(), original);
    // The next save tries the backup again, so the earlier failure is not final. Afterwards the
    // original is under the backup key and the new document under the main one.
    ASSERT_TRUE(settings.applyUpdate("taskbar.autoHide", true).ok());
    EXPECT_EQ(stored(kBackupKey), original);
    EXPECT_TRUE(storedPayload().taskbar.autoHide);
}

TEST_F(SettingsStoreTest, FailedSaveIsReportedAndLeavesTheLiveSettingsAsStored) {
    // A successful save of a value other than the default medium, so that keeping the last saved
    // value can be told apart from falling back to defaults.
    ASSERT_TRUE(settings.applyUpdate("taskbar.size", "large").ok());
    const auto bytesBefore = stored();
    mac.preferences.failWrites(kDomain, true);

    auto failed = settings.applyUpdate("taskbar.size", "small");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, SettingsStore::kSaveFailed);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to save settings: Simulated write failure"));
    // The live size is still large, so the new payload is adopted after the write succeeds, not
    // before. Otherwise the running settings would differ from those after a restart.
    EXPECT_EQ(settings.payload().taskbar.size, TaskbarSize::large);
    EXPECT_EQ(settings.snapshot().taskbar.size, TaskbarSize::large);
    EXPECT_EQ(stored(), bytesBefore);

    mac.preferences.failWrites(kDomain, false);
    ASSERT_TRUE(settings.applyUpdate("taskbar.size", "small").ok());
    EXPECT_EQ(storedPayload().taskbar.size, TaskbarSize::small);
}

// The snapshot adds about to the seven stored sections, which makes eight keys, and each must be
// an object.
TEST_F(SettingsStoreTest, SnapshotJSONCarriesTheSevenSectionsAndAbout) {
    ASSERT_TRUE(settings.applyUpdate("trackpad.middleClick.gesture", "fiveFingerTap").ok());
    auto json = JSONValue(settings.snapshot().toJSON());
    ASSERT_EQ(json.asObject()->size(), 8u);
    for (const char* key : {"taskbar", "start", "tray", "dock", "hotkeys", "calendar", "trackpad", "about"}) {
        ASSERT_NE(json.find(key), nullptr) << key;
        EXPECT_NE(json.find(key)->asObject(), nullptr) << key;
    }
    EXPECT_EQ(*json.find("about"),
              JSONValue(JSONValue::Object{
                  {"version", "1.0.0"}, {"build", "1"}, {"bundleId", "com.quorvantile.macos"}}));
    const auto& middleClick = *json.find("trackpad")->find("middleClick");
    EXPECT_EQ(*middleClick.find("gesture"), JSONValue("fiveFingerTap"));
    EXPECT_EQ(*middleClick.find("maxDurationMs"), JSONValue(240));
    // Checks the kind as well, so the duration reaches the receiver as a JSON number and not as
    // text.
    EXPECT_EQ(middleClick.find("maxDurationMs")->kind(), JSONValue::Kind::number);
}

// One main bundle and the about data expected from it. An unset optional means that the bundle
// lacks that part altogether.
struct AboutCase {
    const char* name;
    std::optional<std::string> identifier;
    std::optional<PlistValue> info;
    AboutSnapshot expected;
};

void PrintTo(const AboutCase& c, std::ostream* os) {
    *os << c.name;
}

class AboutSnapshotFromBundle : public testing::TestWithParam<AboutCase> {};

TEST_P(AboutSnapshotFromBundle, ReadsTheMainBundleWithFallbacks) {
    sim::SimMac mac;
    // Starts from the simulated bundle and replaces two parts, leaving its other fields as they
    // were.
    BundleInfo main = mac.bundles.mainBundle();
    main.identifier = GetParam().identifier;
    main.infoDictionary = GetParam().info;
    // Must happen before either read below, as both take their values from the bundle then
    // installed.
    mac.bundles.setMainBundle(main);
    EXPECT_EQ(AboutSnapshot::current(mac.bundles), GetParam().expected);
    // Checks the same result through the store, so its snapshot cannot drift from the direct call.
    SettingsStore settings(mac.preferences, mac.bundles, mac.log);
    EXPECT_EQ(settings.snapshot().about, GetParam().expected);
}

// Each value falls back separately: version to "0.0", build to "0" and the identifier to a
// built-in one. An empty dictionary therefore still keeps the bundle's own identifier. Entries
// that are numbers, such as 2.3 and 417, are not turned into text and count as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AboutSnapshotFromBundle,
    testing::Values(
        AboutCase{"Complete",
                  "com.example.shell",
                  PlistValue::dictionary({{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "417"}}),
                  {"2.3", "417", "com.example.shell"}},
        AboutCase{"NoInfoDictionary", std::nullopt, std::nullopt, {"0.0", "0", "com.quorvantile.macos"}},
        AboutCase{"EntriesMissing",
                  "com.example.shell",
                  PlistValue::dictionary({}),
                  {"0.0", "0", "com.example.shell"}},
        AboutCase{"EntriesNotStrings",
                  std::nullopt,
                  PlistValue::dictionary({{"CFBundleShortVersionString", 2.3}, {"CFBundleVersion", 417}}),
                  {"0.0", "0", "com.quorvantile.macos"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

// Observers hold references to locals of the test, while the store belongs to the fixture and
// outlives them. That is why each registration sits in a scoped object.
class SettingsStoreObservers : public testing::Test {
protected:
    sim::SimMac mac;
    SettingsStore settings{mac.preferences, mac.bundles, mac.log};
};

TEST_F(SettingsStoreObservers, HearOfEveryAcceptedUpdateOnceItIsSavedAndOfNoRefusedOne) {
    std::vector<SettingsChange> heard;
    std::vector<bool> savedWhenHeard;
    // Declared after the two vectors that the callback fills, so it is destroyed before them.
    ScopedSettingsObserver observer(settings, settings.addObserver([&](const SettingsChange& change) {
        heard.push_back(change);
        // Looks in the preferences from inside the callback. No document exists at the start, so
        // finding one at the first call shows that the write comes before the announcement.
        savedWhenHeard.push_back(mac.preferences.value(kStandardDefaultsDomain, kKey).has_value());
    }));

    // An unknown value and an unknown path: neither may reach the observer.
    EXPECT_FALSE(settings.applyUpdate("taskbar.size", JSONValue("huge")).ok());
    EXPECT_FALSE(settings.applyUpdate("Taskbar.size", JSONValue("large")).ok());
    EXPECT_TRUE(heard.empty());

    auto updated = settings.applyUpdate("taskbar.size", JSONValue("large"));
    auto toggled = settings.applyUpdate("taskbar.autoHide", JSONValue(true), SettingsUpdateOrigin::quickToggle);
    // The same value again is still an accepted update.
    auto again = settings.applyUpdate("taskbar.autoHide", JSONValue(true), SettingsUpdateOrigin::quickToggle);
    // One call each for the size, the toggle and the repeated toggle.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].path, "taskbar.size");
    EXPECT_EQ(heard[0].snapshot, *updated);
    // That update named no origin, so this is the default one.
    EXPECT_EQ(heard[0].origin, SettingsUpdateOrigin::settingsWindow);
    EXPECT_EQ(heard[1].snapshot, *toggled);
    EXPECT_EQ(heard[1].origin, SettingsUpdateOrigin::quickToggle);
    EXPECT_EQ(heard[2].snapshot, *again);
    EXPECT_EQ(savedWhenHeard, (std::vector<bool>{true, true, true}));
}

TEST_F(SettingsStoreObservers, AnUpdateThatCannotBeSavedIsNotAnnounced) {
    int heard = 0;
    ScopedSettingsObserver observer(settings, settings.addObserver([&](const SettingsChange&) { ++heard; }));
    // The value itself is valid, so the failed write is the sole reason for the silence.
    mac.preferences.failWrites(kStandardDefaultsDomain, true);
    EXPECT_FALSE(settings.applyUpdate("taskbar.size", JSONValue("large")).ok());
    EXPECT_EQ(heard, 0);
}

TEST_F(SettingsStoreObservers, AreToldInOrderAndMayLeaveWhileBeingTold) {
    std::vector<std::string> order;
    // Declared ahead of first so that first's callback can refer to it, but filled afterwards, so
    // that the order of registration is still first, second, third.
    ScopedSettingsObserver second;
    ScopedSettingsObserver first(settings, settings.addObserver([&](const SettingsChange&) {
        order.push_back("first");
        // Removes a later observer in the middle of a round, so the store's loop must cope with
        // its list changing and check that an observer is still registered before calling it.
        second.reset();  // leaves before its turn
    }));
    second = ScopedSettingsObserver(settings, settings.addObserver([&](const SettingsChange&) {
        order.push_back("second");
    }));
    ScopedSettingsObserver third(settings, settings.addObserver([&](const SettingsChange&) {
        order.push_back("third");
    }));
    ASSERT_TRUE(settings.applyUpdate("taskbar.size", JSONValue("large")).ok());
    // second is left out in the same round, and third is still reached despite the removal before
    // it.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));

    order.clear();
    // Leaving between updates works too: with first and second gone, just third hears the next
    // one.
    first.reset();
    ASSERT_TRUE(settings.applyUpdate("taskbar.size", JSONValue("small")).ok());
    EXPECT_EQ(order, (std::vector<std::string>{"third"}));
}

}  // namespace
}  // namespace qvt
