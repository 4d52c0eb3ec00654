/*
 * Asks the session bus for its names, fetches the properties of those that are players, picks one
 * and reads or commands it. Both nowPlaying() and send() start from a fresh listing by
 * Bus::players() and Bus::choose(), so no player is remembered between calls and a command goes to
 * whichever ranks first at that moment. The property dictionaries are held by raw reference, so
 * Bus::release() has to run after the last use of the chosen player.
 */
#include "mediahelper/MprisPlayers.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "mediahelper/MprisMetadata.h"

namespace qvt::mediahelper {

namespace {

constexpr const char* kPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The limit is for one call: with three silent players, fetching their properties can take about
// 900 ms.
constexpr int kCallTimeoutMs = 300;
constexpr double kSecondsFrom1970To2001 = 978307200.0;
constexpr gsize kMaxArtworkBytes = 4 * 1024 * 1024;
constexpr gint64 kArtworkDeadlineUs = 500 * 1000;

// Copies share the properties reference without adding one, so it must be released just once,
// through the vector that players() returns.
struct Player {
    std::string name;
    GVariant* properties = nullptr;  // a{sv}, owned
    std::string status;
};

// Null stands for an error, a timeout or a reply of another type than replyType; otherwise the
// caller owns the reply. Floating parameters are consumed by the call.
GVariant* call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType) {
    return g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
                                       replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

// The bytes of a regular file of at most kMaxArtworkBytes, read within kArtworkDeadlineUs; nothing
// for a pipe, device, folder, larger file or slow read. The player names the file, so nothing about
// it is trusted: opening never waits for a writer, and the size is checked on the open file.
std::optional<std::string> readArtworkFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<gsize>(info.st_size) <= kMaxArtworkBytes) {
        const gint64 deadline = g_get_monotonic_time() + kArtworkDeadlineUs;
        // There is room for one byte more than the cap, so a file that grows while it is read
        // shows up as filled == kMaxArtworkBytes + 1 and is turned down below.
        std::string read(kMaxArtworkBytes + 1, '\0');
        std::size_t filled = 0;
        while (filled < read.size() && g_get_monotonic_time() < deadline) {
            const ssize_t got = ::read(fd, read.data() + filled, read.size() - filled);
            // A read cut short by a signal is tried again, and the deadline in the loop condition
            // still bounds the retries.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        // A file that grew past the cap, or could not be read in time, is no artwork.
        if (filled > 0 && filled <= kMaxArtworkBytes && g_get_monotonic_time() < deadline) {
            read.resize(filled);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

struct MprisPlayers::Bus {
    GDBusConnection* connection = nullptr;
    ~Bus() {
        if (connection) g_object_unref(connection);
    }

    std::vector<Player> players() {
        std::vector<Player> found;
        GVariant* names = call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ListNames", nullptr, "(as)");
        if (!names) return found;
        GVariantIter* iter = nullptr;
        g_variant_get(names, "(as)", &iter);
        const char* name = nullptr;
        // The loop lends name out of names, so Player takes its own copy before names is released.
        while (g_variant_iter_loop(iter, "&s", &name)) {
            if (g_str_has_prefix(name, kPrefix)) found.push_back(Player{name});
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
        for (auto& player : found) {
            GVariant* all = call(connection, player.name.c_str(), "/org/mpris/MediaPlayer2",
                                 "org.freedesktop.DBus.Properties", "GetAll",
                                 g_variant_new("(s)", kPlayerInterface), "(a{sv})");
            // A player that doesn't answer stays in the list with null properties, and choose()
            // passes over it.
            if (all) {
                // The "@" form hands out a new reference to the dictionary, which therefore
                // outlives the unref of the reply.
                g_variant_get(all, "(@a{sv})", &player.properties);
                g_variant_unref(all);
                if (auto status = mprisText(player.properties, "PlaybackStatus")) player.status = *status;
            }
        }
        return found;
    }

    // The player that plays, else the one that is paused, else the first.
    static const Player* choose(const std::vector<Player>& players) {
        // The status is the outer loop, so a playing player late in the list beats a paused one
        // ahead of it: of Paused, Playing the second is chosen.
        for (const char* wanted : {"Playing", "Paused"})
            for (const auto& player : players)
                if (player.properties && player.status == wanted) return &player;
        for (const auto& player : players)
            if (player.properties) return &player;
        return nullptr;
    }

    std::optional<std::int32_t> processId(const std::string& name) {
        GVariant* reply =
            call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), "(u)");
        if (!reply) return std::nullopt;
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        return static_cast<std::int32_t>(pid);
    }

    static void release(std::vector<Player>& players) {
        for (auto& player : players)
            if (player.properties) g_variant_unref(player.properties);
    }
};

std::unique_ptr<MprisPlayers> MprisPlayers::connect() {
    auto bus = std::make_unique<Bus>();
    bus->connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus->connection) return nullptr;
    // The constructor is private, which std::make_unique could not call, hence the plain new.
    return std::unique_ptr<MprisPlayers>(new MprisPlayers(std::move(bus)));
}

MprisPlayers::MprisPlayers(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
MprisPlayers::~MprisPlayers() = default;

NowPlayingReading MprisPlayers::nowPlaying() {
    auto players = bus_->players();
    NowPlayingReading reading;
    if (const auto* player = Bus::choose(players)) {
        // The clock counts microseconds from 1970; dividing gives seconds and the subtraction
        // moves the start to 2001, so 978307260 seconds become 60.
        reading.info =
            readMprisNowPlaying(player->properties, g_get_real_time() / 1e6 - kSecondsFrom1970To2001,
                                [](const std::string& path) { return readArtworkFile(path.c_str()); });
        reading.pid = bus_->processId(player->name);
    }
    Bus::release(players);
    return reading;
}

bool MprisPlayers::send(int command) {
    auto players = bus_->players();
    const auto* player = Bus::choose(players);
    const char* method = command == 3   ? "PlayPause"
                         : command == 4 ? "Next"
                         : command == 5 ? "Previous"
                                        : nullptr;
    // This tells that a player was there, whether or not the number names a method or the player
    // answered the call.
    bool sent = player != nullptr;
    if (player && method) {
        GVariant* reply = call(bus_->connection, player->name.c_str(), "/org/mpris/MediaPlayer2",
                               kPlayerInterface, method, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    Bus::release(players);
    return sent;
}

}  // namespace qvt::mediahelper
