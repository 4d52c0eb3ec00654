/*
 * Starts a program with posix_spawn, with its input and output on pipes and its standard error
 * discarded, and wraps it in an object that owns the process id and the parent's two pipe ends.
 * Bytes go in on the caller's thread. They come back through a reader thread that queues each
 * chunk and, after the last one, the exit code. One mutex covers the input descriptor and the
 * reaped flag, which the caller's methods and the reader share.
 */
#include "platform/linux/PosixChildProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace qvt::host {

namespace {

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    });
}

// Folds a wait status into one number the way shells do: exit(3) gives 3, and death by SIGKILL (9)
// gives 128 + 9 = 137.
int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, int input, int output, DispatchQueue& queue, ChildProcessHandlers handlers)
        : pid_(pid), input_(input), output_(output), queue_(queue), handlers_(std::move(handlers)) {
        // Started in the body, when every member is initialised, because the thread uses them at
        // once.
        reader_ = std::thread([this] { readUntilExit(); });
    }

    ~PosixChild() override {
        {
            std::lock_guard lock(mutex_);
            if (input_ >= 0) ::close(input_);
            input_ = -1;
            if (!isReaped_) ::kill(pid_, SIGKILL);
        }
        // The lock must be released by now: the reader takes it to reap the child, so joining with
        // it held would deadlock. The output descriptor is closed only after the join, as the
        // reader uses it without the lock.
        reader_.join();
        ::close(output_);
    }

    int processId() const override { return pid_; }

    // Loops because a pipe may take only part of the bytes. The lock is held throughout, so two
    // callers' messages never interleave. After an error, some of the bytes may already have been
    // delivered.
    Result<void> write(std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        while (!bytes.empty()) {
            if (input_ < 0) return makeError("write_failed", "The child's input is closed");
            auto written = ::write(input_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return makeError("write_failed", std::strerror(errno));
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    void kill() override {
        std::lock_guard lock(mutex_);
        if (!isReaped_) ::kill(pid_, SIGKILL);
    }

private:
    void readUntilExit() {
        std::array<char, 64 * 1024> chunk{};
        while (true) {
            auto got = ::read(output_, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            // Output is read even without a handler, so the child does not block on a full pipe.
            // The task holds copies of the handler and the bytes and does not refer to this
            // object.
            if (handlers_.onOutput)
                queue_.async([onOutput = handlers_.onOutput, bytes = std::string(chunk.data(), got)] {
                    onOutput(bytes);
                });
        }
        // Wait without reaping, so that kill() never signals a process id the system gave away again.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        int status = 0;
        {
            // The child has already ended, so this wait does not block. Reaping and setting the
            // flag under one lock means kill() sees either a process id that is still reserved or
            // isReaped_.
            std::lock_guard lock(mutex_);
            ::waitpid(pid_, &status, 0);
            isReaped_ = true;
        }
        if (handlers_.onExit)
            queue_.async([onExit = handlers_.onExit, code = exitStatusOf(status)] { onExit(code); });
    }

    pid_t pid_;
    std::mutex mutex_;  // guards input_ and isReaped_
    int input_;
    int output_;
    bool isReaped_ = false;
    DispatchQueue& queue_;
    ChildProcessHandlers handlers_;
    std::thread reader_;
};

}  // namespace

bool PosixChildProcesses::isExecutableFile(const std::string& path) const {
    struct stat info {};
    // Directories can pass the X_OK test too, hence the check for a regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Result<std::unique_ptr<ChildProcess>> PosixChildProcesses::spawn(const std::string& path,
                                                                 const std::vector<std::string>& arguments,
                                                                 DispatchQueue& handlerQueue,
                                                                 ChildProcessHandlers handlers) {
    ignoreBrokenPipes();
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return makeError("launch_failed", std::strerror(errno));
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        // Saved first, since close may change errno.
        auto error = errno;
        ::close(toChild[0]);
        ::close(toChild[1]);
        return makeError("launch_failed", std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so they survive the exec while the
    // original pipe descriptors close.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be put back to its default
    // for the child.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The parent's copies of the child's ends are closed right afterwards, on success or failure.
    // If fromChild[1] stayed open here, the reader would never see the output end.
    int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return makeError("launch_failed", path + ": " + std::strerror(spawned));
    }
    return std::unique_ptr<ChildProcess>(
        std::make_unique<PosixChild>(pid, toChild[1], fromChild[0], handlerQueue, std::move(handlers)));
}

}  // namespace qvt::host
