/*
 * Runs real programs as children and checks their pipes, their exit status and their end. The
 * fixture gives each child callbacks that fill heard. Tests that wait for output or an exit turn
 * the main loop until heard shows it, because the callbacks are delivered on the main queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/linux/HostRuntime.h"
#include "platform/linux/PosixChildProcesses.h"
#include "support/MainLoop.h"

namespace qvt {
namespace {

using test::MainLoop;

struct Heard {
    std::string output;
    std::optional<int> exitStatus;
    // Counted apart from the status, so a second report of the same end would show.
    int exits = 0;
};

class PosixChildProcessesTest : public ::testing::Test {
protected:
    Result<std::unique_ptr<ChildProcess>> spawn(const std::string& path,
                                                std::vector<std::string> arguments = {}) {
        // The callbacks hold heard weakly: one that comes late does not touch it after the fixture
        // is gone.
        std::weak_ptr<Heard> weak = heard;
        return children.spawn(path, arguments, runtime.mainQueue(),
                              {[weak](std::string_view bytes) {
                                   if (auto h = weak.lock()) h->output.append(bytes);
                               },
                               [weak](int status) {
                                   if (auto h = weak.lock()) {
                                       h->exitStatus = status;
                                       ++h->exits;
                                   }
                               }});
    }

    host::HostRuntime runtime;
    host::PosixChildProcesses children;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(PosixChildProcessesTest, TalksToAChildOverItsPipesAndHearsItEnd) {
    auto child = spawn("/bin/cat");
    ASSERT_TRUE(child);
    EXPECT_GT((*child)->processId(), 0);
    ASSERT_TRUE((*child)->write("one\ntw"));
    // The second line is split over two writes, and output is gathered until both lines are whole,
    // however the pipe divides the bytes.
    ASSERT_TRUE((*child)->write("o\n"));
    ASSERT_TRUE(MainLoop::runUntil([&] { return heard->output == "one\ntwo\n"; }));
    (*child)->kill();
    ASSERT_TRUE(MainLoop::runUntil([&] { return heard->exitStatus.has_value(); }));
    // An end by signal is reported as 128 plus its number, here 137 for SIGKILL.
    EXPECT_EQ(heard->exitStatus, 128 + 9);
}

TEST_F(PosixChildProcessesTest, WritingToAChildThatHasGoneFailsInsteadOfEndingTheShell) {
    auto child = spawn("/bin/sh", {"-c", "exit 3"});
    ASSERT_TRUE(child);
    ASSERT_TRUE(MainLoop::runUntil([&] { return heard->exitStatus.has_value(); }));
    EXPECT_EQ(heard->exitStatus, 3);
    auto written = (*child)->write(std::string(256 * 1024, 'x'));
    ASSERT_FALSE(written) << "a broken pipe is an error value, not SIGPIPE";
    EXPECT_EQ(written.error().code, "write_failed");
    EXPECT_EQ(heard->exits, 1);
}

TEST_F(PosixChildProcessesTest, AMissingProgramFailsToLaunch) {
    EXPECT_FALSE(children.isExecutableFile("/nonexistent/helper"));
    EXPECT_TRUE(children.isExecutableFile("/bin/cat"));
    auto child = spawn("/nonexistent/helper");
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().code, "launch_failed");
}

TEST_F(PosixChildProcessesTest, ReleasingTheChildEndsIt) {
    auto child = spawn("/bin/cat");
    ASSERT_TRUE(child);
    int pid = (*child)->processId();
    child.value().reset();
    // Signal 0 only asks whether the process exists. A zombie still would, so failure means it was
    // reaped too.
    EXPECT_NE(::kill(pid, 0), 0) << "ended and reaped";
}

}  // namespace
}  // namespace qvt
