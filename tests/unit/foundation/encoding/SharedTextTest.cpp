/*
 * Checks that copies of a SharedText refer to the same string object, while equality looks at the
 * characters and also accepts plain strings and views.
 */
#include "foundation/encoding/SharedText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qvt {
namespace {

TEST(SharedText, CopiesShareOneTextThatComparesByContent) {
    SharedText made(std::string(4096, 'x'));
    SharedText copy = made;
    // Equal addresses prove that the copy did not duplicate the 4096 characters; comparing the
    // content alone would pass for a duplicate too.
    EXPECT_EQ(&copy.str(), &made.str());
    EXPECT_EQ(copy, made);
    EXPECT_EQ(made, std::string(4096, 'x'));
    EXPECT_EQ(SharedText("abc"), SharedText(std::string("abc")));
    EXPECT_FALSE(SharedText("abc") == SharedText("abd"));
    EXPECT_FALSE(SharedText("abc") == std::string_view("ab"));
}

TEST(SharedText, AnEmptyOneReadsAsTheEmptyString) {
    SharedText none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none, SharedText(""));
    EXPECT_EQ(none, "");
    std::optional<SharedText> icon = std::optional<std::string>("aGk=");
    EXPECT_EQ(icon, std::optional<std::string>("aGk="));
    EXPECT_NE(icon, std::optional<std::string>());
}

}  // namespace
}  // namespace qvt
