/*
 * Decides which window server rows become buttons, which window is active, which display a window
 * belongs to and how the buttons are ordered. The functions keep no state and work on the values
 * passed in. `serverWindowFromInfo` settles missing facts and trims titles, so the later tests
 * needn't; the skip rules, the Accessibility cross-check and the merging by bounds then thin the
 * rows. The last two never empty a list that had rows, so a poor match can't cost an application
 * all its buttons.
 */
#include "taskbar/windows/WindowListRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "foundation/encoding/UnicodeWhitespace.h"

namespace qvt {

namespace {

// Accessibility's frames and the window server's bounds of one window may differ a little (shadow,
// title bar); within this sum of width and height differences they count as the same window.
constexpr double kSizeMatchTolerance = 64;

double sizeDistance(const Size& a, const Size& b) {
    return std::abs(a.width - b.width) + std::abs(a.height - b.height);
}

bool matchesDescriptor(const WindowServerWindow& row, const AXWindowDescriptor& descriptor) {
    // The descriptor's number is tested for presence first, because two missing numbers would
    // compare equal.
    if (descriptor.windowNumber && row.windowId == descriptor.windowNumber) return true;
    if (row.title && descriptor.title && *row.title == *descriptor.title) return true;
    // Only sizes are compared, not positions. Against a descriptor of 800 by 600, a row of 820 by
    // 640 differs by 60 and matches; one of 830 by 640 differs by 70 and doesn't.
    return row.bounds && descriptor.size &&
           sizeDistance(row.bounds->size, *descriptor.size) <= kSizeMatchTolerance;
}

std::vector<WindowServerWindow> finderBaseRows(const std::vector<WindowServerWindow>& rows,
                                               const std::vector<AXWindowDescriptor>& descriptors) {
    std::set<std::string> standardTitles;
    for (const auto& d : descriptors) {
        if (d.subrole == "AXStandardWindow" && d.title) standardTitles.insert(*d.title);
    }
    if (standardTitles.empty()) return rows;
    std::vector<WindowServerWindow> base;
    for (const auto& row : rows) {
        if (row.title && standardTitles.contains(*row.title)) base.push_back(row);
    }
    // When no row bears a standard window's title, all rows stay for the cross-check to sort out.
    return base.empty() ? rows : base;
}

double area(const WindowServerWindow& row) {
    return row.bounds ? row.bounds->width() * row.bounds->height() : 0;
}

// Whether a later candidate replaces the current pick of a group, tested in a fixed order where the
// first test that tells them apart decides.
bool replacesPick(const WindowServerWindow& candidate, const WindowServerWindow& pick) {
    // A title outranks opacity, then come area and the higher window number: a titled row at alpha
    // 0.5 replaces an untitled one at 1.0, whatever their sizes.
    if (candidate.title.has_value() != pick.title.has_value()) return candidate.title.has_value();
    if (candidate.alpha != pick.alpha) return candidate.alpha > pick.alpha;
    if (area(candidate) != area(pick)) return area(candidate) > area(pick);
    return candidate.windowId.value_or(0) > pick.windowId.value_or(0);
}

WindowServerWindow pickFromGroup(const std::vector<WindowServerWindow>& group,
                                 std::optional<std::int64_t> preferredWindowId) {
    if (group.size() == 1) return group.front();
    // The preferred window wins even when it is off screen or untitled.
    if (preferredWindowId) {
        for (const auto& row : group) {
            if (row.windowId == preferredWindowId) return row;
        }
    }
    std::vector<WindowServerWindow> candidates;
    std::copy_if(group.begin(), group.end(), std::back_inserter(candidates),
                 [](const auto& r) { return r.isOnScreen; });
    // Off-screen rows compete only when the group has no on-screen row, whatever their titles or
    // sizes.
    if (candidates.empty()) candidates = group;
    auto pick = candidates.front();
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (replacesPick(candidates[i], pick)) pick = candidates[i];
    }
    return pick;
}

WindowBoundsKey boundsKey(const Rect& r) {
    // Puts each value in a cell 4 units wide, so small differences usually share a key: 100 and
    // 103 both give 25, but 104 gives 26. `floor` keeps the cells equal below zero, where -1 gives
    // -1; truncation would put it in cell 0 with the values up to 3.
    auto q = [](double v) { return static_cast<std::int64_t>(std::floor(v * 0.25)); };
    return {q(r.origin.x), q(r.origin.y), q(r.size.width), q(r.size.height)};
}

// A row's facts other than its title.
WindowServerWindow rowWithoutTitle(const WindowInfo& info, bool isOnScreen) {
    WindowServerWindow row;
    row.windowId = info.number;
    if (info.ownerPID) row.ownerPID = static_cast<int>(*info.ownerPID);
    row.bounds = info.bounds;
    // A missing layer counts as 0 and a missing alpha as fully opaque, so an unreadable fact alone
    // does not count against a row.
    row.layer = info.layer.value_or(0);
    row.alpha = info.alpha.value_or(1.0);
    row.isOnScreen = isOnScreen;
    return row;
}

}  // namespace

