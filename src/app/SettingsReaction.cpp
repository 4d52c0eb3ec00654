/*
 * Turns each store notification into panel layout, then the page event, then, for the settings
 * window's changes, the Dock and trackpad services.
 */
#include "app/SettingsReaction.h"

#include <utility>

namespace qvt {

// The observer is the last member, so its callback finds the others already set.
SettingsReaction::SettingsReaction(Dependencies d)
    : events_(d.events),
      dock_(d.dock),
      trackpad_(d.trackpad),
      layOutPanels_(std::move(d.layOutPanels)),
      observer_(d.settingsStore, d.settingsStore.addObserver(
                                     [this](const SettingsChange& change) { settingsDidChange(change); })) {}

void SettingsReaction::settingsDidChange(const SettingsChange& change) {
    if (layOutPanels_) layOutPanels_();
    events_.publishSettingsChanged(change.snapshot);
    if (change.origin != SettingsUpdateOrigin::settingsWindow) return;
    dock_.apply(change.snapshot.dock.hideDockOnLaunch);
    trackpad_.applySettings(change.snapshot.trackpad.middleClick);
}

}  // namespace qvt
