/*
 * Stores, reads, changes and deletes generic passwords through libsecret's synchronous calls. Each
 * operation takes mutex_, connects, searches by the service and account attributes, and acts on
 * the items found; a status other than success ends it at that step, except that adding goes on
 * only when nothing was found. Smart pointers own the GLib objects, so early returns release them.
 * The probe for a running service is separate: it opens its own D-Bus connection, asks the bus who
 * owns the name, and closes it again.
 */
#include "platform/linux/SecretServiceKeychain.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace qvt::host {

namespace {

constexpr const char* kServiceBusName = "org.freedesktop.secrets";
constexpr const char* kContentType = "application/octet-stream";
// errSecParam: attributes that cannot travel as D-Bus strings.
constexpr OSStatus kKeychainParameterError = -50;

// Built once, on first use, and kept for the life of the process. The zero-initialised remainder
// of the attribute array ends the list for libsecret. With SECRET_SCHEMA_NONE the schema name
// takes part in matching too, so changing it would hide items stored under the old one.
const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.quorvantile.macos.GenericPassword";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

// These deleters let unique_ptr own GLib data; unique_ptr does not call them for a null pointer,
// so they need no null check.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemsFree {
    // Frees the list nodes and also drops the reference held on each item.
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemsPtr = std::unique_ptr<GList, ItemsFree>;

// Only the error's kind is kept: its message may quote whatever the service sent back.
OSStatus statusOf(GError* raw) {
    // Takes ownership of the error, so callers must not free or read it afterwards. It must not be
    // null, as its domain is read at once.
    ErrorPtr error(raw);
    // Error codes are unique only within their domain, so the domain is compared before the code.
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
            case SECRET_ERROR_IS_LOCKED: return kKeychainInteractionNotAllowed;
            case SECRET_ERROR_NO_SUCH_OBJECT: return kKeychainItemNotFound;
            case SECRET_ERROR_ALREADY_EXISTS: return kKeychainDuplicateItem;
            default: return kKeychainIOError;
        }
    }
    // A dismissed prompt: the user declined to unlock.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return kKeychainInteractionNotAllowed;
    return kKeychainIOError;
}

// Both checks are needed. The text is later passed as a C string, which would shorten "ab\0cd" to
// "ab" and address a different item, and g_utf8_validate with length -1 also stops at the first
// zero byte. Empty text passes.
bool isAttributeText(const std::string& text) {
    return text.find('\0') == std::string::npos && g_utf8_validate(text.data(), -1, nullptr);
}

TablePtr attributesOf(const GenericPasswordItem& item) {
    // The arguments are name and value pairs closed by nullptr; the names must be those declared
    // in schema(). Both strings have passed isAttributeText in connect by this point.
    return TablePtr(secret_attributes_build(schema(), "service", item.service.c_str(), "account",
                                            item.account.c_str(), nullptr));
}

ValuePtr valueOf(const std::vector<std::uint8_t>& data) {
    // An empty vector may return a null data pointer, so a static byte stands in for it with
    // length 0. The explicit size also keeps zero bytes inside the value.
    static const gchar empty = 0;
    const gchar* bytes = data.empty() ? &empty : reinterpret_cast<const gchar*>(data.data());
    return ValuePtr(secret_value_new(bytes, static_cast<gssize>(data.size()), kContentType));
}

// The service is set only when status is kKeychainSuccess.
struct Connection {
    OSStatus status = kKeychainSuccess;
    ServicePtr service;
};

Connection connect(const GenericPasswordItem& item) {
    // Unusable text is refused before there is any bus traffic.
    if (!isAttributeText(item.service) || !isAttributeText(item.account))
        return {kKeychainParameterError, {}};
    GError* error = nullptr;
    // Opening the session here prepares the channel through which secrets are later transferred.
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (error) return {statusOf(error), {}};
    if (!service) return {kKeychainIOError, {}};
    return {kKeychainSuccess, std::move(service)};
}

// On success the list holds at least one item, so callers use its head without a null check.
struct Search {
    OSStatus status = kKeychainItemNotFound;
    ItemsPtr items;
};

