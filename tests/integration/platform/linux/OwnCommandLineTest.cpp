/*
 * Checks how a raw, NUL-separated command line is split into arguments, first on fixed strings and
 * then on the test process itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/OwnCommandLine.h"

namespace qvt::host {
namespace {

TEST(OwnCommandLine, TheArgumentsLeaveOutTheProgramsName) {
    using namespace std::string_literals;
    struct Case {
        std::string cmdline;
        std::vector<std::string> arguments;
    };
    // The s suffix keeps the embedded NULs, where a plain literal would end at the first. Two NULs
    // in a row mean an empty argument, and a last argument without its final NUL still counts.
    const Case cases[] = {
        {"quorvantile\0"s, {}},
        {"quorvantile\0--status-file\0/tmp/a b.json\0"s, {"--status-file", "/tmp/a b.json"}},
        {"quorvantile\0\0--log-level=debug\0"s, {"", "--log-level=debug"}},
        {"quorvantile\0last"s, {"last"}},
        {""s, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(OwnCommandLine::argumentsOf(c.cmdline), c.arguments);
}

TEST(OwnCommandLine, ReadsTheFileThisProcessRuns) {
    auto own = OwnCommandLine::read();
    ASSERT_TRUE(own) << own.error().message;
    EXPECT_EQ(own->executable, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(std::filesystem::path(own->executable).is_absolute());
}

}  // namespace
}  // namespace qvt::host
