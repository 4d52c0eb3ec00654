#include "platform/linux/PosixProcesses.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace qvt::host {

namespace {

// Owns one file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

Result<void> openPipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return makeError("launch_failed", std::string("pipe: ") + std::strerror(errno));
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return {};
}

// argv for exec, built before forking because the child may not allocate.
std::vector<char*> makeArgv(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

Error launchFailed(const std::string& path, int error) {
    return makeError("launch_failed", path + ": " + std::strerror(error));
}

pid_t waitForChild(pid_t pid, int* status) {
    pid_t done;
    do {
        done = ::waitpid(pid, status, 0);
    } while (done < 0 && errno == EINTR);
    return done;
}

enum class Session { shared, own };

// Runs in the forked child: only async-signal-safe calls from here on. The child gets `standard`
// as its descriptors 0, 1 and 2 (-1 for /dev/null) and no other descriptor of this process: a
// tool must not hold the shell's files, sockets or pipes open, least of all one that outlives it.
// A failure to exec is written to `errorFd` as an errno value.
[[noreturn]] void execChild(const char* path, char* const* argv, std::array<int, 3> standard, int errorFd,
                            Session session) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaults, nullptr);
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Each source moves above 2 first, so placing one never overwrites another still to be placed.
    for (int& fd : standard) fd = ::fcntl(fd >= 0 ? fd : null, F_DUPFD_CLOEXEC, 3);
    for (int target = 0; target < 3; ++target) {
        if (standard[target] >= 0) ::dup2(standard[target], target);
    }
    // Everything past standard error closes at exec (the error pipe too, which is how the parent
    // learns the exec succeeded).
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Kernels before 5.11: mark them one by one.
        struct rlimit limit {};
        int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                          ? static_cast<int>(limit.rlim_cur)
                          : 65536;
        for (int fd = 3; fd < highest; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (session == Session::own) ::setsid();
    ::execve(path, argv, environ);
    int error = errno;
    ssize_t ignored = ::write(errorFd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// The errno a child wrote before its exec failed, or 0 once the exec succeeded: the pipe then
// closes without data, since both ends are close-on-exec. The write end must be closed here.
int execError(const Descriptor& errors) {
    int error = 0;
    ssize_t got;
    do {
        got = ::read(errors.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

// Starts the program as a grandchild whose parent exits at once, so init adopts it.
Result<void> launchDetached(const std::string& path, const std::vector<std::string>& arguments,
                            std::array<int, 3> standard, Session session) {
    Pipe errors;
    QVT_TRY(openPipe(errors));
    auto argv = makeArgv(path, arguments);
    pid_t middle = ::fork();
    if (middle < 0) return launchFailed(path, errno);
    if (middle == 0) {
        pid_t tool = ::fork();
        if (tool == 0) execChild(path.c_str(), argv.data(), standard, errors.write.get(), session);
        if (tool < 0) {
            int error = errno;
            ssize_t ignored = ::write(errors.write.get(), &error, sizeof error);
            (void)ignored;
        }
        ::_exit(0);
    }
    errors.write.reset();
    int status = 0;
    waitForChild(middle, &status);
    if (int error = execError(errors.read)) return launchFailed(path, error);
    return {};
}

}  // namespace

bool PosixProcesses::isExecutableFile(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Result<void> PosixProcesses::launch(const std::string& path, const std::vector<std::string>& arguments) {
    return launchDetached(path, arguments, {-1, -1, -1}, Session::own);
}

Result<void> PosixProcesses::launchInheritingOutput(const std::string& path,
                                                    const std::vector<std::string>& arguments) {
    return launchDetached(path, arguments, {-1, STDOUT_FILENO, STDERR_FILENO}, Session::shared);
}

Result<ProcessOutput> PosixProcesses::run(const std::string& path, const std::vector<std::string>& arguments,
                                          double deadlineSeconds) {
    Pipe out, err, errors;
    QVT_TRY(openPipe(out));
    QVT_TRY(openPipe(err));
    QVT_TRY(openPipe(errors));
    auto argv = makeArgv(path, arguments);
    pid_t pid = ::fork();
    if (pid < 0) return launchFailed(path, errno);
    if (pid == 0)
        execChild(path.c_str(), argv.data(), {-1, out.write.get(), err.write.get()}, errors.write.get(),
                  Session::shared);
    out.write.reset();
    err.write.reset();
    errors.write.reset();
    if (int error = execError(errors.read)) {
        int status = 0;
        waitForChild(pid, &status);
        return launchFailed(path, error);
    }

    ProcessOutput output;
    std::array<pollfd, 2> fds{pollfd{out.read.get(), POLLIN, 0}, pollfd{err.read.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&output.standardOutput, &output.standardError};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        int ready =
            ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0 && errno != EINTR) {
            timedOut = true;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[8192];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                std::size_t room = kMaxCapturedBytes - std::min(kMaxCapturedBytes, sinks[i]->size());
                sinks[i]->append(buffer, std::min(room, static_cast<std::size_t>(got)));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (timedOut) {
        // A tool that ended while a child of its own still holds the pipes has not timed out.
        if (::waitpid(pid, &status, WNOHANG) != pid) {
            ::kill(pid, SIGKILL);
            waitForChild(pid, &status);
            return makeError("timed_out", path + " did not finish within its deadline");
        }
    } else {
        waitForChild(pid, &status);
    }
    output.exitStatus = exitStatusOf(status);
    return output;
}

}  // namespace qvt::host