// Every matching item, locked or not, in all collections.
Search findItems(SecretService* service, const GenericPasswordItem& item) {
    TablePtr attributes = attributesOf(item);
    GError* error = nullptr;
    // SECRET_SEARCH_ALL asks for neither unlocking nor secrets. Locked items are therefore listed
    // as they are, and a reader has to load the value separately.
    GList* found =
        secret_service_search_sync(service, schema(), attributes.get(), SECRET_SEARCH_ALL, nullptr, &error);
    if (error) return {statusOf(error), {}};
    ItemsPtr items(found);
    // GLib represents an empty list as a null pointer, so null without an error means no match.
    if (!items) return {kKeychainItemNotFound, {}};
    return {kKeychainSuccess, std::move(items)};
}

// Update and delete call this before touching anything: if the second of three matches is locked,
// the first is left unchanged as well.
bool anyLocked(GList* items) {
    for (GList* at = items; at; at = at->next) {
        if (secret_item_get_locked(SECRET_ITEM(at->data))) return true;
    }
    return false;
}

OSStatus createItem(SecretService* service, const GenericPasswordItem& item,
                    const std::vector<std::uint8_t>& data) {
    GError* error = nullptr;
    CollectionPtr collection(secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &error));
    if (error) return statusOf(error);
    if (!collection) return kKeychainIOError;  // no default collection, and making one needs the user
    // Tested before creating, so that a locked collection gets its own status.
    if (secret_collection_get_locked(collection.get())) return kKeychainInteractionNotAllowed;
    TablePtr attributes = attributesOf(item);
    ValuePtr value = valueOf(data);
    // The label is for display in keyring managers, for example "com.quorvantile.macos.ai
    // (apiKey)"; searches here go by the attributes.
    const std::string label = item.service + " (" + item.account + ")";
    // SECRET_ITEM_CREATE_NONE does not ask for replacement, so the caller searches for an existing
    // item first.
    ItemPtr created(secret_item_create_sync(collection.get(), schema(), attributes.get(), label.c_str(),
                                            value.get(), SECRET_ITEM_CREATE_NONE, nullptr, &error));
    if (error) return statusOf(error);
    return created ? kKeychainSuccess : kKeychainIOError;
}

// A non-empty environment address wins. Otherwise the runtime folder must be absolute and contain
// a socket named "bus": "/run/user/1000" gives "unix:path=/run/user/1000/bus". An empty result
// means no bus was found, which isRunning answers with false.
std::string sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return address;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || runtimeDir[0] != '/') return {};
    const std::string path = std::string(runtimeDir) + "/bus";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    // Characters such as commas and semicolons have a meaning in D-Bus addresses, so they must be
    // escaped in the path.
    gchar* escaped = g_dbus_address_escape_value(path.c_str());
    std::string result = std::string("unix:path=") + escaped;
    g_free(escaped);
    return result;
}

// Connecting has no time-out of its own, so it runs on a private context that a timer bounds.
struct PendingConnection {
    GDBusConnection* connection = nullptr;
    bool isDone = false;
};

GDBusConnection* connectWithin(const std::string& address, guint timeoutMs) {
    GMainContext* context = g_main_context_new();
    // The asynchronous result is delivered to the context that is the thread's default when the
    // call starts. Pushing a private one first means the loop below dispatches only this
    // connection's events and the timer, not the application's.
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    PendingConnection pending;
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<PendingConnection*>(data);
            // Runs after success, failure and cancellation alike; the connection stays null in the
            // last two cases.
            state->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
            state->isDone = true;
        },
        &pending);
    GSource* timer = g_timeout_source_new(timeoutMs);
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            // The timer only cancels. The loop goes on until the connect callback has run, because
            // that callback writes to pending, which lives in this stack frame.
            g_cancellable_cancel(static_cast<GCancellable*>(data));
            return G_SOURCE_REMOVE;
        },
        cancellable, nullptr);
    g_source_attach(timer, context);
    while (!pending.isDone) g_main_context_iteration(context, TRUE);
    // The timer holds a bare pointer to cancellable, so it is removed before that reference is
    // dropped. Destroying a timer that has already fired has no effect.
    g_source_destroy(timer);
    g_source_unref(timer);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    // The caller owns this reference; it is null after a failure or time-out.
    return pending.connection;
}

}  // namespace