WindowServerWindow serverWindowFromInfo(const WindowInfo& info, bool isOnScreen) {
    auto row = rowWithoutTitle(info, isOnScreen);
    if (info.name) {
        auto title = trimmedWhitespaceAndNewlines(*info.name);
        if (!title.empty()) row.title = std::string(title);
    }
    return row;
}

WindowServerWindow serverWindowFromInfo(WindowInfo&& info, bool isOnScreen) {
    auto row = rowWithoutTitle(info, isOnScreen);
    if (info.name) {
        auto title = trimmedWhitespaceAndNewlines(*info.name);
        if (title.empty()) return row;
        // Equal sizes mean that nothing was trimmed, so the string itself can be moved instead of
        // copied.
        if (title.size() == info.name->size()) {
            row.title = std::move(*info.name);
        } else {
            row.title = std::string(title);
        }
    }
    return row;
}

bool isIgnorableServerWindow(const WindowServerWindow& row) {
    if (!row.bounds) return !row.title.has_value();
    double w = row.bounds->width(), h = row.bounds->height();
    if (w <= 1 || h <= 1) return true;
    // Drops wide, low strips even when titled: 1200 by 30 goes, while 239 by 40 with a title
    // stays.
    if (h <= 40 && w >= 240) return true;
    // An untitled row must reach both limits: 150 by 300 goes, 160 by 80 stays.
    return !row.title && (w < 160 || h < 80);
}

