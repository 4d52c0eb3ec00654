/*
 * Presents the XKB groups of a private X connection as input sources. A group's position in the
 * list from `enabledKeyboardSources` is its group number, which both the current-source lookup and
 * `selectSource` rely on. Change events arrive through a GLib watch on the connection, or are
 * picked up after the class's own round trips; `dispatchEvents` drains them and posts one
 * notification to each observer's queue. Observers live in a shared map that their tokens
 * reference weakly.
 */
#include "platform/linux/XkbInputSources.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib-unix.h>

#include <sstream>

namespace qvt::host {

namespace {

constexpr int kParamErr = -50;

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, ',')) pieces.push_back(piece);
    // `getline` yields no piece after a final comma, so it is added here. Positions matter,
    // because the nth variant belongs to the nth layout: "us,de" with ",nodeadkeys" gives the
    // second layout the variant and the first an empty one.
    if (!text.empty() && text.back() == ',') pieces.emplace_back();
    return pieces;
}

// The layouts and variants of _XKB_RULES_NAMES: rules, model, layout, variant, options.
std::pair<std::vector<std::string>, std::vector<std::string>> rulesLayouts(Display* display) {
    // True asks only for an existing atom, so None means that no client has ever set the property
    // on this server.
    Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes are read.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &remaining, &data) != Success ||
        !data)
        return {};
    std::vector<std::string> fields;
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    std::size_t start = 0;
    // Runs one step past the end so that a last field without a closing NUL is stored too.
    // "evdev\0pc105\0us,de\0" gives "evdev", "pc105", "us,de" and an empty field.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Pads a short property with empty fields, so that indices 2 and 3 exist.
    fields.resize(5);
    return {splitCommas(fields[2]), splitCommas(fields[3])};
}

}  // namespace

struct XkbInputSources::Connection {
    Display* display = nullptr;
    guint watch = 0;
    // The watch goes first: it polls the display's file descriptor, and its callback reads from
    // the display.
    ~Connection() {
        if (watch) g_source_remove(watch);
        if (display) XCloseDisplay(display);
    }
};

std::unique_ptr<XkbInputSources> XkbInputSources::open(const std::string& displayName) {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    auto connection = std::make_unique<Connection>();
    connection->display = XkbOpenDisplay(displayName.empty() ? nullptr : displayName.c_str(), nullptr,
                                         nullptr, &major, &minor, &reason);
    if (!connection->display) return nullptr;
    return std::unique_ptr<XkbInputSources>(new XkbInputSources(std::move(connection)));
}

XkbInputSources::XkbInputSources(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)),
      observers_(std::make_shared<
                 std::map<int, std::pair<DispatchQueue*, std::shared_ptr<std::function<void()>>>>>()) {
    auto* display = connection_->display;
    // Of the keyboard state only the locked group is selected, so pressing modifiers or latching a
    // group does not wake the observers.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupLockMask, XkbGroupLockMask);
    XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbNamesNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbNamesNotifyMask);
    XFlush(display);
    // The watch keeps a bare `this`. It is removed when `connection_` is destroyed, so it cannot
    // fire on a destroyed object.
    connection_->watch = g_unix_fd_add(
        ConnectionNumber(display), G_IO_IN,
        [](int, GIOCondition, gpointer self) -> gboolean {
            static_cast<XkbInputSources*>(self)->dispatchEvents();
            return G_SOURCE_CONTINUE;
        },
        this);
}

// Defined here, where `Connection` is complete, as its `unique_ptr` needs for deletion.
XkbInputSources::~XkbInputSources() = default;

// Empties the queue before notifying, so a burst of events costs each observer one callback. The
// kind of event is not looked at; observers learn only that something changed and must query
// again.
void XkbInputSources::dispatchEvents() const {
    auto* display = connection_->display;
    bool changed = false;
    // Round trips of our own calls may have queued events already, which the connection's file
    // descriptor no longer shows; those are taken first.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        changed = true;
    }
    if (!changed) return;
    for (const auto& [id, observer] : *observers_) {
        // The queued block holds the callback weakly: if the token is destroyed before the block
        // runs, nothing is called. While it runs, `live` keeps the callback alive even if the
        // token goes away.
        std::weak_ptr<std::function<void()>> callback = observer.second;
        observer.first->async([callback] {
            if (auto live = callback.lock()) (*live)();
        });
    }
}

