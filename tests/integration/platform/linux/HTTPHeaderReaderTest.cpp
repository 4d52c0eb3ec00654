/*
 * Feeds raw header lines one at a time to a reader and checks which headers it keeps. A false
 * result from addLine means a limit was reached, while malformed lines are dropped and still
 * return true.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/HTTPHeaderReader.h"

namespace qvt::host {
namespace {

TEST(HTTPHeaderReader, KeepsTheLastResponsesHeadersTrimmed) {
    HTTPHeaderReader reader;
    // The second status line discards Location from the redirect. Whitespace around a value goes,
    // but only the first colon separates, so "X-Colon:  a: b" gives "a: b".
    for (const char* line : {"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                             "Content-Type:text/html \t\r\n", "X-Empty:\r\n", "X-Colon:  a: b\n"}) {
        EXPECT_TRUE(reader.addLine(line)) << line;
    }
    EXPECT_EQ(reader.headers(),
              (std::vector<HTTPHeader>{{"Content-Type", "text/html"}, {"X-Empty", ""}, {"X-Colon", "a: b"}}));
}

TEST(HTTPHeaderReader, DropsLinesWithoutAName) {
    HTTPHeaderReader reader;
    for (const char* line : {": no name\r\n", "  \t: blank name\r\n", "no colon at all\r\n", "", "\r\n"}) {
        EXPECT_TRUE(reader.addLine(line)) << line;
    }
    EXPECT_TRUE(reader.headers().empty());
}

TEST(HTTPHeaderReader, RefusesTooManyOrTooLargeHeadersUntilTheNextResponse) {
    HTTPHeaderReader many;
    for (std::size_t i = 0; i < HTTPHeaderReader::kMaxHeaders; ++i) ASSERT_TRUE(many.addLine("X-A: 1\r\n"));
    // The header over the limit is refused without losing those already kept; a new status line
    // then makes room again.
    EXPECT_FALSE(many.addLine("X-A: 1\r\n"));
    EXPECT_EQ(many.headers().size(), HTTPHeaderReader::kMaxHeaders);
    EXPECT_TRUE(many.addLine("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(many.addLine("X-A: 1\r\n"));

    HTTPHeaderReader large;
    // The name, colon and space add 7 bytes to a value that already fills the limit.
    EXPECT_FALSE(large.addLine("X-Big: " + std::string(HTTPHeaderReader::kMaxHeaderBytes, 'x')));
    EXPECT_TRUE(large.headers().empty());
}

}  // namespace
}  // namespace qvt::host
