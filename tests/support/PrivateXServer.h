// PrivateXServer: an X server of the test's own (Xorg with the dummy driver, through
// tests/gui/with-xorg-dummy), which picks a free display itself. Xvfb would do for most tests, but
// it ignores keymap changes, and keyboard layouts are what some tests are about.
//
//   test::PrivateXServer x;
//   ASSERT_TRUE(x.isRunning());
//   x.run({"setxkbmap", "-layout", "us,de"});   // a client run against it, to its end
#pragma once

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qvt::test {

class PrivateXServer {
public:
    PrivateXServer() {
        std::string script = std::string(QVT_SOURCE_DIR) + "/tests/gui/with-xorg-dummy";
        // The script keeps the server while `cat` reads; closing its input ends both.
        const gchar* argv[] = {script.c_str(), "sh", "-c", "echo \"$DISPLAY\"; exec cat >/dev/null", nullptr};
        if (!g_spawn_async_with_pipes(
                nullptr, const_cast<gchar**>(argv), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                nullptr, &pid_, &input_, &output_, nullptr, nullptr))
            return;
        // The script prints the display once the server accepts clients.
        char c;
        while (::read(output_, &c, 1) == 1 && c != '\n') display_.push_back(c);
    }
    ~PrivateXServer() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool isRunning() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs an X client against this display to its end; true when it exited with 0.
    bool run(std::vector<std::string> command) const {
        command.insert(command.begin() + 1, {"-display", display_});
        std::vector<gchar*> argv;
        for (auto& part : command) argv.push_back(part.data());
        argv.push_back(nullptr);
        gint status = 0;
        if (!g_spawn_sync(nullptr, argv.data(), nullptr,
                          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                   G_SPAWN_STDERR_TO_DEV_NULL),
                          nullptr, nullptr, nullptr, nullptr, &status, nullptr))
            return false;
        return g_spawn_check_wait_status(status, nullptr);
    }

private:
    GPid pid_ = 0;
    gint input_ = -1;
    gint output_ = -1;
    std::string display_;
};

}  // namespace qvt::test
