/*
 * Checks the data that goes into and out of the shell's search. A request payload is read into a
 * query, a category and a bounded limit. Applications, documents, web pages, settings and history
 * entries are each turned into the same item form, which is written as JSON with a fixed set of
 * keys. Settings search looks through its catalogue first and then through a few fixed items,
 * stopping at the limit.
 */
#include <gtest/gtest.h>

#include "app/search/SearchQueryRequest.h"
#include "app/search/SearchResultItem.h"
#include "app/search/SettingsSearchCatalogue.h"

namespace qvt {
namespace {

using Ids = std::vector<std::string>;

// ---- request normalisation ----

struct RequestCase {
    const char* name;
    // Empty stands for a request without any payload, which is not the same as an empty object.
    std::optional<JSONValue::Object> payload;
    std::optional<std::string> query;
    std::optional<std::string> category;
    // The limit asked for, cut to a whole number and raised to at least 1, but not yet capped.
    std::int64_t rawLimit;
    // The limit to use, from 1 to 60.
    int limit;
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure instead of
// the struct's raw bytes.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchQueryRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(SearchQueryRequests, AreNormalised) {
    const auto& c = GetParam();
    auto request = SearchQueryRequest::read(c.payload);
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.category, c.category);
    EXPECT_EQ(request.rawLimit, c.rawLimit);
    EXPECT_EQ(request.limit, c.limit);
}

// The limits trace the rules: 7.9 is cut to 7, 0 and -4 become 1, and 500 stays 500 as the raw
// limit while the used one stops at 60. A string, 1e30 and infinity all fall back to 20. The last
// two need a check before conversion, because turning a double that does not fit into an integer
// is undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchQueryRequests,
    ::testing::Values(
        RequestCase{"NoPayload", std::nullopt, std::nullopt, std::nullopt, 20, 20},
        RequestCase{"TrimmedQueryKeepsCase", JSONValue::Object{{"query", " \n Foo Bar\t"}}, "Foo Bar",
                    std::nullopt, 20, 20},
        RequestCase{"QueryOfAnotherType", JSONValue::Object{{"query", 5}}, std::nullopt, std::nullopt, 20,
                    20},
        RequestCase{"CategoryTrimmedAndLowered", JSONValue::Object{{"category", " APPS "}}, std::nullopt,
                    "apps", 20, 20},
        RequestCase{"LimitTruncated", JSONValue::Object{{"limit", 7.9}}, std::nullopt, std::nullopt, 7, 7},
        RequestCase{"LimitZero", JSONValue::Object{{"limit", 0}}, std::nullopt, std::nullopt, 1, 1},
        RequestCase{"LimitNegative", JSONValue::Object{{"limit", -4}}, std::nullopt, std::nullopt, 1, 1},
        RequestCase{"LimitAboveTheCap", JSONValue::Object{{"limit", 500}}, std::nullopt, std::nullopt, 500,
                    60},
        RequestCase{"LimitAsString", JSONValue::Object{{"limit", "5"}}, std::nullopt, std::nullopt, 20, 20},
        RequestCase{"LimitBeyondSigned64Bits", JSONValue::Object{{"limit", 1e30}}, std::nullopt, std::nullopt,
                    20, 20},
        RequestCase{"LimitNotFinite", JSONValue::Object{{"limit", std::numeric_limits<double>::infinity()}},
                    std::nullopt, std::nullopt, 20, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- item forms ----

TEST(SearchResultItems, CarryAllElevenKeysWithNullsForWhatIsNotKnown) {
    // A document without an icon or a time: its path serves as the subtitle, as the path and,
    // after "document:", as the id.
    auto json =
        searchResultItemPayload(documentItem({"a.txt", "/Users/u/a.txt", std::nullopt, std::nullopt}));
    // Whole objects are compared, so a key left out instead of written as null fails, and so does
    // an extra one.
    EXPECT_EQ(JSONValue(json), JSONValue(JSONValue::Object{{"id", "document:/Users/u/a.txt"},
                                                           {"kind", "document"},
                                                           {"title", "a.txt"},
                                                           {"subtitle", "/Users/u/a.txt"},
                                                           {"bundleId", nullptr},
                                                           {"path", "/Users/u/a.txt"},
                                                           {"url", nullptr},
                                                           {"settingsTab", nullptr},
                                                           {"settingsAnchor", nullptr},
                                                           {"icon", nullptr},
                                                           {"timestamp", nullptr}}));
}

struct ItemCase {
    const char* name;
    // Already made by the function under test when the table is built; the test body only compares
    // it.
    SearchResultItemPayload item;
    SearchResultItemPayload expected;
};

void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.name;
}

// Fills the subtitle, address and time for every kind, so that a field dropped for one kind shows
// up as a difference.
SearchHistoryEntry historyEntry(std::string kind) {
    SearchHistoryEntry entry;
    entry.id = kind + ":x";
    entry.kind = kind;
    entry.title = "X";
    entry.subtitle = "sub";
    entry.url = "https://x.example/";
    entry.lastOpenedMs = 42;
    entry.openCount = 3;
    return entry;
}

// Fields not named here stay empty, so an item that fills more than its case lists is not equal to
// the expected one.
SearchResultItemPayload expectedItem(std::string id, std::string kind, std::string title) {
    return {.id = std::move(id), .kind = std::move(kind), .title = std::move(title)};
}

std::vector<ItemCase> itemCases() {
    auto app = expectedItem("app:com.apple.Safari", "app", "Safari");
    app.subtitle = app.path = "/Applications/Safari.app";
    app.bundleId = "com.apple.Safari";
    app.iconBase64 = "PNG";
    auto web = expectedItem("web:https://a.example/?q=1", "web", "A");
    web.url = "https://a.example/?q=1";
    // The typed text stays readable as the title, while the id and the address carry it escaped: &
    // becomes %26, = becomes %3D, the space %20 and + becomes %2B.
    auto fallback = expectedItem("web:https://www.google.com/search?q=a%26b%3Dc%20d%2B", "web", "a&b=c d+");
    fallback.url = "https://www.google.com/search?q=a%26b%3Dc%20d%2B";
    // Expected from the catalogue's second row, so moving that row breaks this case.
    auto wifi = expectedItem("settings:dashboard:wifi", "settings", "Wi-Fi Network");
    wifi.subtitle = "Settings > Overview";
    wifi.settingsTab = "dashboard";
    wifi.settingsAnchor = "dashboard-wifi";
    // The entry has the subtitle "sub", but a web item leaves it empty; the document below keeps
    // it.
    auto historyWeb = expectedItem("web:x", "web", "X");
    historyWeb.url = "https://x.example/";
    historyWeb.timestampMs = 42;
    auto historyDocument = expectedItem("document:x", "document", "X");
    historyDocument.subtitle = "sub";
    historyDocument.url = "https://x.example/";
    historyDocument.timestampMs = 42;
    return {
        {"App", appItem({"com.apple.Safari", "Safari", "/Applications/Safari.app", "PNG"}), app},
        {"Web", webItem({"A", "https://a.example/?q=1"}), web},
        {"WebFallbackEscapesEverythingReserved", webSearchFallbackItem("a&b=c d+"), fallback},
        {"Settings", settingsItem(settingsSearchCatalogue()[1]), wifi},
        {"HistoryOfTheWebDropsTheSubtitle", historyItem(historyEntry("web")), historyWeb},
        {"HistoryKeepsOtherSubtitles", historyItem(historyEntry("document")), historyDocument},
    };
}

class SearchItemForms : public ::testing::TestWithParam<ItemCase> {};

TEST_P(SearchItemForms, AreFilledAsEachSourceGivesThem) {
    EXPECT_EQ(GetParam().item, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchItemForms, ::testing::ValuesIn(itemCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebSearchFallback, SearchesForExactlyTheTextTyped) {
    // A bare + in a query string is commonly read as a space, so "c++" has to be sent as c%2B%2B.
    EXPECT_EQ(webSearchFallbackURL("c++"), "https://www.google.com/search?q=c%2B%2B");
    // Letters outside ASCII are escaped byte by byte from UTF-8: ü is C3 BC and ß is C3 9F.
    EXPECT_EQ(webSearchFallbackURL("Grüße"), "https://www.google.com/search?q=Gr%C3%BC%C3%9Fe");
    // Left as it is, # would start the fragment and cut the query off.
    EXPECT_EQ(webSearchFallbackURL("#x"), "https://www.google.com/search?q=%23x");
}

// ---- the catalogue ----

struct CatalogueCase {
    const char* name;
    std::optional<std::string> query;
    int limit;
    // In the order of the results, which is checked too.
    Ids expected;
};

void PrintTo(const CatalogueCase& c, std::ostream* os) {
    *os << c.name;
}

Ids resultIds(const std::vector<SearchResultItemPayload>& items) {
    Ids ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

class SettingsSearchResults : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(SettingsSearchResults, MatchTheCatalogueThenTheFixedItems) {
    const auto& c = GetParam();
    // A documents folder is given in every case, so the rows differ only in query and limit.
    EXPECT_EQ(resultIds(settingsSearchResults(c.query, c.limit, std::string("/Users/u/Documents"))),
              c.expected);
}

// "wifi" needs a keyword, because the title "Wi-Fi Network" does not contain it without the
// hyphen. Shortening "dock" to "doc" keeps the three Dock rows and adds the documents folder,
// which comes last as a fixed item. In the final row a limit of 0 still gives one result, as it is
// raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSearchResults,
    ::testing::Values(
        CatalogueCase{"WifiByKeyword", "wifi", 20, {"settings:dashboard:wifi"}},
        CatalogueCase{"WiFiByTitleWhateverTheCase", "WI-FI", 20, {"settings:dashboard:wifi"}},
        CatalogueCase{"Brightness",
                      "brightness",
                      20,
                      {"settings:dashboard:brightness", "settings:display", "settings:display:brightness"}},
        CatalogueCase{"Dock",
                      "dock",
                      20,
                      {"settings:taskbar:dockHideOnLaunch", "settings:taskbar:dockRestoreOnQuit",
                       "settings:taskbar:dockConfirmRestoreOnQuit"}},
        CatalogueCase{"DocEndsWithTheDocumentsFolder",
                      "doc",
                      20,
                      {"settings:taskbar:dockHideOnLaunch", "settings:taskbar:dockRestoreOnQuit",
                       "settings:taskbar:dockConfirmRestoreOnQuit", "finder:documents"}},
        CatalogueCase{"TermFindsTerminalAlone", "term", 20, {"terminal"}},
        CatalogueCase{"NothingMatches", "zzz", 20, {}},
        CatalogueCase{"LimitOfOne", std::nullopt, 0, {"settings:dashboard"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSearch, SettingsMatchesEveryRowBySubtitle) {
    // The subtitles begin with "Settings", as in "Settings > Overview", so every row matches and
    // the limit cuts the list at 20. The last item being the catalogue's twentieth row shows that
    // none was skipped or moved.
    auto items = settingsSearchResults(std::string("settings"), 20, std::nullopt);
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[0].id, "settings:dashboard");
    EXPECT_EQ(items[19].id, std::string(settingsSearchCatalogue()[19].id));
}

TEST(SettingsSearch, NoIdOccursTwice) {
    auto items = settingsSearchResults(std::string("sett"), 60, std::nullopt);
    Ids ids = resultIds(items);
    // "sett" finds the whole catalogue and neither fixed item.
    EXPECT_EQ(ids.size(), settingsSearchCatalogue().size());
    std::set<std::string> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    auto everything = resultIds(settingsSearchResults(std::nullopt, 60, std::string("/D")));
    // Without a query everything is returned: the catalogue and the two fixed items. As the limit
    // is 60, this holds only while the catalogue has at most 58 rows.
    EXPECT_EQ(everything.size(), settingsSearchCatalogue().size() + 2);
    EXPECT_EQ(everything.back(), "finder:documents");
}

TEST(SettingsSearch, TheDocumentsItemHasNoPathWithoutADocumentsFolder) {
    auto items = fixedSearchItems(std::nullopt);
    // The item is listed even without a folder; only its path is missing, so code that opens it
    // has to expect that.
    EXPECT_EQ(items.back().id, "finder:documents");
    EXPECT_FALSE(items.back().path);
    EXPECT_EQ(fixedSearchItems(std::string("/D")).back().path, std::optional<std::string>("/D"));
}

}  // namespace
}  // namespace qvt
