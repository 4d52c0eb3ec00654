// MprisTestPlayer: a small media player on a session bus (MPRIS), for tests of what reads players.
//
//   test::MprisTestPlayer player(connection, "testplayer", {"One", "Two"});
//   player.setPlaying(true);
//   ... the helper's PlayPause call arrives; player.isPlaying() flips
//
// It answers on the main context that is the thread's default when it is made, so a test keeps
// that context running (MainLoop::runUntil) while it waits for answers.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qvt::test {

// Puts one fixed-content player on the given bus connection and lets a test drive it from both
// sides. Method calls arrive in handleCall, which changes the play state and track index; property
// reads arrive in handleGet, which builds a fresh answer from those fields, so a reader sees a
// change the next time it asks. No change signal is emitted. The state is atomic or behind a mutex
// because the test's thread need not be the one running the callbacks. The connection is borrowed
// and must outlive the player.
class MprisTestPlayer {
public:
    // The list of titles must not be empty: Metadata indexes it and Next takes a remainder by its
    // size.
    MprisTestPlayer(GDBusConnection* connection, const std::string& name, std::vector<std::string> titles)
        : connection_(connection), titles_(std::move(titles)) {
        GError* error = nullptr;
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
        static const GDBusInterfaceVTable vtable{
            &MprisTestPlayer::handleCall, &MprisTestPlayer::handleGet, nullptr, {}};
        // The object goes on the bus before the name is requested, so a client that reacts to the
        // name finds the player already there. The registration holds a raw pointer to this
        // object, which is why the destructor has to remove it.
        registration_ = g_dbus_connection_register_object(
            connection_, "/org/mpris/MediaPlayer2",
            g_dbus_node_info_lookup_interface(node, "org.mpris.MediaPlayer2.Player"), &vtable, this, nullptr,
            &error);
        // The interface looked up above belongs to the node; the registration keeps its own
        // reference, so the node can go now.
        g_dbus_node_info_unref(node);
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", ("org.mpris.MediaPlayer2." + name).c_str(), 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
    }
    ~MprisTestPlayer() {
        // A registration of 0 means the object was never exported. The bus name is not released
        // here; it stays with the connection.
        if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    }

    void setPlaying(bool playing) { isPlaying_ = playing; }
    // The "mpris:artUrl" the player publishes from now on; empty: none.
    void setArtUrl(std::string url) {
        std::lock_guard lock(mutex_);
        artUrl_ = std::move(url);
    }
    bool isPlaying() const { return isPlaying_; }
    std::size_t current() const { return current_; }
    int calls() const { return calls_; }

private:
    static constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="PlayPause"/><method name="Next"/><method name="Previous"/>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
  </interface>
</node>)";

    static void handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<MprisTestPlayer*>(data);
        // Counts the calls delivered, including a Previous that changes nothing.
        ++self->calls_;
        std::string name = method;
        if (name == "PlayPause") self->isPlaying_ = !self->isPlaying_;
        // Next wraps round while Previous stops at the first title: with two titles, Next from
        // index 1 gives 0, and Previous from 0 stays at 0.
        if (name == "Next") self->current_ = (self->current_ + 1) % self->titles_.size();
        if (name == "Previous" && self->current_ > 0) --self->current_;
        // The three methods have no results, so a null value sends an empty reply. Without it the
        // caller would wait until its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* handleGet(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* property, GError**, gpointer data) {
        auto* self = static_cast<MprisTestPlayer*>(data);
        std::string name = property;
        if (name == "PlaybackStatus") return g_variant_new_string(self->isPlaying_ ? "Playing" : "Paused");
        // MPRIS counts time in microseconds: this is 12.5 seconds into a track whose length below
        // is 215 seconds.
        if (name == "Position") return g_variant_new_int64(12'500'000);
        if (name == "Rate") return g_variant_new_double(1.0);
        if (name == "CanGoNext" || name == "CanGoPrevious") return g_variant_new_boolean(TRUE);
        // Metadata is the one property in the introspection data not answered above, so it needs
        // no test of its name.
        GVariantBuilder metadata;
        g_variant_builder_init(&metadata, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&metadata, "{sv}", "xesam:title",
                              g_variant_new_string(self->titles_[self->current_].c_str()));
        const gchar* artists[] = {"The Testers", nullptr};
        g_variant_builder_add(&metadata, "{sv}", "xesam:artist", g_variant_new_strv(artists, -1));
        g_variant_builder_add(&metadata, "{sv}", "xesam:album", g_variant_new_string("Fixtures"));
        g_variant_builder_add(&metadata, "{sv}", "mpris:length", g_variant_new_int64(215'000'000));
        std::lock_guard lock(self->mutex_);
        // With no address set the key is left out altogether, rather than sent as an empty string.
        if (!self->artUrl_.empty()) {
            g_variant_builder_add(&metadata, "{sv}", "mpris:artUrl", g_variant_new_string(self->artUrl_.c_str()));
        }
        return g_variant_builder_end(&metadata);
    }

    GDBusConnection* connection_;
    std::vector<std::string> titles_;
    guint registration_ = 0;
    std::atomic<bool> isPlaying_{false};
    std::atomic<std::size_t> current_{0};
    std::atomic<int> calls_{0};
    std::mutex mutex_;  // guards artUrl_
    std::string artUrl_;
};

}  // namespace qvt::test
