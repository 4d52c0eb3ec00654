// SettingsReaction: how the shell follows a settings change, whoever made it.
//
//   SettingsReaction reaction({.settingsStore = store, .events = publisher, .dock = dock,
//                              .trackpad = trackpad, .layOutPanels = layOutPanels});
//   store.applyUpdate("taskbar.size", JSONValue("large"));   // the panels and pages follow
//
// After every accepted update the panels are laid out again and their auto-hide follows, and the
// pages get "settings.changed" with the new settings. An update from the settings window also brings
// the Dock and trackpad middle click in line with the new settings; a quick toggle from a taskbar
// menu flips one taskbar setting that neither reads, so they are left as they are.
//
// The reaction observes the store from its construction to its destruction; the store, the
// publisher and the services must outlive it. Thread affinity: main queue only.
#pragma once

#include <functional>

#include "app/AppEvents.h"
#include "foundation/settings/SettingsChange.h"
#include "foundation/settings/SettingsStore.h"
#include "services/dock/DockIntegrationController.h"
#include "services/trackpad/TrackpadMiddleClickManager.h"

namespace qvt {

class SettingsReaction {
public:
    struct Dependencies {
        SettingsStore& settingsStore;
        AppEvents& events;
        DockIntegrationController& dock;
        TrackpadMiddleClickManager& trackpad;
        // Lays the panels out again and has the taskbar's auto-hide follow the settings (nothing
        // before the panels are made).
        std::function<void()> layOutPanels;
    };

    explicit SettingsReaction(Dependencies dependencies);
    SettingsReaction(const SettingsReaction&) = delete;
    SettingsReaction& operator=(const SettingsReaction&) = delete;

private:
    void settingsDidChange(const SettingsChange& change);

    AppEvents& events_;
    DockIntegrationController& dock_;
    TrackpadMiddleClickManager& trackpad_;
    std::function<void()> layOutPanels_;
    ScopedSettingsObserver observer_;
};

}  // namespace qvt
