// PrivateSessionBus: a session bus of the test's own (dbus-daemon --session), so tests never talk to
// the desktop's bus. The address is put into DBUS_SESSION_BUS_ADDRESS for the children the test
// starts; the daemon is stopped when the object goes.
//
//   test::PrivateSessionBus bus;
//   ASSERT_TRUE(bus.isRunning()) << "dbus-daemon missing (scripts/bootstrap installs it)";
//   GDBusConnection* connection = bus.connect();
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qvt::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        gint out = -1;
        if (!g_spawn_async_with_pipes(
                nullptr, const_cast<gchar**>(argv), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                         G_SPAWN_STDERR_TO_DEV_NULL),
                nullptr, nullptr, &pid_, nullptr, &out, nullptr, nullptr))
            return;
        // The daemon prints its address once it accepts connections.
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') address_.push_back(c);
        ::close(out);
        if (!address_.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateSessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

    // A new connection to the bus (the caller unrefs it), or nullptr.
    GDBusConnection* connect() const {
        return g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

private:
    GPid pid_ = 0;
    std::string address_;
};

}  // namespace qvt::test
