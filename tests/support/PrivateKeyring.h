// PrivateKeyring: a Secret Service of the test's own: a bus daemon with a minimal configuration of
// its own (no activatable services) and gnome-keyring's secrets component on it, its login keyring
// unlocked with a known password, everything kept in a temporary folder that goes with the object. The
// daemons are killed when the object goes, or with the test process if it dies first. Readiness is read from
// the daemons themselves (the bus prints its address, the bus announces the service's name), each wait
// bounded so that a broken set-up fails instead of hanging.
//
//   test::PrivateKeyring keyring;
//   if (keyring.state() == test::PrivateKeyring::State::unavailable) GTEST_SKIP() << keyring.problem();
//   ASSERT_EQ(keyring.state(), test::PrivateKeyring::State::running) << keyring.problem();
#pragma once

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvt::test {

// Runs its whole set-up in the constructor, blocking until the outcome is known, and leaves that
// outcome in the state and problem text. The order is fixed: the folder holds the bus
// configuration, the bus supplies the address the keyring daemon needs, and a subscription on that
// bus tells when the daemon is ready. A step that fails records why and ends the set-up. The
// destructor undoes whatever was reached, so it also works after a partial start.
class PrivateKeyring {
public:
    // Unavailable means the temporary folder or a program could not be had, so a test may skip;
    // failed means something started but did not behave.
    enum class State { running, unavailable, failed };
    static constexpr const char* kPassword = "keyring password";
    // Limits each wait separately: the bus address, the service's name and each call made by
    // unlockLogin.
    static constexpr int kReadyWaitMs = 15000;

    PrivateKeyring() { start(); }
    ~PrivateKeyring() {
        // The daemons go first, the keyring before the bus it is connected to, so that neither is
        // still writing to the folder while it is deleted. The error code keeps remove_all from
        // throwing out of the destructor.
        stop(keyringPid_);
        stop(busPid_);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    State state() const { return state_; }
    const std::string& problem() const { return problem_; }
    const std::string& address() const { return address_; }
    const std::string& folder() const { return folder_; }

    // Unlocks the login keyring with its password, as the desktop does at log-in: no prompt. Goes
    // through gnome-keyring's own interface for that, over a plain (unencrypted) session.
    bool unlockLogin() const {
        // Opens a connection for this one call and uses blocking calls throughout, so the caller
        // needs no running main loop. The message-bus flag makes GDBus register with the daemon,
        // which is needed before calling services by name.
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection) return false;
        bool isUnlocked = false;
        GVariant* opened = call(connection, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")));
        if (opened) {
            const gchar* session = nullptr;
            // The session path is borrowed from the reply, so the reply is released only after the
            // unlock call has used it.
            g_variant_get(opened, "(v&o)", nullptr, &session);
            // The password travels as raw bytes without a terminating zero: 16 bytes for the
            // constant above.
            GVariant* password =
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kPassword, std::strlen(kPassword), 1);
            GVariant* empty = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1);
            // The inner structure is a Secret Service secret: session, parameters, value and
            // content type. A plain session has no parameters, hence the empty array. Any reply
            // counts as success; an error or a timeout gives null.
            GVariant* unlocked =
                call(connection, "/org/freedesktop/secrets",
                     "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                     g_variant_new("(o(o@ay@ays))", "/org/freedesktop/secrets/collection/login", session,
                                   empty, password, "text/plain"));
            isUnlocked = unlocked != nullptr;
            if (unlocked) g_variant_unref(unlocked);
            g_variant_unref(opened);
        }
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        return isUnlocked;
    }

