// CoordinatorFactory: the one way the window coordinator is composed, for the shipped shell and for
// the tests that launch the application controller with real panels.
//
//   WindowRegistry registry;                         // owned by the composition root
//   auto app = AppDelegate::create({
//       .platform = platform, ...,
//       .makeWindowCoordinator = makeCoordinatorFactory({platform, registry, *permissionCenter}),
//   });
//
// At launch the factory builds the web-view host over the platform's web views and bundle, then the
// window coordinator over the platform's screens and panels, with the application controller's
// bridge, settings and web-view-loaded callback, and the permission centre's statuses, which every
// page receives as "permission.changed" events when it loads. What a particular program adds (the
// shell's status report and screenshot on the first taskbar load) comes in through the extras.
//
// The registry and the permission centre must outlive the coordinator. Thread affinity: the factory
// runs on the main queue, at launch.
#pragma once

#include <functional>
#include <memory>

#include "app/AppDelegate.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/windows/WindowRegistry.h"
#include "panels/WindowCoordinator.h"
#include "platform/Platform.h"

namespace qvt {

struct CoordinatorComposition {
    Platform platform;
    const WindowRegistry& registry;
    PermissionCenter& permissionCenter;
    // Called after the application controller's own reaction when a panel's web view has loaded.
    WindowCoordinator::WebViewReady onWebViewLoaded = {};
    // Start, search and quick settings made ahead of their opening (WindowCoordinator::Dependencies).
    bool preparesFlyouts = false;
    // Told the coordinator once it is made, for a program that looks at its panels.
    std::function<void(const std::shared_ptr<WindowCoordinator>&)> onCoordinatorMade = {};
};

AppDelegate::CoordinatorFactory makeCoordinatorFactory(CoordinatorComposition composition);

}  // namespace qvt
