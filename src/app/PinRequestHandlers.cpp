/*
 * Serves the taskbar's items and changes its pins. Picker, reorder, reset and clear write to the
 * pinned store here and call publishFresh only after the write succeeded, so a failed change
 * publishes nothing from here; pin and unpin hand the whole payload to pins_. The picker passes
 * its reply to the open panel's completion, which comes back in through pinPicked. Reorder first
 * translates a button position into a stored position, because the two lists can differ in length.
 */
#include "app/PinRequestHandlers.h"

#include <algorithm>

#include "app/PayloadReaders.h"
#include "app/TaskbarItemsPayload.h"

namespace qvt {

PinRequestHandlers::PinRequestHandlers(Dependencies d)
    : apps_(std::move(d.apps)),
      panels_(d.panels),
      items_(d.items),
      pins_(d.pins) {}

void PinRequestHandlers::registerRows(BridgeMethodTable& table) {
    using P = PinRequestHandlers;
    table.bind("taskbar.items", *this, &P::handleTaskbarItems);
    table.bind("taskbar.pin", *this, &P::handleTaskbarPin);
    table.bind("taskbar.pinPicker", *this, &P::handleTaskbarPinPicker);
    table.bind("taskbar.unpin", *this, &P::handleTaskbarUnpin);
    table.bind("taskbar.reorder", *this, &P::handleTaskbarReorder);
    table.bind("taskbar.pins.resetFromDock", *this, &P::handleTaskbarPinsResetFromDock);
    table.bind("taskbar.pins.clear", *this, &P::handleTaskbarPinsClear);
}

BridgeResponse PinRequestHandlers::handleTaskbarItems(const BridgeCall& call) {
    return call.succeed(items_.answer(isTaskbarWebView(call.webView.get())));
}

BridgeResponse PinRequestHandlers::handleTaskbarPin(const BridgeCall& call) {
    return call.answer(pins_.pin(call.payload));
}

void PinRequestHandlers::handleTaskbarPinPicker(const BridgeCall&, BridgeReply reply) {
    // The panel can finish after this object is gone, so the completion holds it weakly. It owns
    // the reply itself and can therefore still answer with a failure in that case.
    std::weak_ptr<PinRequestHandlers> weak = weakFactory_.weakPtr();
    OpenPanelSpec spec{.title = pickerTitle,
                       .canChooseFiles = true,
                       .canChooseDirectories = false,
                       .allowsMultipleSelection = false,
                       .resolvesAliases = true,
                       .allowedFileTypes = {"app"}};
    panels_.beginOpenPanel(spec,
                           [weak, reply = std::move(reply)](std::optional<std::string> chosenPath) mutable {
                               auto self = weak.lock();
                               if (!self)
                                   return std::move(reply).fail("bridge_unavailable", "Bridge not ready");
                               self->pinPicked(chosenPath, std::move(reply));
                           });
}

void PinRequestHandlers::pinPicked(const std::optional<std::string>& chosenPath, BridgeReply reply) {
    // No path and an empty path both count as cancelling.
    if (!chosenPath || chosenPath->empty()) return std::move(reply).fail("cancelled", "Picker cancelled");
    std::optional<std::string> identifier;
    // The choice is checked again whatever the panel's filter let through: it needs the
    // application extension, a readable bundle and a non-empty identifier, since the pin is stored
    // under that identifier. Failing any of these gives "invalid_app".
    if (hasApplicationExtension(*chosenPath)) {
        if (auto bundle = apps_->bundles().bundleAt(*chosenPath)) identifier = bundle->identifier;
    }
    if (!identifier || identifier->empty())
        return std::move(reply).fail("invalid_app", "Selected file is not an app bundle");
    auto pinned = apps_->pinnedStore().pin(*identifier, *chosenPath);
    if (!pinned) return std::move(reply).fail(pinned.error());
    std::move(reply).succeed(items_.publishFresh());
}

BridgeResponse PinRequestHandlers::handleTaskbarUnpin(const BridgeCall& call) {
    return call.answer(pins_.unpin(call.payload));
}

// Entry n of storedIndexes is the stored position of button n. With A, B and C stored and B's
// application missing, it holds {0, 2}: button 1 becomes stored index 2, and button 5 is first
// limited to 1, so it becomes 2 as well. With no buttons to map, the index is returned unchanged.
std::int64_t PinRequestHandlers::storedIndexForButton(std::int64_t buttonIndex) {
    auto resolved = apps_->resolvePinnedApps();
    const auto& stored = resolved.storedIndexes;
    if (stored.empty()) return buttonIndex;
    auto button = std::min<std::int64_t>(buttonIndex, static_cast<std::int64_t>(stored.size()) - 1);
    return static_cast<std::int64_t>(stored[static_cast<std::size_t>(button)]);
}

BridgeResponse PinRequestHandlers::handleTaskbarReorder(const BridgeCall& call) {
    auto bundleId = requireString(call.payload, "bundleId");
    if (!bundleId) return call.fail(bundleId.error());
    auto value = requireValue(call.payload, "targetIndex");
    // A value that windowNumber cannot turn into a number is reported like an absent key.
    std::optional<std::int64_t> target = value ? windowNumber(*value) : std::nullopt;
    if (!target) return call.fail(missingKey("targetIndex"));
    // Negative targets are raised to 0 here because storedIndexForButton limits only the upper
    // end; a negative index would become a huge subscript there.
    auto moved =
        apps_->pinnedStore().move(*bundleId, storedIndexForButton(std::max<std::int64_t>(*target, 0)));
    if (!moved) return call.fail(moved.error());
    return call.succeed(items_.publishFresh());
}

BridgeResponse PinRequestHandlers::handleTaskbarPinsResetFromDock(const BridgeCall& call) {
    if (auto reset = apps_->pinnedStore().resetFromDock(); !reset) return call.fail(reset.error());
    return call.succeed(items_.publishFresh());
}

BridgeResponse PinRequestHandlers::handleTaskbarPinsClear(const BridgeCall& call) {
    // Clearing is saving an empty list of pins.
    if (auto cleared = apps_->pinnedStore().save({}); !cleared) return call.fail(cleared.error());
    return call.succeed(items_.publishFresh());
}

}  // namespace qvt
