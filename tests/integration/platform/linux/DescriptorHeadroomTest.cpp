#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/DescriptorHeadroom.h"

namespace qvt::host {
namespace {

// Runs `body` in a child process with a low descriptor limit that it fills up to `free` descriptors
// short of the limit, and answers the child's exit status. The limit is lowered only in the child,
// so the tests' own process keeps what it has.
int withFreeDescriptors(int free, bool (*body)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 200;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
        std::vector<int> held;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
        for (int i = 0; i < free && !held.empty(); ++i) {
            ::close(held.back());
            held.pop_back();
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DescriptorHeadroom, AnswersForTheLimitAsItIsNow) {
    EXPECT_TRUE(DescriptorHeadroom::isAvailable(DescriptorHeadroom::kPanel));
    EXPECT_TRUE(DescriptorHeadroom::isAvailable(0));

    auto panelFits = [] { return DescriptorHeadroom::isAvailable(DescriptorHeadroom::kPanel); };
    auto fewFit = [] { return DescriptorHeadroom::isAvailable(5); };
    EXPECT_EQ(withFreeDescriptors(10, panelFits), 1) << "a panel needs more than ten descriptors";
    EXPECT_EQ(withFreeDescriptors(10, fewFit), 0);
    EXPECT_EQ(withFreeDescriptors(0, fewFit), 1);
    EXPECT_EQ(withFreeDescriptors(DescriptorHeadroom::kPanel, panelFits), 0);
}

TEST(DescriptorHeadroom, GivesBackWhatItTook) {
    auto repeatable = [] {
        for (int i = 0; i < 3; ++i) {
            if (!DescriptorHeadroom::isAvailable(8)) return false;
        }
        return true;
    };
    EXPECT_EQ(withFreeDescriptors(8, repeatable), 0);
}

}  // namespace
}  // namespace qvt::host