private:
    static GVariant* call(GDBusConnection* connection, const char* path, const char* interface,
                          const char* method, GVariant* arguments) {
        // Returns a reply the caller must unref, or null on failure. The floating arguments are
        // consumed by the call.
        return g_dbus_connection_call_sync(connection, "org.freedesktop.secrets", path, interface, method,
                                           arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, kReadyWaitMs, nullptr,
                                           nullptr);
    }

    void start() {
        // A writable array, because mkdtemp replaces the X's in place with the name it created.
        char pattern[] = "/tmp/qvt-keyring-XXXXXX";
        if (!::mkdtemp(pattern)) return fail(State::unavailable, "no temporary folder");
        folder_ = pattern;
        ::mkdir((folder_ + "/home").c_str(), 0700);
        ::mkdir((folder_ + "/run").c_str(), 0700);
        // No fail call is needed here: startBus has already recorded the reason.
        if (!startBus()) return;
        startKeyring();
    }

    bool startBus() {
        const std::string config = folder_ + "/bus.conf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bus is started to read it.
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << folder_
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        const std::string configArgument = "--config-file=" + config;
        // With --nofork the pid we get is the bus itself, which stop can kill. The address is
        // printed to descriptor 1, the pipe read below.
        std::vector<const gchar*> argv{"dbus-daemon", configArgument.c_str(), "--nofork", "--print-address=1",
                                       nullptr};
        gint out = -1;
        if (!spawn(argv, nullptr, &busPid_, nullptr, &out)) return false;
        address_ = readLine(out);
        ::close(out);
        if (address_.empty()) return fail(State::failed, "the bus printed no address"), false;
        return true;
    }

    void startKeyring() {
        // GDBus delivers signals to the context that was the thread's default at subscription. A
        // private one lets the wait below iterate without dispatching sources of the test's own
        // main context. It must be pushed before subscribing and popped on the same thread.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GDBusConnection* watcher = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (watcher) {
            waitForService(watcher, context);
            g_object_unref(watcher);
        } else {
            fail(State::failed, "cannot connect to the private bus");
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Subscribes to the name's arrival before the daemon starts, so the announcement cannot be missed.
    void waitForService(GDBusConnection* watcher, GMainContext* context) {
        // Lives on the stack and is reached by pointer from both callbacks, so the timer and the
        // subscription are removed before this function returns. Both callbacks run inside the
        // loop below, on this thread, so plain flags are enough.
        struct Wait {
            bool isOwned = false;
            bool isTimedOut = false;
        } wait;
        guint subscription = g_dbus_connection_signal_subscribe(
            watcher, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", "org.freedesktop.secrets", G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               gpointer data) { static_cast<Wait*>(data)->isOwned = true; },
            &wait, nullptr);
        if (spawnKeyring()) {
            // Besides setting the limit, the timer wakes the blocking iteration, which could
            // otherwise wait for ever if the name never came.
            GSource* timer = g_timeout_source_new(kReadyWaitMs);
            g_source_set_callback(
                timer,
                [](gpointer data) -> gboolean {
                    static_cast<Wait*>(data)->isTimedOut = true;
                    return G_SOURCE_REMOVE;
                },
                &wait, nullptr);
            g_source_attach(timer, context);
            while (!wait.isOwned && !wait.isTimedOut) g_main_context_iteration(context, TRUE);
            g_source_destroy(timer);
            g_source_unref(timer);
            // The name is tested first, so if it arrives in the same iteration as the timeout the
            // keyring still counts as running.
            if (wait.isOwned)
                state_ = State::running;
            else
                fail(State::failed, "gnome-keyring-daemon never took its name on the bus");
        }
        g_dbus_connection_signal_unsubscribe(watcher, subscription);
    }

    bool spawnKeyring() {
        const char* path = std::getenv("PATH");
        // This list replaces the inherited environment, keeping the daemon away from the user's
        // own keyrings, runtime folder and session bus. PATH alone is carried over, with a
        // fallback when it is unset.
        std::vector<std::string> environment{
            "HOME=" + folder_ + "/home", "XDG_DATA_HOME=" + folder_ + "/home/.local/share",
            "XDG_RUNTIME_DIR=" + folder_ + "/run", "DBUS_SESSION_BUS_ADDRESS=" + address_,
            std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
        // The pointers are taken once the strings are all in place, and those strings must live
        // until the spawn; the closing null marks the end of the list.
        std::vector<const gchar*> envp;
        for (const auto& entry : environment) envp.push_back(entry.c_str());
        envp.push_back(nullptr);
        std::vector<const gchar*> argv{"gnome-keyring-daemon", "--foreground", "--unlock",
                                       "--components=secrets", nullptr};
        gint in = -1;
        if (!spawn(argv, envp.data(), &keyringPid_, &in, nullptr)) return false;
        // --unlock reads the login keyring's password up to the end of its input.
        const std::string password = kPassword;
        // The password is far smaller than a pipe's buffer, so one write takes it whole. Closing
        // the pipe afterwards gives the daemon the end of input it waits for.
        const bool isWritten =
            ::write(in, password.data(), password.size()) == static_cast<ssize_t>(password.size());
        ::close(in);
        if (!isWritten) return fail(State::failed, "gnome-keyring-daemon did not take its password"), false;
        return true;
    }

    bool spawn(std::vector<const gchar*>& argv, const gchar* const* envp, GPid* pid, gint* in, gint* out) {
        // Not reaping keeps the daemon our direct child, so stop can wait for it and the
        // parent-death signal refers to this process.
        int flags = G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL;
        if (!out) flags |= G_SPAWN_STDOUT_TO_DEV_NULL;
        GError* error = nullptr;
        // A null in or out asks for no pipe, and a null envp inherits the environment. The set-up
        // function runs in the child before exec. Linux ties its death signal to the thread that
        // spawned the child, so that thread must live as long as the keyring is needed.
        if (g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), const_cast<gchar**>(envp),
                                     static_cast<GSpawnFlags>(flags), &dieWithParent, nullptr, pid, in, out,
                                     nullptr, &error))
            return true;
        fail(State::unavailable, std::string(argv[0]) + " cannot be started: " + error->message);
        g_error_free(error);
        return false;
    }

    // A test process that crashes takes its daemons with it.
    static void dieWithParent(gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

    // Returns the line without its newline, or an empty string on timeout, end of file or error.
    // Reading a byte at a time against one deadline bounds the whole line, not each byte.
    static std::string readLine(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
            char c = 0;
            if (::read(fd, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line.push_back(c);
        }
    }

    static void stop(GPid& pid) {
        // Zero means never started or already stopped. The guard matters: kill with pid 0 would
        // signal the test's entire process group.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The wait above removes the zombie, and clearing the pid makes a second stop harmless.
        g_spawn_close_pid(pid);
        pid = 0;
    }

    void fail(State state, std::string problem) {
        state_ = state;
        problem_ = std::move(problem);
    }

    // Starts as failed, so running is reported only once the service's name has been seen.
    State state_ = State::failed;
    std::string problem_;
    std::string folder_;
    std::string address_;
    GPid busPid_ = 0;
    GPid keyringPid_ = 0;
};

}  // namespace qvt::test
