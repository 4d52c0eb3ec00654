// DockIntegration: what the application controller asks of the Dock integration.
//
//   dock.apply(settings.payload().dock.hideDockOnLaunch);   // at launch and after settings updates
//   if (dock.hasOverrideState()) dock.restore();            // on the way out
//
// The composition root supplies the implementation over the Dock integration controller.
//
// Thread affinity: main queue only.
#pragma once

namespace qvt {

class DockIntegration {
public:
    virtual ~DockIntegration() = default;

    // true: takes the Dock over (recording its preferences once and hiding it); false: puts back a
    // recorded state, if any.
    virtual void apply(bool hideDock) = 0;

    // Puts the Dock back as recorded; nothing when nothing is recorded. A restore that fails keeps
    // the record, so a later call can still restore it.
    virtual void restore() = 0;

    // True while a recorded Dock state waits to be restored.
    virtual bool hasOverrideState() const = 0;
};

}  // namespace qvt
