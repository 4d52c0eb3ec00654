/*
 * Decides which group and position each tray application takes, and keeps that decision in the
 * preferences. arrange loads the stored layout, lets arrangeTray merge the running applications
 * into it, and saves only when that function returns a layout; moveItem loads, applies
 * moveInTrayLayout and saves without such a condition. Both placement functions work on copies and
 * touch no preferences, so the rules can be run without a store. Absent identifiers stay among the
 * stored ones but are filtered out of what is shown.
 */
#include "taskbar/tray/TrayLayoutStore.h"

#include <algorithm>
#include <map>
#include <set>

namespace qvt {

namespace {

using Order = std::vector<std::string>;

bool contains(const Order& order, const std::string& identifier) {
    return std::find(order.begin(), order.end(), identifier) != order.end();
}

// Each identifier once, the visible place winning over the overflow one.
TrayLayout normalised(const TrayLayout& layout) {
    TrayLayout result;
    // Filled from the visible order first: visible [a, b, a] with overflow [b, c] becomes visible
    // [a, b] and overflow [c].
    std::set<std::string> taken;
    for (const auto& id : layout.visibleOrder)
        if (taken.insert(id).second) result.visibleOrder.push_back(id);
    for (const auto& id : layout.overflowOrder)
        if (taken.insert(id).second) result.overflowOrder.push_back(id);
    return result;
}

// Accepts the JSON as data or as a string; a value of another type gives empty text. The result is
// a view into the value, which must stay alive while it is read.
std::string_view storedText(const PlistValue& value) {
    if (const auto* data = value.asData()) return {reinterpret_cast<const char*>(data->data()), data->size()};
    if (const auto* text = value.asString()) return *text;
    return {};
}

Order identifiersOf(const std::vector<TrayApp>& apps) {
    Order ids;
    for (const auto& app : apps) ids.push_back(app.bundleIdentifier);
    return ids;
}

Order& orderOf(TrayLayout& layout, TrayTarget target) {
    return target == TrayTarget::visible ? layout.visibleOrder : layout.overflowOrder;
}

const std::vector<TrayApp>& groupOf(const TrayAppSnapshot& snapshot, TrayTarget target) {
    return target == TrayTarget::visible ? snapshot.visible : snapshot.overflow;
}

// Gives every displayed application a stored place where it is shown now, so that a move keeps
// the arrangement the user sees, even one that was never saved.
void addDisplayedPlaces(TrayLayout& layout, const TrayAppSnapshot& displayed) {
    for (TrayTarget target : {TrayTarget::visible, TrayTarget::overflow}) {
        for (const auto& app : groupOf(displayed, target)) {
            // An application stored in either group keeps that place, even if it is displayed in
            // the other.
            if (!contains(layout.visibleOrder, app.bundleIdentifier) &&
                !contains(layout.overflowOrder, app.bundleIdentifier))
                orderOf(layout, target).push_back(app.bundleIdentifier);
        }
    }
}

bool isPresent(const RunningTrayApps& running, const std::string& identifier) {
    // An application waiting for its icon counts as present, so its stored identifier is not
    // dropped and still keeps first-run placement from applying.
    return contains(running.awaitingIcons, identifier) ||
           std::any_of(running.apps.begin(), running.apps.end(),
                       [&](const TrayApp& app) { return app.bundleIdentifier == identifier; });
}

// Whether any stored application runs (or waits for its icon): when none does, the stored layout
// tells nothing about the applications shown now, and they are placed as on a first run.
bool knowsAnyOf(const TrayLayout& stored, const RunningTrayApps& running) {
    auto present = [&](const std::string& id) { return isPresent(running, id); };
    return std::any_of(stored.visibleOrder.begin(), stored.visibleOrder.end(), present) ||
           std::any_of(stored.overflowOrder.begin(), stored.overflowOrder.end(), present);
}

// Absent applications keep their places so that a shell started before its tray applications does
// not lose the user's layout; only past the bound are the last absent ones let go.
void forgetAbsentBeyondBound(TrayLayout& layout, const RunningTrayApps& running) {
    // With 70 identifiers the excess is 6: absent ones are removed from the end of the overflow
    // first, then from the end of the visible order. Present ones are skipped, so the layout stays
    // above the bound when too few are absent.
    std::size_t excess = layout.visibleOrder.size() + layout.overflowOrder.size();
    if (excess <= TrayLayoutStore::maxStoredIdentifiers) return;
    excess -= TrayLayoutStore::maxStoredIdentifiers;
    for (Order* order : {&layout.overflowOrder, &layout.visibleOrder}) {
        for (auto it = order->end(); it != order->begin() && excess > 0;) {
            --it;
            if (isPresent(running, *it)) continue;
            // erase returns the position after the removed element, so the decrement at the top of
            // the loop moves on to the one before it.
            it = order->erase(it);
            --excess;
        }
    }
}

}  // namespace

TrayArrangement arrangeTray(const TrayLayout& storedLayout, const RunningTrayApps& running) {
    TrayLayout stored = normalised(storedLayout);
    std::map<std::string, const TrayApp*> byIdentifier;
    for (const auto& app : running.apps) byIdentifier.try_emplace(app.bundleIdentifier, &app);

    // Keeps the order of running.apps, which decides who gets the visible places on a first run.
    Order fresh;
    for (const auto& app : running.apps) {
        if (!contains(stored.visibleOrder, app.bundleIdentifier) &&
            !contains(stored.overflowOrder, app.bundleIdentifier) && !contains(fresh, app.bundleIdentifier))
            fresh.push_back(app.bundleIdentifier);
    }

    TrayLayout placed = stored;
    if (!knowsAnyOf(stored, running)) {
        // Six new applications give four visible and two in the overflow; with three, all are
        // visible. They go after the stored identifiers, which are all absent in this branch.
        std::size_t visibleCount = std::min(fresh.size(), TrayLayoutStore::defaultVisibleCount);
        auto firstOverflow = fresh.begin() + static_cast<std::ptrdiff_t>(visibleCount);
        placed.visibleOrder.insert(placed.visibleOrder.end(), fresh.begin(), firstOverflow);
        placed.overflowOrder.insert(placed.overflowOrder.end(), firstOverflow, fresh.end());
    } else {
        placed.overflowOrder.insert(placed.overflowOrder.end(), fresh.begin(), fresh.end());
    }
    // Removes only absent identifiers, so the groups shown below are the same with or without it.
    forgetAbsentBeyondBound(placed, running);

    TrayArrangement result;
    auto show = [&](const Order& order, std::vector<TrayApp>& group) {
        for (const auto& id : order)
            if (auto it = byIdentifier.find(id); it != byIdentifier.end()) group.push_back(*it->second);
    };
    show(placed.visibleOrder, result.snapshot.visible);
    show(placed.overflowOrder, result.snapshot.overflow);
    // Only a complete list may change what is stored: applications still waiting for their icon
    // would otherwise be placed as if they had just appeared.
    if (!fresh.empty() && running.isComplete()) result.layoutToSave = std::move(placed);
    return result;
}

TrayLayout moveInTrayLayout(TrayLayout stored, const std::string& bundleIdentifier, TrayTarget target,
                            std::int64_t displayedIndex, const TrayAppSnapshot& displayed) {
    TrayLayout layout = normalised(stored);
    addDisplayedPlaces(layout, displayed);
    // Removed from both groups before the insertion, so the identifier ends up stored once even
    // when it changes group.
    std::erase(layout.visibleOrder, bundleIdentifier);
    std::erase(layout.overflowOrder, bundleIdentifier);

    Order others = identifiersOf(groupOf(displayed, target));
    std::erase(others, bundleIdentifier);
    Order& order = orderOf(layout, target);
    auto index = static_cast<std::size_t>(std::max<std::int64_t>(displayedIndex, 0));
    // The index counts displayed icons only; stored applications that are not running keep their
    // places around the new one.
    auto position = order.end();
    // With stored visible [a, x, b] and x not running, moving c to index 1 finds others[1] = b and
    // gives [a, x, c, b]; index 2 is past the displayed icons and appends. If the neighbour is
    // stored in the other group, find returns the end and the icon is appended too.
    if (index < others.size()) position = std::find(order.begin(), order.end(), others[index]);
    order.insert(position, bundleIdentifier);
    return layout;
}

TrayLayoutStore::TrayLayoutStore(Preferences& defaults, LogSink& log)
    : logger_(log, "TrayLayoutStore"), defaults_(defaults) {}

TrayLayout TrayLayoutStore::loadLayout() const {
    auto stored = defaults_.value(kStandardDefaultsDomain, kStorageKey);
    if (!stored) return {};
    auto decoded = decodeTrayLayout(storedText(*stored));
    if (!decoded) {
        logger_.error("Failed to decode tray layout: " + decoded.error().message);
        return {};
    }
    return std::move(*decoded);
}

Result<void> TrayLayoutStore::saveLayout(const TrayLayout& layout) {
    // Encoded before the preferences are touched, so a failure here leaves both keys alone.
    auto encoded = encodeTrayLayout(layout);
    if (!encoded) {
        logger_.error("Failed to save tray layout: " + encoded.error().message);
        return encoded.error();
    }
    // Has to precede the write, which replaces the value it copies.
    keepUnreadableValueAside();
    PlistValue::Data bytes(encoded->begin(), encoded->end());
    auto written =
        defaults_.setValue(kStandardDefaultsDomain, kStorageKey, PlistValue::data(std::move(bytes)));
    if (!written) logger_.error("Failed to save tray layout: " + written.error().message);
    return written;
}

void TrayLayoutStore::keepUnreadableValueAside() {
    auto stored = defaults_.value(kStandardDefaultsDomain, kStorageKey);
    // A missing or readable value is not copied, so an earlier copy under the unreadable key
    // survives ordinary saves.
    if (!stored || decodeTrayLayout(storedText(*stored))) return;
    auto kept = defaults_.setValue(kStandardDefaultsDomain, kUnreadableKey, *stored);
    if (!kept) logger_.error("Could not keep the unreadable tray layout aside: " + kept.error().message);
}

TrayAppSnapshot TrayLayoutStore::arrange(const RunningTrayApps& running) {
    TrayArrangement arrangement = arrangeTray(loadLayout(), running);
    // A failed save is logged by saveLayout and does not stop the display; the next arrange starts
    // again from whatever is stored.
    if (arrangement.layoutToSave) (void)saveLayout(*arrangement.layoutToSave);
    return std::move(arrangement.snapshot);
}

void TrayLayoutStore::moveItem(const std::string& bundleIdentifier, TrayTarget target,
                               std::int64_t displayedIndex, const TrayAppSnapshot& displayed) {
    (void)saveLayout(moveInTrayLayout(loadLayout(), bundleIdentifier, target, displayedIndex, displayed));
}

}  // namespace qvt
