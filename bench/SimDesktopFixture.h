// A simulated Mac desktop for the window benchmarks: `windows` windows over applications of five
// windows each, cascaded, every seventh minimised, with Accessibility granted.
#pragma once

#include <string>

#include "platform/sim/SimMac.h"

namespace qvt::bench {

struct Cascade {
    int steps = 40;       // windows per cascade before it starts again
    double top = 60;      // the first window's top edge
    double height = 600;  // every window's height
};

inline void populateDesktop(sim::SimMac& mac, int windows, Cascade cascade = {}) {
    mac.privacy.grant(sim::PrivacyService::accessibility);
    for (int i = 0; i < windows; ++i) {
        if (i % 5 == 0) {
            auto id = "com.example.app" + std::to_string(i / 5);
            (void)mac.workspace.installApp({.name = "App " + std::to_string(i / 5), .bundleIdentifier = id});
            (void)mac.workspace.launchApp(id);
        }
        int pid = mac.workspace.runningApplications().back().processIdentifier;
        double offset = (i % cascade.steps) * 12.0;
        mac.desktop.openWindow(pid, {.title = "Document " + std::to_string(i),
                                     .frame = {{80 + offset, cascade.top + offset}, {900, cascade.height}},
                                     .minimized = i % 7 == 0});
    }
}

}  // namespace qvt::bench