std::vector<WindowServerWindow> crossCheckWithAccessibility(
    const std::vector<WindowServerWindow>& rows, const std::vector<AXWindowDescriptor>& descriptors,
    bool isFinder) {
    if (descriptors.empty()) return rows;
    auto base = isFinder ? finderBaseRows(rows, descriptors) : rows;
    std::vector<std::int64_t> numbers;
    numbers.reserve(descriptors.size());
    for (const auto& d : descriptors) {
        if (d.windowNumber) numbers.push_back(*d.windowNumber);
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<WindowServerWindow> result;
    // One row matched by number is enough to drop all rows that aren't. Titles and sizes are tried
    // only when no number matches.
    if (!numbers.empty()) {
        for (const auto& row : base) {
            if (row.windowId && std::binary_search(numbers.begin(), numbers.end(), *row.windowId))
                result.push_back(row);
        }
        if (!result.empty()) return result;
    }
    for (const auto& row : base) {
        if (std::any_of(descriptors.begin(), descriptors.end(),
                        [&](const auto& d) { return matchesDescriptor(row, d); }))
            result.push_back(row);
    }
    return result.empty() ? base : result;
}

std::vector<WindowServerWindow> dedupeByBounds(const std::vector<WindowServerWindow>& rows,
                                               std::optional<std::int64_t> preferredWindowId) {
    std::vector<WindowBoundsKey> keyOrder;
    std::map<WindowBoundsKey, std::vector<WindowServerWindow>> groups;
    std::vector<WindowServerWindow> withoutBounds;
    for (const auto& row : rows) {
        // Rows without bounds have no key, so they are never merged and follow the groups at the
        // end.
        if (!row.bounds) {
            withoutBounds.push_back(row);
            continue;
        }
        auto key = boundsKey(*row.bounds);
        auto& group = groups[key];
        // A new key has just been given an empty group, so each key is noted once, in the order of
        // first rows; walking the map would give key order instead.
        if (group.empty()) keyOrder.push_back(key);
        group.push_back(row);
    }
    std::vector<WindowServerWindow> result;
    for (const auto& key : keyOrder) result.push_back(pickFromGroup(groups[key], preferredWindowId));
    result.insert(result.end(), withoutBounds.begin(), withoutBounds.end());
    return result;
}

std::optional<std::uint32_t> displayIdFor(const std::optional<Rect>& bounds, const DisplayList& displays) {
    if (!bounds || displays.empty()) return std::nullopt;
    for (const auto& [id, displayBounds] : displays) {
        if (displayBounds.contains(bounds->center())) return id;
    }
    // With the centre on no display, the largest overlap decides: a window from x = -700 to 100
    // has its centre at -300 but can still overlap a display starting at 0. Equal overlaps keep
    // the earlier display, and no overlap gives no display.
    std::optional<std::uint32_t> best;
    double bestArea = 0;
    for (const auto& [id, displayBounds] : displays) {
        double overlap = displayBounds.overlapArea(*bounds);
        if (overlap > bestArea) {
            bestArea = overlap;
            best = id;
        }
    }
    return best;
}

std::optional<std::int64_t> activeWindowIdFrom(const std::vector<WindowInfo>& onScreenRows,
                                               const std::function<bool(int pid)>& isCandidate, int ownPid,
                                               std::optional<std::int64_t> previous) {
    for (const auto& info : onScreenRows) {
        // The rows run front to back, so the first to pass every test is the frontmost. A missing
        // layer is unequal to 0 here, so such a row is passed over.
        if (info.layer != 0 || !info.ownerPID || !info.number) continue;
        auto pid = static_cast<int>(*info.ownerPID);
        // This process's own rows are passed over, so a window behind one of them can still count
        // as active.
        if (pid == ownPid || !isCandidate(pid) || !isValidWindowNumber(*info.number)) continue;
        if (isIgnorableServerWindow(serverWindowFromInfo(info, info.isOnscreen.value_or(true)))) continue;
        return *info.number;
    }
    // Returned as given, without a check that the window is still among the rows.
    return previous;
}

std::optional<std::int64_t> activeWindowIdFrom(const std::vector<WindowInfo>& onScreenRows,
                                               const std::set<int>& candidatePids, int ownPid,
                                               std::optional<std::int64_t> previous) {
    return activeWindowIdFrom(
        onScreenRows, [&](int pid) { return candidatePids.contains(pid); }, ownPid, previous);
}

// Items usually arrive in order already. Otherwise they are grouped by application, so the bundle
// identifiers are ranked once per run of equal ones and the items are then ordered by rank and
// window number, comparing integers only.
void sortWindowItems(std::vector<TaskbarWindowItem>& items) {
    auto precedes = [](const TaskbarWindowItem& a, const TaskbarWindowItem& b) {
        if (a.bundleIdentifier != b.bundleIdentifier) return a.bundleIdentifier < b.bundleIdentifier;
        return a.windowId < b.windowId;
    };
    if (std::is_sorted(items.begin(), items.end(), precedes)) return;
    std::vector<std::size_t> runStarts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 0 || items[i].bundleIdentifier != items[i - 1].bundleIdentifier) runStarts.push_back(i);
    }
    std::vector<std::size_t> runsByName(runStarts.size());
    for (std::size_t r = 0; r < runStarts.size(); ++r) runsByName[r] = r;
    // Reads the names through `items`, so no item may be moved until the ranks are done.
    auto nameOf = [&](std::size_t run) -> const std::string& {
        return items[runStarts[run]].bundleIdentifier;
    };
    std::sort(runsByName.begin(), runsByName.end(),
              [&](std::size_t a, std::size_t b) { return nameOf(a) < nameOf(b); });
    // For identifiers b, b, a, b the runs start at 0, 2 and 3 and get ranks 1, 0, 1. Equal
    // identifiers must share a rank, or the windows of separate runs would not be ordered together
    // by number. Ranks may skip values, as only their order counts.
    std::vector<std::uint32_t> rankOfRun(runStarts.size());
    for (std::size_t k = 0; k < runsByName.size(); ++k) {
        bool sameAsPrevious = k > 0 && nameOf(runsByName[k]) == nameOf(runsByName[k - 1]);
        rankOfRun[runsByName[k]] =
            sameAsPrevious ? rankOfRun[runsByName[k - 1]] : static_cast<std::uint32_t>(k);
    }
    struct Key {
        std::uint32_t rank;
        std::int64_t windowId;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t r = 0; r < runStarts.size(); ++r) {
        auto end = r + 1 < runStarts.size() ? runStarts[r + 1] : items.size();
        for (auto i = runStarts[r]; i < end; ++i) keys.push_back({rankOfRun[r], items[i].windowId, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.windowId < b.windowId;
    });
    std::vector<TaskbarWindowItem> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) sorted.push_back(std::move(items[key.index]));
    items = std::move(sorted);
}

}  // namespace qvt
