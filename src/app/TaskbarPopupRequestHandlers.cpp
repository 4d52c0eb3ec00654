/*
 * Translates the pages' JSON requests into calls on the coordinator's taskbar popups and the
 * results back into JSON. The popup's target is stored there and not here: opening writes it, and
 * the context request reads it back later. Lists are filtered on the way in, and the answers
 * repeat what was left, so a page sees what was really used.
 */
#include "app/TaskbarPopupRequestHandlers.h"

#include <string>

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

// Gives null both without a payload and without the key. The pointer leads into the call's payload
// and must not outlive it.
const JSONValue* member(const BridgeCall& call, const char* key) {
    if (!call.payload) return nullptr;
    auto it = call.payload->find(key);
    return it == call.payload->end() ? nullptr : &it->second;
}

// JSON numbers are doubles here, which hold integers exactly up to 2^53.
JSONValue::Array idsPayload(const std::vector<std::int64_t>& ids) {
    JSONValue::Array list;
    for (std::int64_t id : ids) list.emplace_back(static_cast<double>(id));
    return list;
}

JSONValue::Array stringsPayload(const std::vector<std::string>& strings) {
    return JSONValue::Array(strings.begin(), strings.end());
}

}  // namespace

void TaskbarPopupRequestHandlers::registerRows(BridgeMethodTable& table) {
    using T = TaskbarPopupRequestHandlers;
    table.bind("taskbar.overflow", *this, &T::handleTaskbarOverflow);
    table.bind("taskbar.centerOverflow.update", *this, &T::handleTaskbarCenterOverflowUpdate);
    table.bind("taskbar.centerOverflow.snapshot", *this, &T::handleTaskbarCenterOverflowSnapshot);
    table.bind("taskbar.appWindows.open", *this, &T::handleTaskbarAppWindowsOpen);
    table.bind("taskbar.appWindows.context", *this, &T::handleTaskbarAppWindowsContext);
}

// [12.7, 0, -3, 40] gives {12, 40}, and [0] gives nothing, just like a missing value. Callers
// therefore never meet an empty list, only an absent one.
std::optional<std::vector<std::int64_t>> TaskbarPopupRequestHandlers::windowIdsOf(const JSONValue* value) {
    const JSONValue::Array* array = value ? value->asArray() : nullptr;
    if (!array) return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const JSONValue& element : *array) {
        auto id = windowNumber(element);
        if (id && *id >= 1) ids.push_back(*id);
    }
    if (ids.empty()) return std::nullopt;
    return ids;
}

// The answer tells the height the popup was given, which the room on the screen may have capped.
BridgeResponse TaskbarPopupRequestHandlers::handleTaskbarOverflow(const BridgeCall& call) {
    const JSONValue* openValue = member(call, "open");
    const JSONValue* heightValue = member(call, "height");
    const bool open = openValue && openValue->asBool().value_or(false);
    const double height = heightValue ? heightValue->asNumber().value_or(0) : 0;
    // A closed popup asks for height 0 whatever was sent. A negative height also becomes 0, as
    // does NaN, since its comparison is false; the answer's "open" still repeats the request.
    const double requested = open && height >= 0 ? height : 0;
    const double kept =
        coordinator_()->flyouts().taskbarPopups().setTaskbarOverflowHeight(call.webView, requested);
    return call.succeed({{"open", open}, {"height", kept}});
}

BridgeResponse TaskbarPopupRequestHandlers::handleTaskbarCenterOverflowUpdate(const BridgeCall& call) {
    std::vector<std::string> ids;
    const JSONValue* value = member(call, "ids");
    // A missing or wrongly typed "ids" is no error: an empty list is passed on. From ["a", 3, "b"]
    // the strings "a" and "b" remain.
    if (const JSONValue::Array* array = value ? value->asArray() : nullptr) {
        for (const JSONValue& element : *array) {
            if (const std::string* id = element.asString()) ids.push_back(*id);
        }
    }
    coordinator_()->flyouts().taskbarPopups().updateCenterOverflowIds(ids, call.webView);
    return call.succeed({{"ids", stringsPayload(ids)}});
}

BridgeResponse TaskbarPopupRequestHandlers::handleTaskbarCenterOverflowSnapshot(const BridgeCall& call) {
    return call.succeed(
        {{"ids", stringsPayload(coordinator_()->flyouts().taskbarPopups().centerOverflowIds(call.webView))}});
}

BridgeResponse TaskbarPopupRequestHandlers::handleTaskbarAppWindowsOpen(const BridgeCall& call) {
    auto bundleId = requireString(call.payload, "bundleId");
    // An empty id is refused like a missing one, before the target or the window is touched.
    if (!bundleId || bundleId->empty()) return call.fail(missingKey("bundleId"));
    auto windowIds = windowIdsOf(member(call, "windowIds"));

    // Held for the whole handler, so the coordinator stays alive across the calls below.
    std::shared_ptr<WindowCoordinator> coordinator = coordinator_();
    // The target is set before the window opens, so a page that asks for its context while loading
    // finds this application and not the previous one.
    coordinator->flyouts().taskbarPopups().setTaskbarAppWindowsTarget(*bundleId, windowIds);
    (void)coordinator->open(WindowCase::taskbarAppWindows, call.webView);
    // Stays empty without a readable "anchor"; the popup opens all the same and the answer has no
    // "frame".
    std::optional<Rect> frame;
    if (auto anchor = parseRect(call.payload, "anchor")) {
        frame = coordinator->flyouts().updateAnchor(WindowCase::taskbarAppWindows, *anchor,
                                                    parseSize(call.payload), call.webView);
    }
    // Sent after opening and placing, with the same ids the popups were given, so listeners and a
    // later context request agree on the target.
    events_.publishAppWindowsTargetChanged(*bundleId, windowIds);

    JSONValue::Object result{{"bundleId", *bundleId}};
    if (windowIds) result.emplace("windowIds", idsPayload(*windowIds));
    if (frame) result.emplace("frame", rectPayload(*frame));
    return call.succeed(std::move(result));
}

BridgeResponse TaskbarPopupRequestHandlers::handleTaskbarAppWindowsContext(const BridgeCall& call) {
    std::shared_ptr<WindowCoordinator> coordinator = coordinator_();
    // Visibility comes before the target: a stored target alone gives no answer while the popup is
    // hidden.
    if (!coordinator->status(WindowCase::taskbarAppWindows).isVisible)
        return call.fail("not_open", "Taskbar app windows window is not open");
    const TaskbarPopups& popups = coordinator->flyouts().taskbarPopups();
    const auto& bundleId = popups.taskbarAppWindowsTargetBundleId();
    if (!bundleId) return call.fail("missing_target", "Missing app windows target");
    const auto& targetIds = popups.taskbarAppWindowsTargetWindowIds();
    // Without chosen windows the key is present and null here, whereas the answer to opening
    // leaves it out.
    JSONValue windowIds = targetIds ? JSONValue(idsPayload(*targetIds)) : JSONValue(nullptr);
    return call.succeed({{"bundleId", *bundleId}, {"windowIds", std::move(windowIds)}});
}

}  // namespace qvt
