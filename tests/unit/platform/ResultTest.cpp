/*
 * Checks a result type that holds either a value or an error with a code and a message. The first
 * test reads the side that is there; the second reads the side that is not, which ends the
 * process, so each such read runs in a child process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Result.h"

namespace qvt {
namespace {

TEST(Result, HoldsAValueOrAnError) {
    Result<std::string> value = std::string("ready");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "ready");
    EXPECT_EQ(value->size(), 5u);
    Result<std::string> failed = makeError("not_found", "no such thing");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "not_found");
    EXPECT_EQ(failed.valueOr("fallback"), "fallback");
    // Moving the value out comes last, because the string left behind has no promised content.
    EXPECT_EQ(std::move(value).value(), "ready");
}

// Reading the wrong side is a caller's fault: it stops the process with a clear line in every
// build, never an exception that could cross a callback.
TEST(ResultDeathTest, ReadingTheWrongSideStopsTheProcess) {
    // This style starts the test program afresh for each child instead of only forking, which
    // matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {"value of an error",
         [] {
             Result<int> failed = makeError("io_error", "disk gone");
             (void)failed.value();
         },
         "check failed: .*value\\(\\) of a Result that holds an error"},
        {"dereferenced error",
         [] {
             const Result<std::string> failed = makeError("io_error", "disk gone");
             (void)failed->size();
         },
         "check failed: .*value\\(\\) of a Result that holds an error"},
        {"error of a value",
         [] {
             Result<int> value = 3;
             (void)value.error();
         },
         "check failed: .*error\\(\\) of a Result that holds a value"},
        {"error of a success",
         [] {
             Result<void> done = Result<void>::success();
             (void)done.error();
         },
         "check failed: .*error\\(\\) of a Result that succeeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is matched as a regular expression against the child's error output, hence
        // the escaped parentheses in the table.
        EXPECT_DEATH(c.read(), c.message);
    }
}

}  // namespace
}  // namespace qvt
