/*
 * Changes the store of pinned applications and, once the store accepts the change, lets the items
 * model publish and return the new list. A failure returns first, so no event goes out for it.
 */
#include "app/TaskbarPins.h"

#include <string>

#include "app/PayloadReaders.h"

namespace qvt {

ActionOutcome TaskbarPins::pin(const Payload& payload) {
    auto bundleId = requireString(payload, "bundleId");
    if (!bundleId) return ActionOutcome::failure(bundleId.error());
    std::optional<std::string> path;
    // The path is optional: an error from reading it is dropped and the store gets none.
    if (auto given = requireString(payload, "path")) path = *given;
    auto pinned = apps_->pinnedStore().pin(*bundleId, path);
    if (!pinned) return ActionOutcome::failure(pinned.error());
    return ActionOutcome::success(items_.publishFresh());
}

ActionOutcome TaskbarPins::unpin(const Payload& payload) {
    auto bundleId = requireString(payload, "bundleId");
    if (!bundleId) return ActionOutcome::failure(bundleId.error());
    if (auto unpinned = apps_->pinnedStore().unpin(*bundleId); !unpinned)
        return ActionOutcome::failure(unpinned.error());
    return ActionOutcome::success(items_.publishFresh());
}

}  // namespace qvt
