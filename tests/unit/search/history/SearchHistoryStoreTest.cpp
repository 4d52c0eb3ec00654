/*
 * Checks the search history, a JSON list kept under a single preferences key. Recording an opening
 * merges it into the list by id, trims the list and writes it back; reading ranks the entries or
 * returns them in stored order. Tests either plant raw bytes before the store first reads, or
 * record entries and then look at the bytes written. A second store on the same preferences shows
 * what was really saved. Damaged values must lose neither their readable entries nor their
 * original bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "search/history/SearchHistoryStore.h"

namespace qvt {
namespace {

// 24 * 60 * 60 * 1000 milliseconds.
constexpr double kDayMs = 86'400'000.0;
// A fixed moment serves as "today", because record takes the time as an argument and ranking
// compares entries only with each other.
constexpr double kTodayMs = 1'800'000'000'000.0;

// Leaves the optional fields absent. Tests that go on to record the entry pass 0 for time and
// count, because record sets both itself.
SearchHistoryEntry entry(std::string id, std::string title, double lastOpenedMs, long long openCount) {
    SearchHistoryEntry e;
    e.id = std::move(id);
    e.kind = "app";
    e.title = std::move(title);
    e.lastOpenedMs = lastOpenedMs;
    e.openCount = openCount;
    return e;
}

std::vector<std::string> idsOf(const std::vector<SearchHistoryEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

class SearchHistoryStoreTest : public ::testing::Test {
protected:
    // Writes the bytes unchecked, so that malformed lists can be planted as well.
    void storeData(const std::string& json) {
        ASSERT_TRUE(mac.preferences.setValue(kStandardDefaultsDomain, "search.history",
                                             PlistValue::data(PlistValue::Data(json.begin(), json.end()))));
    }
    void storeEntries(const std::vector<SearchHistoryEntry>& entries) {
        // Dereferences the result without a check, so the entries must be encodable, which means
        // valid UTF-8 text.
        storeData(*encodeSearchHistory(entries));
    }
    // Gives an empty string both for a missing value and for one that is not stored as data, such
    // as a list kept as plain text.
    std::string storedText(std::string_view key = "search.history") const {
        auto value = mac.preferences.value(kStandardDefaultsDomain, key);
        if (!value || !value->asData()) return {};
        return {value->asData()->begin(), value->asData()->end()};
    }

    sim::SimMac mac;
    // Built before any test body runs, yet it sees what the tests plant afterwards, so the store
    // must read on first use and not in its constructor. It is declared after mac because members
    // are initialised in that order.
    SearchHistoryStore store{mac.preferences, mac.log};
};

TEST_F(SearchHistoryStoreTest, NoStoredValueGivesAnEmptyHistoryAndNoLog) {
    EXPECT_TRUE(store.recentEntries(8).empty());
    EXPECT_TRUE(store.storedEntries().empty());
    // A missing value is the normal first start, not damage, so nothing is logged.
    EXPECT_TRUE(mac.log.entries().empty());
}

struct RankingCase {
    const char* name;
    std::vector<SearchHistoryEntry> stored;
    int limit;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument lookup and prints the case name on failure instead of the raw
// bytes of the struct.
void PrintTo(const RankingCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SearchHistoryRanking : public SearchHistoryStoreTest,
                             public ::testing::WithParamInterface<RankingCase> {};

TEST_P(SearchHistoryRanking, RecentEntriesAreTheMostUsedFirst) {
    storeEntries(GetParam().stored);
    EXPECT_EQ(idsOf(store.recentEntries(GetParam().limit)), GetParam().expected);
    // Ranking works on a copy. In the case with 61 entries this also shows that reading does not
    // trim the list; the cut to sixty happens when recording.
    EXPECT_EQ(idsOf(store.storedEntries()), idsOf(GetParam().stored)) << "the stored order stays";
}

// Each entry is 1 ms older than the one before and all have the same count, so they rank in the
// order of their numbers, which is what firstIds lists.
std::vector<SearchHistoryEntry> manyEntries(int count) {
    std::vector<SearchHistoryEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(entry("app:" + std::to_string(i), "T", kTodayMs - i, 1));
    return entries;
}

std::vector<std::string> firstIds(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back("app:" + std::to_string(i));
    return ids;
}

// Count decides first, then recency, then title: five opens a month ago beat two today. "apple"
// precedes "Banana" only when case is ignored, since byte order puts capitals first. Limits are
// clamped to the range 1 to 60 and not refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchHistoryRanking,
    ::testing::Values(
        RankingCase{"FiveOpensLastMonthBeatTwoToday",
                    {entry("app:today", "Today", kTodayMs, 2),
                     entry("app:month", "Month", kTodayMs - 30 * kDayMs, 5)},
                    8,
                    {"app:month", "app:today"}},
        RankingCase{"EqualCountsGoByRecency",
                    {entry("app:old", "Old", kTodayMs - kDayMs, 3), entry("app:new", "New", kTodayMs, 3)},
                    8,
                    {"app:new", "app:old"}},
        RankingCase{"EqualCountAndTimeGoByTitleWithoutCase",
                    {entry("app:b", "Banana", kTodayMs, 1), entry("app:a", "apple", kTodayMs, 1)},
                    8,
                    {"app:a", "app:b"}},
        RankingCase{"LimitZeroActsAsOne", manyEntries(3), 0, firstIds(1)},
        RankingCase{"LimitAboveSixtyActsAsSixty", manyEntries(61), 100, firstIds(60)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchHistoryStoreTest, RecordingMergesByIdKeepsOldOptionalsAndCountsOpenings) {
    SearchHistoryEntry opened = entry("document:/a.txt", "a.txt", 0, 0);
    opened.kind = "document";
    opened.subtitle = "Documents";
    opened.path = "/a.txt";
    store.record(opened, kTodayMs);

    // Carries no subtitle and no path, which must therefore survive from the first recording,
    // while the new title replaces the old one and the icon is added.
    SearchHistoryEntry again = entry("document:/a.txt", "A.txt", 0, 0);
    again.kind = "document";
    again.iconBase64 = "iVBOR";
    store.record(again, kTodayMs + 1000);

    auto entries = store.storedEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "A.txt");
    EXPECT_EQ(entries[0].subtitle, "Documents");
    EXPECT_EQ(entries[0].path, "/a.txt");
    EXPECT_EQ(entries[0].iconBase64, "iVBOR");
    EXPECT_EQ(entries[0].openCount, 2);
    EXPECT_EQ(entries[0].lastOpenedMs, kTodayMs + 1000);
}

TEST_F(SearchHistoryStoreTest, RecordingKeepsTheSixtyMostRecentMostRecentFirstAndSavesThem) {
    storeEntries(manyEntries(60));
    // With 60 entries stored, this one makes 61. The oldest, app:59 at kTodayMs - 59, drops out
    // and leaves app:58 last.
    store.record(entry("web:https://example.com/", "Example", 0, 0), kTodayMs + 5);

    auto entries = store.storedEntries();
    ASSERT_EQ(entries.size(), 60u);
    EXPECT_EQ(entries.front().id, "web:https://example.com/");
    EXPECT_EQ(entries.back().id, "app:58") << "the oldest one left";

    SearchHistoryStore reread(mac.preferences, mac.log);
    EXPECT_EQ(reread.storedEntries(), entries);
}

TEST_F(SearchHistoryStoreTest, WritesCompactJSONWithoutAbsentOptionals) {
    SearchHistoryEntry opened = entry("settings:taskbar", "Taskbar", 0, 0);
    opened.kind = "settings";
    opened.settingsTab = "taskbar";
    store.record(opened, 1700000000000.5);

    // Compares the exact bytes: a fixed key order, no spaces, no key for an absent optional, the
    // half millisecond kept, and the count written as a whole number.
    EXPECT_EQ(storedText(),
              R"([{"id":"settings:taskbar","kind":"settings","title":"Taskbar","settingsTab":"taskbar",)"
              R"("lastOpenedMs":1700000000000.5,"openCount":1}])");
}

struct ReadCase {
    const char* name;
    std::string stored;
    std::vector<std::string> expectedIds;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchHistoryReading : public SearchHistoryStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SearchHistoryReading, ReadsListsOfOtherVersions) {
    storeData(GetParam().stored);
    EXPECT_EQ(idsOf(store.storedEntries()), GetParam().expectedIds);
    // These lists differ from what the store writes but are valid, so they must not be treated as
    // damage.
    EXPECT_FALSE(mac.log.contains(LogLevel::error, "Failed to decode search history"));
}

// A count of 3.0 is accepted because it is whole; the 2.5 among the damage cases is not. An empty
// list is a valid history, not a failed read.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchHistoryReading,
    ::testing::Values(
        ReadCase{"KeysInAnyOrder",
                 R"([{"openCount":1,"lastOpenedMs":5,"title":"T","kind":"app","id":"a"}])",
                 {"a"}},
        ReadCase{"UnknownKeysIgnored",
                 R"([{"id":"a","kind":"app","title":"T","lastOpenedMs":5,"openCount":1,"pinned":true}])",
                 {"a"}},
        ReadCase{"NullOptionalIsAbsent",
                 R"([{"id":"a","kind":"app","title":"T","subtitle":null,"lastOpenedMs":5,"openCount":1}])",
                 {"a"}},
        ReadCase{"WholeNumberCountWrittenAsReal",
                 R"([{"id":"a","kind":"app","title":"T","lastOpenedMs":5,"openCount":3.0}])",
                 {"a"}},
        ReadCase{"EmptyList", "[]", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchHistoryStoreTest, ReadsAListStoredAsText) {
    // Stores the list as a string and not as data; the store accepts both forms.
    ASSERT_TRUE(
        mac.preferences.setValue(kStandardDefaultsDomain, "search.history",
                                 R"([{"id":"a","kind":"app","title":"T","lastOpenedMs":5,"openCount":1}])"));
    EXPECT_EQ(idsOf(store.storedEntries()), std::vector<std::string>{"a"});
}

TEST_F(SearchHistoryStoreTest, AnEntryWithoutSubtitleReadsBackWithoutOne) {
    store.record(entry("app:x", "X", 0, 0), kTodayMs);
    EXPECT_EQ(storedText().find("subtitle"), std::string::npos);
    // A new store has to decode the saved bytes, so the check covers reading as well as the entry
    // held in memory.
    SearchHistoryStore reread(mac.preferences, mac.log);
    EXPECT_FALSE(reread.storedEntries().at(0).subtitle.has_value());
}

TEST_F(SearchHistoryStoreTest, KeepsEntriesBoundedWhateverTheyCarry) {
    SearchHistoryEntry huge = entry("doc:/a", "", 0, 0);
    // 1,048,576 characters of two bytes make a title of 2 MiB. A cut at an odd byte would split a
    // character and leave text that is not valid UTF-8.
    for (int i = 0; i < 1024 * 1024; ++i) huge.title += "\xc3\xa9";  // é, two bytes each
    huge.subtitle = std::string(5 << 20, 's');
    huge.path = "/" + std::string(5 << 20, 'p');
    huge.iconBase64 = std::string(1 << 20, 'A');
    store.record(huge, kTodayMs);
    for (int i = 0; i < 14; ++i) store.record(huge, kTodayMs + i);
    const auto kept = store.storedEntries();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].title.size(), kMaxHistoryTitleBytes) << "cut between whole characters";
    EXPECT_EQ(kept[0].title.substr(0, 4), "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(kept[0].subtitle->size(), kMaxHistoryTitleBytes);
    EXPECT_EQ(kept[0].path->size(), kMaxHistoryLocationBytes);
    // An oversized icon is dropped whole, unlike the texts, which are shortened.
    EXPECT_FALSE(kept[0].iconBase64.has_value());
    // One recording before the loop and 14 in it, all merged by id.
    EXPECT_EQ(kept[0].openCount, 15);
    EXPECT_LT(storedText().size(), 16u * 1024);

    // One byte over the limit. The id is what recordings are merged by, and a shortened one could
    // match another entry, so the entry is refused and the list stays as it was.
    SearchHistoryEntry longId = entry(std::string(kMaxHistoryLocationBytes + 1, 'i'), "Long", 0, 0);
    store.record(longId, kTodayMs);
    EXPECT_EQ(store.storedEntries().size(), 1u);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Search history entry not recorded: its id is too long"));
}

struct DamageCase {
    const char* name;
    std::string stored;
    std::vector<std::string> keptIds;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchHistoryDamage : public SearchHistoryStoreTest,
                            public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SearchHistoryDamage, KeepsTheDamagedValueAsideAndTheReadableEntries) {
    storeData(GetParam().stored);
    EXPECT_EQ(idsOf(store.storedEntries()), GetParam().keptIds);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to decode search history: "));

    // Forces a save, which overwrites the main key. By then the damaged bytes must already lie
    // under the second key, unchanged.
    store.record(entry("app:new", "New", 0, 0), kTodayMs);
    EXPECT_EQ(storedText("search.history.unreadable"), GetParam().stored)
        << "the old bytes survive the next save";
}

// Only whole, valid entries are kept, on either side of the damage. In the truncated list a and b
// survive while c is cut off; their titles hold brackets, braces and escaped quotes, so a search
// for entry ends that ignores string boundaries would go wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchHistoryDamage,
    ::testing::Values(DamageCase{"EntryWithoutOpenCount",
                                 R"([{"id":"a","kind":"app","title":"A","lastOpenedMs":5},)"
                                 R"({"id":"b","kind":"app","title":"B","lastOpenedMs":4,"openCount":2}])",
                                 {"b"}},
                      DamageCase{"FractionalOpenCount",
                                 R"([{"id":"a","kind":"app","title":"A","lastOpenedMs":5,"openCount":2.5}])",
                                 {}},
                      DamageCase{
                          "WrongTypeOfOptional",
                          R"([{"id":"a","kind":"app","title":"A","path":7,"lastOpenedMs":5,"openCount":1}])",
                          {}},
                      DamageCase{"NotAnArray", R"({"id":"a"})", {}}, DamageCase{"NotJSON", "[{", {}},
                      DamageCase{"TruncatedTail",
                                 R"([{"id":"a","kind":"app","title":"A, [x] {y}","lastOpenedMs":5,"openCount":1},)"
                                 R"({"id":"b","kind":"app","title":"B \"quoted\" ]","lastOpenedMs":4,"openCount":2},)"
                                 R"({"id":"c","kind":"app","title":"C","lastOp)",
                                 {"a", "b"}},
                      DamageCase{"GarbageBetweenWholeEntries",
                                 R"([{"id":"a","kind":"app","title":"A","lastOpenedMs":5,"openCount":1},)"
                                 R"({"id":"b",kind},)"
                                 R"({"id":"c","kind":"app","title":"C","lastOpenedMs":3,"openCount":1}])",
                                 {"a", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchHistoryStoreTest, ADamagedValueIsReadOnceOnly) {
    storeData("garbage");
    // The first read reports the damage; the second must neither decode nor log it again.
    store.storedEntries();
    store.recentEntries(4);
    int decodeFailures = 0;
    for (const auto& line : mac.log.entries()) {
        if (line.message.find("Failed to decode search history") != std::string::npos) ++decodeFailures;
    }
    EXPECT_EQ(decodeFailures, 1);
}

TEST_F(SearchHistoryStoreTest, AnEntryThatCannotBeEncodedIsLoggedAndTheStoredValueStays) {
    store.record(entry("app:ok", "OK", 0, 0), kTodayMs);
    const std::string before = storedText();
    // The byte 0xff never occurs in valid UTF-8, so the list containing this entry cannot be
    // encoded. The save is given up as a whole, which leaves the earlier list in place.
    store.record(entry("app:bad", std::string("bad \xff title"), 0, 0), kTodayMs + 1);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to encode search history: "));
    EXPECT_EQ(storedText(), before);
}

}  // namespace
}  // namespace qvt
