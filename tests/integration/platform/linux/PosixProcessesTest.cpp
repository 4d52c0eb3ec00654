/*
 * Starts real tools in two ways: run waits for the tool and hands back its output and status,
 * while the launches leave it to init. A launched tool reports nothing back, so those tests let it
 * write to a file and poll for the result. Asking waitpid for any child shows whether one was left
 * behind, which counts on this process having no other children.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "platform/linux/PosixProcesses.h"

namespace qvt::host {
namespace {

TEST(PosixProcesses, TellsExecutableFilesApart) {
    PosixProcesses processes;
    EXPECT_TRUE(processes.isExecutableFile("/bin/sh"));
    EXPECT_FALSE(processes.isExecutableFile("/bin")) << "a folder is not a tool";
    // This file exists but has no execute permission.
    EXPECT_FALSE(processes.isExecutableFile("/etc/passwd"));
    EXPECT_FALSE(processes.isExecutableFile("/no/such/tool"));
}

TEST(PosixProcesses, RunCapturesOutputAndExitStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    // After -c and its script, sh takes the next argument as $0. That text comes back untouched,
    // semicolon included, which shows that no shell read it on the way. The shell that signals
    // itself ends by signal 15, reported as 128 + 15 = 143. The last case would hang in cat until
    // the deadline if standard input were left open.
    const Case cases[] = {
        {"plain", {"-c", "echo hello"}, 0, "hello\n", ""},
        {"status and stderr", {"-c", "echo oops >&2; exit 3"}, 3, "", "oops\n"},
        {"arguments are not a shell line",
         {"-c", "printf %s \"$0\"", "$HOME; echo no"},
         0,
         "$HOME; echo no",
         ""},
        {"killed by a signal", {"-c", "kill -TERM $$"}, 128 + 15, "", ""},
        {"stdin is empty", {"-c", "cat; echo end"}, 0, "end\n", ""},
    };
    PosixProcesses processes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = processes.run("/bin/sh", c.arguments, 30.0);
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(result->exitStatus, c.status);
        EXPECT_EQ(result->standardOutput, c.out);
        EXPECT_EQ(result->standardError, c.err);
    }
}

TEST(PosixProcesses, RunKillsAChildPastItsDeadline) {
    PosixProcesses processes;
    // The sleep would last ten minutes, so an end after 0.2 seconds can only come from the
    // deadline.
    auto result = processes.run("/bin/sleep", {"600"}, 0.2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "timed_out");
    // With WNOHANG, a child still running would give 0 and a zombie its process id. Only having no
    // children gives -1.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "the child was reaped";
}

TEST(PosixProcesses, AMissingToolFailsToLaunch) {
    PosixProcesses processes;
    auto ran = processes.run("/no/such/tool", {}, 5.0);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().code, "launch_failed");
    auto launched = processes.launch("/no/such/tool", {"Dock"});
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().code, "launch_failed");
    // Though launch does not wait for the tool, the failure to start it still reaches the caller,
    // with the path named.
    EXPECT_NE(launched.error().message.find("/no/such/tool"), std::string::npos);
}

TEST(PosixProcesses, LaunchStartsTheToolWithoutLeavingAChildBehind) {
    // The process id keeps test runs at the same time apart. A file left over from an earlier run
    // is removed, or the poll could succeed without the launch.
    auto marker = std::filesystem::temp_directory_path() / ("qvt-launch-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);
    PosixProcesses processes;
    ASSERT_TRUE(processes.launch("/bin/sh", {"-c", "echo started > \"$0\"", marker.string()}));

    // Nothing waits for the tool, so poll for its effect; the deadline only guards a broken run.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    // The shell creates the file before echo fills it, so the loop waits for text and not just for
    // the file.
    while (text.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::ifstream in(marker);
        std::getline(in, text);
        if (text.empty()) std::this_thread::yield();
    }
    EXPECT_EQ(text, "started");
    // Cleared so that the ECHILD checked below can only come from this waitpid.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the tool belongs to init, not to this process";
    std::filesystem::remove(marker);
}

TEST(PosixProcesses, ARunToolHoldsOnlyStandardInputOutputAndError) {
    // A descriptor this process holds open without close-on-exec, as libraries often leave them.
    int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 0);
    PosixProcesses processes;
    // $$ expands to the shell's process id, so the folder listed belongs to the tool that run
    // started. Had the open descriptor been passed on, its number would appear there too.
    auto listed = processes.run("/bin/sh", {"-c", "ls /proc/$$/fd"}, 30.0);
    ::close(inherited);
    ASSERT_TRUE(listed) << listed.error().message;
    std::set<std::string> descriptors;
    std::istringstream lines(listed->standardOutput);
    for (std::string line; std::getline(lines, line);) descriptors.insert(line);
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
}

TEST(PosixProcesses, ALaunchedToolHoldsOnlyStandardInputOutputAndError) {
    namespace fs = std::filesystem;
    auto listing = fs::temp_directory_path() / ("qvt-launch-fds-" + std::to_string(::getpid()));
    fs::remove(listing);
    // A descriptor this process holds open without close-on-exec, as libraries often leave them.
    int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 0);
    PosixProcesses processes;
    // The shell lists its own descriptors into a file, then renames it into place when whole.
    ASSERT_TRUE(processes.launch(
        "/bin/sh", {"-c", "exec >\"$0.part\"; ls /proc/$$/fd; mv \"$0.part\" \"$0\"", listing.string()}));
    ::close(inherited);

    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(listing) && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    // The file gets this name only after ls has finished, so its existence is enough to read a
    // whole listing.
    std::ifstream in(listing);
    std::set<std::string> descriptors;
    for (std::string line; std::getline(in, line);) descriptors.insert(line);
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
    fs::remove(listing);
}

TEST(PosixProcesses, ALaunchInheritingOutputWritesWhereThisProcessDoesAndStaysInItsSession) {
    namespace fs = std::filesystem;
    auto output = fs::temp_directory_path() / ("qvt-launch-output-" + std::to_string(::getpid()));
    fs::remove(output);
    // O_CLOEXEC keeps this extra descriptor from the program, which should get the file only as
    // its standard output and error.
    int file = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    int savedOut = ::dup(STDOUT_FILENO);
    int savedErr = ::dup(STDERR_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::dup2(file, STDERR_FILENO);
    PosixProcesses processes;
    // Field 6 of the stat file is the session id, compared with this process's own below. The real
    // output is put back before launched is checked, so a failure message does not end up in the
    // file.
    auto launched = processes.launchInheritingOutput(
        "/bin/sh", {"-c", "echo session $(cut -d' ' -f6 /proc/$$/stat); echo done >&2"});
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    ::close(file);
    ASSERT_TRUE(launched) << launched.error().message;

    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    // The program writes done last, so once it is there the session line is there too.
    while (text.find("done") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
        std::ifstream in(output);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (text.find("done") == std::string::npos) std::this_thread::yield();
    }
    EXPECT_EQ(text, "session " + std::to_string(::getsid(0)) + "\ndone\n");
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the program belongs to init, not to this process";
    fs::remove(output);
}

}  // namespace
}  // namespace qvt::host
