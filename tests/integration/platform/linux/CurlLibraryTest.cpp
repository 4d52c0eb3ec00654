/*
 * Calls CurlLibrary::load twice for each library name and checks that the second answer repeats
 * the first, be it the loaded functions or the error.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/CurlLibrary.h"

namespace qvt {
namespace {

TEST(CurlLibrary, LoadsTheLibraryOnceOrKeepsWhyItCannot) {
    struct Case {
        const char* name;
        const char* library;
        const char* errorMentions;  // nothing when the load succeeds
    };
    // The C library can be opened but has no curl functions, so its error must name the missing
    // symbol, whereas the absent file's error must name the file.
    const Case cases[] = {
        {"the SONAME the build compiled against", host::CurlLibrary::kDefaultName, nullptr},
        {"a library that is not installed", "libcurl-not-installed.so.4", "libcurl-not-installed.so.4"},
        {"a library that is not curl", "libc.so.6", "curl_easy_init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::CurlLibrary library(c.library);
        auto first = library.load();
        auto second = library.load();
        ASSERT_EQ(first.ok(), c.errorMentions == nullptr);
        ASSERT_EQ(second.ok(), first.ok());
        if (first) {
            // Equal pointers show that the second call handed out what the first one loaded.
            EXPECT_EQ(*first, *second);
            CURL* easy = (*first)->easyInit();
            ASSERT_NE(easy, nullptr);
            (*first)->easyCleanup(easy);
            EXPECT_STREQ((*first)->easyStrerror(CURLE_OK), "No error");
        } else {
            EXPECT_EQ(first.error().code, "library_unavailable");
            EXPECT_NE(first.error().message.find(c.errorMentions), std::string::npos) << first.error().message;
            EXPECT_EQ(second.error(), first.error());
        }
    }
}

}  // namespace
}  // namespace qvt
