/*
 * Reads an application's list of windows from JSON and later opens them on the simulated desktop
 * for a given process. Reading checks each window's shape and number ranges but not whether its
 * display exists, since that depends on the desktop at opening time. Frames are kept relative to
 * their display until openScenarioWindows adds the display's origin.
 */
#include "platform/sim/SimScenarioWindows.h"

#include <algorithm>
#include <cmath>

#include "platform/sim/SimMac.h"

namespace qvt::sim {

namespace {

using simdjson::dom::element;

Error invalid(const std::string& path, const std::string& why) {
    return makeError("invalid_scenario", "Scenario " + path + ": " + why);
}

// Accepts whole and fractional numbers alike, as get_double converts integers. The bound applies
// in both directions, so negative positions down to -100000 pass.
Result<double> readNumber(element value, const std::string& path) {
    if (!value.is_number()) return invalid(path, "must be a number");
    double number = value.get_double().value_unsafe();
    if (!std::isfinite(number) || std::abs(number) > 100000) return invalid(path, "is out of range");
    return number;
}

Result<Rect> readFrame(element value, const std::string& path) {
    if (!value.is_object()) return invalid(path, "must be an object with x, y, width and height");
    Rect frame;
    // The two arrays run in parallel: a key's index in `names` selects the field to fill and the
    // bit to set in `seen`. Keep their order the same when changing either.
    double* fields[] = {&frame.origin.x, &frame.origin.y, &frame.size.width, &frame.size.height};
    const char* names[] = {"x", "y", "width", "height"};
    int seen = 0;
    simdjson::dom::object members = value.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        auto at = path + "." + key;
        auto index = std::find(std::begin(names), std::end(names), key) - std::begin(names);
        // 4 is the distance to the end of `names`, which std::find returns for a key it does not
        // hold.
        if (index == 4) return invalid(at, "unknown key");
        auto number = readNumber(field.value, at);
        QVT_TRY(number);
        *fields[index] = *number;
        seen |= 1 << index;
    }
    // Each key sets its own bit, so a repeated key cannot stand in for an absent one. With only
    // width and height, `seen` is 4 + 8 = 0b1100 and the frame is refused.
    if (seen != 0b1111) return invalid(path, "needs x, y, width and height");
    if (frame.size.width < 1 || frame.size.height < 1) return invalid(path, "must be at least 1 x 1");
    return frame;
}

// No key is required here: whatever the object leaves out keeps the default of
// SimScenario::Window. A frame that is given must be complete, though, as readFrame demands all
// four numbers.
Result<SimScenario::Window> readWindow(element value, const std::string& path) {
    if (!value.is_object()) return invalid(path, "must be an object");
    SimScenario::Window window;
    simdjson::dom::object members = value.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        auto at = path + "." + key;
        if (key == "title") {
            if (!field.value.is_string()) return invalid(at, "must be a string");
            window.title = std::string(field.value.get_string().value_unsafe());
        } else if (key == "frame") {
            auto frame = readFrame(field.value, at);
            QVT_TRY(frame);
            window.frame = *frame;
        } else if (key == "minimized") {
            if (!field.value.is_bool()) return invalid(at, "must be true or false");
            window.minimized = field.value.get_bool().value_unsafe();
        } else if (key == "display") {
            // The type test comes first because value_unsafe is valid only once it holds. The
            // upper bound is the largest 32-bit unsigned value, so the cast below loses nothing.
            if (!field.value.is_int64() || field.value.get_int64().value_unsafe() < 0 ||
                field.value.get_int64().value_unsafe() > 4294967295LL)
                return invalid(at, "must be a display number");
            window.display = static_cast<std::uint32_t>(field.value.get_int64().value_unsafe());
        } else {
            return invalid(at, "unknown key");
        }
    }
    return window;
}

}  // namespace

Result<std::vector<SimScenario::Window>> readScenarioWindows(element value, const std::string& path) {
    if (!value.is_array()) return invalid(path, "must be an array");
    std::vector<SimScenario::Window> windows;
    simdjson::dom::array items = value.get_array().value_unsafe();
    for (element item : items) {
        // The count of windows read so far equals this item's index, because an error ends the
        // loop and no item is skipped.
        auto window = readWindow(item, path + "[" + std::to_string(windows.size()) + "]");
        QVT_TRY(window);
        windows.push_back(std::move(*window));
    }
    return windows;
}

Result<void> openScenarioWindows(SimMac& mac, int pid, const std::vector<SimScenario::Window>& windows) {
    auto displays = mac.desktop.displays();
    // Opened back to front, since every new window comes in front of the others.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // Stays at (0, 0) when the window names no display and the desktop has none. With displays
        // present, such a window goes on the first in the list.
        Point origin{};
        if (it->display) {
            auto display = std::find_if(displays.begin(), displays.end(),
                                        [&](const auto& d) { return d.id == *it->display; });
            if (display == displays.end())
                return invalid("windows", "no display " + std::to_string(*it->display) + " on this desktop");
            origin = display->bounds.origin;
        } else if (!displays.empty()) {
            origin = displays.front().bounds.origin;
        }
        // Moves the frame from display to desktop coordinates: x = 100 on a display whose origin
        // is at x = 1440 becomes 1540. The size is unchanged.
        Rect frame{{origin.x + it->frame.origin.x, origin.y + it->frame.origin.y}, it->frame.size};
        mac.desktop.openWindow(pid, {.title = it->title, .frame = frame, .minimized = it->minimized});
    }
    return {};
}

}  // namespace qvt::sim