std::vector<InputSourceRecord> XkbInputSources::enabledKeyboardSources() const {
    auto* display = connection_->display;
    std::vector<InputSourceRecord> records;
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard) return records;
    if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names) {
        auto [layouts, variants] = rulesLayouts(display);
        int groups = 0;
        if (XkbGetControls(display, XkbGroupsWrapMask, keyboard) == Success && keyboard->ctrls)
            groups = keyboard->ctrls->num_groups;
        // Without a group count from the server, the number of layouts in the rules names is used.
        if (groups == 0) groups = static_cast<int>(layouts.size());
        // `XkbNumKbdGroups` is the size of the `groups` array of names, so the bound also keeps
        // the index below within it.
        for (int group = 0; group < groups && group < XkbNumKbdGroups; ++group) {
            InputSourceRecord record;
            // With layouts "us,de" and variants ",nodeadkeys", group 1 gets the id
            // "org.x.keyboard.layout.de.nodeadkeys". A group 2 beyond the layouts is called
            // "group3", so it still has an id and keeps its place in the list.
            std::string layout = group < static_cast<int>(layouts.size())
                                     ? layouts[group]
                                     : "group" + std::to_string(group + 1);
            std::string variant = group < static_cast<int>(variants.size()) ? variants[group] : "";
            record.id = kIdPrefix + layout + (variant.empty() ? "" : "." + variant);
            if (Atom name = keyboard->names->groups[group]; name != None) {
                if (char* text = XGetAtomName(display, name)) {
                    record.localizedName = text;
                    XFree(text);
                }
            }
            record.isEnabled = true;
            records.push_back(std::move(record));
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    // The replies above may have pulled change events into Xlib's own queue, where the watch
    // cannot see them; without this they would wait for the next traffic from the server.
    dispatchEvents();
    return records;
}

std::optional<InputSourceRecord> XkbInputSources::sourceWithId(const std::string& id) const {
    for (auto& record : enabledKeyboardSources())
        if (record.id == id) return record;
    return std::nullopt;
}

std::optional<std::string> XkbInputSources::currentKeyboardSourceId() const {
    XkbStateRec state{};
    if (XkbGetState(connection_->display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    dispatchEvents();
    auto sources = enabledKeyboardSources();
    // `locked_group` counts from 0. The list is empty when the names could not be read, and then
    // there is no current source.
    if (state.locked_group >= sources.size()) return std::nullopt;
    return sources[state.locked_group].id;
}

std::optional<std::string> XkbInputSources::currentKeyboardLayoutSourceId() const {
    return currentKeyboardSourceId();
}

int XkbInputSources::selectSource(const std::string& id) {
    auto sources = enabledKeyboardSources();
    for (std::size_t group = 0; group < sources.size(); ++group) {
        // When two groups share an id, the first one is locked.
        if (sources[group].id != id) continue;
        if (!XkbLockGroup(connection_->display, XkbUseCoreKbd, static_cast<unsigned>(group)))
            return kParamErr;
        // Locking only queues a request. The sync waits until the server has handled it, so the
        // resulting change event is already here for `dispatchEvents`.
        XSync(connection_->display, False);
        dispatchEvents();
        return 0;
    }
    return kParamErr;
}

// The queue is kept as a plain pointer, so it must outlive the returned token. Destroying the
// token removes the observer; the token may itself outlive the sources, since its weak reference
// then finds no map.
std::unique_ptr<ObservationToken> XkbInputSources::observeChanges(DispatchQueue& queue,
                                                                  std::function<void()> onChange) {
    class Token final : public ObservationToken {
    public:
        Token(std::weak_ptr<std::map<int, std::pair<DispatchQueue*, std::shared_ptr<std::function<void()>>>>>
                  map,
              int id)
            : map_(std::move(map)), id_(id) {}
        ~Token() override {
            if (auto map = map_.lock()) map->erase(id_);
        }

    private:
        std::weak_ptr<std::map<int, std::pair<DispatchQueue*, std::shared_ptr<std::function<void()>>>>> map_;
        int id_;
    };
    auto id = nextObserver_++;
    (*observers_)[id] = {&queue, std::make_shared<std::function<void()>>(std::move(onChange))};
    return std::make_unique<Token>(observers_, id);
}

}  // namespace qvt::host