bool SecretServiceKeychain::isRunning(const std::string& busAddress, std::chrono::milliseconds timeout) {
    // Rejecting negative values keeps the unsigned cast from wrapping: -1 would become 4294967295
    // ms. The time-out bounds the connect and the call separately, so with 500 ms the two waits
    // may add up to about a second.
    if (busAddress.empty() || timeout.count() <= 0) return false;
    const auto timeoutMs = static_cast<guint>(timeout.count());
    GDBusConnection* connection = connectWithin(busAddress, timeoutMs);
    if (!connection) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kServiceBusName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<gint>(timeoutMs), nullptr, nullptr);
    // Stays FALSE when the call fails, so no answer counts as not running.
    gboolean isOwned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &isOwned);
        g_variant_unref(reply);
    }
    // This connection was made for the probe alone, not taken from GLib's shared bus connection,
    // so closing it disturbs no other user.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return isOwned;
}

bool SecretServiceKeychain::isRunningOnSessionBus(std::chrono::milliseconds timeout) {
    return isRunning(sessionBusAddress(), timeout);
}

KeychainRead SecretServiceKeychain::copyGenericPassword(const GenericPasswordItem& item) {
    std::lock_guard hold(mutex_);
    Connection connection = connect(item);
    if (connection.status != kKeychainSuccess) return {connection.status, {}};
    Search search = findItems(connection.service.get(), item);
    if (search.status != kKeychainSuccess) return {search.status, {}};
    // When several items match, the first one listed is read and the others are ignored.
    auto* first = SECRET_ITEM(search.items->data);
    if (secret_item_get_locked(first)) return {kKeychainInteractionNotAllowed, {}};
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(first, nullptr, &error))
        return {error ? statusOf(error) : kKeychainIOError, {}};
    // Returns a new reference, which ValuePtr releases. The bytes read below belong to this value,
    // so they are copied out while it is alive; a length of 0 yields success with an empty vector.
    ValuePtr value(secret_item_get_secret(first));
    if (!value) return {kKeychainIOError, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
    return {kKeychainSuccess, std::vector<std::uint8_t>(begin, begin + length)};
}

OSStatus SecretServiceKeychain::addGenericPassword(const GenericPasswordItem& item,
                                                   const std::vector<std::uint8_t>& data) {
    std::lock_guard hold(mutex_);
    Connection connection = connect(item);
    if (connection.status != kKeychainSuccess) return connection.status;
    Search search = findItems(connection.service.get(), item);
    // A locked match counts as a duplicate too, because the search lists locked items.
    if (search.status == kKeychainSuccess) return kKeychainDuplicateItem;
    // Only a definite "not found" leads to creation; after a failed search it is unknown whether
    // the item exists. The mutex is held throughout, so two adds through this object cannot both
    // find nothing.
    if (search.status != kKeychainItemNotFound) return search.status;
    return createItem(connection.service.get(), item, data);
}

OSStatus SecretServiceKeychain::updateGenericPassword(const GenericPasswordItem& item,
                                                      const std::vector<std::uint8_t>& data) {
    std::lock_guard hold(mutex_);
    Connection connection = connect(item);
    if (connection.status != kKeychainSuccess) return connection.status;
    Search search = findItems(connection.service.get(), item);
    if (search.status != kKeychainSuccess) return search.status;
    if (anyLocked(search.items.get())) return kKeychainInteractionNotAllowed;
    ValuePtr value = valueOf(data);
    // Every match receives the same value, so a later read gets it whichever item is listed first.
    // The first failure ends the loop, and items already written keep the new value.
    for (GList* at = search.items.get(); at; at = at->next) {
        GError* error = nullptr;
        if (!secret_item_set_secret_sync(SECRET_ITEM(at->data), value.get(), nullptr, &error))
            return error ? statusOf(error) : kKeychainIOError;
    }
    return kKeychainSuccess;
}

OSStatus SecretServiceKeychain::deleteGenericPassword(const GenericPasswordItem& item) {
    std::lock_guard hold(mutex_);
    Connection connection = connect(item);
    if (connection.status != kKeychainSuccess) return connection.status;
    Search search = findItems(connection.service.get(), item);
    if (search.status != kKeychainSuccess) return search.status;
    if (anyLocked(search.items.get())) return kKeychainInteractionNotAllowed;
    // Removes all matches, since one left behind would still be found by the next read. Items
    // deleted before a failure stay deleted.
    for (GList* at = search.items.get(); at; at = at->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(at->data), nullptr, &error))
            return error ? statusOf(error) : kKeychainIOError;
    }
    return kKeychainSuccess;
}

}  // namespace qvt::host
