// CoordinatorAccess: how an area whose requests use panels reaches the window coordinator.
//
//   coordinator_()->bringToFront(WindowCase::settings);
//
// The dispatcher answers every request "coordinator_unavailable" while there is no coordinator, so
// a handler it calls always finds one; work that runs outside a request checks for none.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>

#include "panels/WindowCoordinator.h"

namespace qvt {

using CoordinatorAccess = std::function<std::shared_ptr<WindowCoordinator>()>;

}  // namespace qvt
