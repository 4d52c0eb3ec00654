/*
 * Checks that one rule decides both whether a path names an application bundle and what its name
 * is without the ending. Each row of a table becomes a test of its own, which asks both functions
 * about the same path.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ApplicationBundlePath.h"

namespace qvt {
namespace {

struct PathCase {
    const char* name;
    const char* path;
    bool isBundle;
    const char* stem;
};

// The ending counts in upper or lower case and only on the last component, after trailing slashes
// are dropped. A name that is nothing but the ending is no bundle and stays whole.
const PathCase kPathCases[] = {
    {"Lowercase", "/Applications/Safari.app", true, "Safari"},
    {"Capitals", "/Applications/OLD TOOL.APP", true, "OLD TOOL"},
    {"MixedCase", "/Applications/Tool.App", true, "Tool"},
    {"TrailingSlashes", "/Applications/Notes.app//", true, "Notes"},
    {"RelativeName", "Notes.app", true, "Notes"},
    {"OnlyTheExtension", "/Applications/.app", false, ".app"},
    {"OnlyTheExtensionInCapitals", "/Applications/.APP", false, ".APP"},
    {"AnotherExtension", "/Applications/Tool.apps", false, "Tool.apps"},
    {"ExtensionInsideTheName", "/Applications/Tool.app.zip", false, "Tool.app.zip"},
    {"BundleFolderAbove", "/Applications/Tool.app/Contents", false, "Contents"},
    {"Root", "/", false, ""},
    {"Empty", "", false, ""},
};

class ApplicationBundlePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ApplicationBundlePathTest, OneRuleForEveryReader) {
    const PathCase& c = GetParam();
    EXPECT_EQ(hasApplicationExtension(c.path), c.isBundle);
    EXPECT_EQ(applicationBundleStem(c.path), c.stem);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationBundlePathTest, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt
