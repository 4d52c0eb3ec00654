/*
 * Checks how a platform record becomes a display entry, and how such entries are ordered. An entry
 * carries the id, a name, an optional detail, a short label and an optional short detail. The name
 * and label come from the language where one is given, otherwise from the source's own name, and
 * finally from its id. Records without an id, or explicitly disabled, give no entry at all.
 */
#include <gtest/gtest.h>

#include "services/input/InputSourceNaming.h"

namespace qvt {
namespace {

struct SourceCase {
    const char* name;
    InputSourceRecord record;
    // Empty when the record must not be offered.
    std::optional<LanguageInputSource> expected;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class InputSourceNames : public ::testing::TestWithParam<SourceCase> {};

TEST_P(InputSourceNames, FollowTheLanguageElseTheSourcesOwnName) {
    // A locale in the POSIX form with an encoding suffix has to work as well as the plain "en"
    // used further down.
    InputSourceNaming naming("en_US.UTF-8");
    EXPECT_EQ(naming.makeSource(GetParam().record), GetParam().expected);
}

// Labels without a language come from a short word of the name, so "ABC - Extended" gives ABC.
// "Hiragana" has no word short enough and is cut to HIRA. An unknown language such as "zzz" still
// supplies the label ZZZ, while the name falls back to "Zed". An unset enabled flag, as in the
// Pinyin case, counts as enabled. A name equal to the language's name leaves no detail to show.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputSourceNames,
    ::testing::Values(
        SourceCase{"LanguageNamesTheSource",
                   {"com.apple.keylayout.US", "U.S.", true, {"en"}},
                   LanguageInputSource{"com.apple.keylayout.US", "English", "U.S.", "EN", "US"}},
        SourceCase{"ScriptSubtagIsDropped",
                   {"com.apple.inputmethod.SCIM.ITABC", "Pinyin - Simplified", std::nullopt, {"zh-Hans"}},
                   LanguageInputSource{"com.apple.inputmethod.SCIM.ITABC", "Chinese", "Pinyin - Simplified",
                                       "ZH", "PINY"}},
        SourceCase{
            "SameNameHasNoDetail",
            {"com.apple.keylayout.German", "German", true, {"de"}},
            LanguageInputSource{"com.apple.keylayout.German", "German", std::nullopt, "DE", std::nullopt}},
        SourceCase{"NoLanguageTakesAShortWord",
                   {"com.apple.keylayout.ABC-Extended", "ABC - Extended", true, {}},
                   LanguageInputSource{"com.apple.keylayout.ABC-Extended", "ABC - Extended", std::nullopt,
                                       "ABC", std::nullopt}},
        SourceCase{"NoShortWordTakesFourCharacters",
                   {"com.apple.inputmethod.Kotoeri.Hiragana", "Hiragana", true, {}},
                   LanguageInputSource{"com.apple.inputmethod.Kotoeri.Hiragana", "Hiragana", std::nullopt,
                                       "HIRA", std::nullopt}},
        SourceCase{"NoLetterOrDigit",
                   {"x.y.symbols", "★ ☆", true, {}},
                   LanguageInputSource{"x.y.symbols", "★ ☆", std::nullopt, "??", std::nullopt}},
        SourceCase{"UnknownLanguageFallsBackToTheName",
                   {"org.example.zz", "Zed", true, {"zzz"}},
                   LanguageInputSource{"org.example.zz", "Zed", std::nullopt, "ZZZ", "ZZ"}},
        SourceCase{"NoNameUsesTheId",
                   {"com.example.Pad", std::nullopt, true, {}},
                   LanguageInputSource{"com.example.Pad", "com.example.Pad", std::nullopt, "COM", "PAD"}},
        SourceCase{"NoId", {std::nullopt, "U.S.", true, {"en"}}, std::nullopt},
        SourceCase{"Disabled", {"com.apple.keylayout.US", "U.S.", false, {"en"}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputSourceShortDetail, ComesFromTheIdsLastPieceOfUpToFourCharactersElseTheDetail) {
    EXPECT_EQ(InputSourceNaming::shortDetail("com.apple.keylayout.US", "U.S."), "US");
    // Splitting gives "a", an empty piece, "b" and another empty piece; the last one with content
    // is "b", which is put in upper case.
    EXPECT_EQ(InputSourceNaming::shortDetail("a..b.", std::nullopt), "B") << "empty pieces are dropped";
    // "ITABC" has five characters, one too many, so the detail is used and "Pinyin" is cut to
    // four.
    EXPECT_EQ(InputSourceNaming::shortDetail("com.apple.ITABC", "Pinyin - Simplified"), "PINY");
    EXPECT_EQ(InputSourceNaming::shortDetail("com.apple.ITABC", "★"), std::nullopt) << "no ?? for the detail";
    EXPECT_EQ(InputSourceNaming::shortDetail("com.apple.ITABC", std::nullopt), std::nullopt);
}

// A plain byte comparison would fail here: it puts "ABD" before "abc" and "Äpfel" after "English".
// The two entries named "English" are equal by name, so their ids decide and z.1 comes before z.2.
TEST(InputSourceOrder, IsByNameIgnoringCaseThenById) {
    InputSourceNaming naming("en");
    std::vector<LanguageInputSource> sources{
        {"z.2", "English", {}, "EN", {}}, {"b", "ABD", {}, "ABD", {}},   {"z.1", "English", {}, "EN", {}},
        {"a", "abc", {}, "ABC", {}},      {"c", "Äpfel", {}, "ÄPF", {}},
    };
    naming.sort(sources);
    std::vector<std::string> ids;
    for (const auto& s : sources) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "z.1", "z.2"}));
}

}  // namespace
}  // namespace qvt
