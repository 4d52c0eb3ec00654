// XTestPointerEvents: the pointer of the host's X display, and middle clicks posted through XTest as
// real button-2 events that go to the window under the pointer.
//
//   auto pointer = host::XTestPointerEvents::open();     // the display of $DISPLAY
//   if (pointer) (*pointer)->postMiddleClick(*(*pointer)->location());
//
// It keeps a connection of its own, so it may be used from the trackpad's queue while GTK owns the
// main thread's; calls are serialised. Thread affinity: any thread.
#pragma once

#include <memory>
#include <mutex>

#include "platform/Multitouch.h"
#include "platform/Result.h"

struct _XDisplay;

namespace qvt::host {

class XTestPointerEvents final : public PointerEvents {
public:
    // Errors: "no_display" when the display cannot be opened, "no_xtest" without the extension.
    static Result<std::unique_ptr<XTestPointerEvents>> open(const char* displayName = nullptr);
    ~XTestPointerEvents() override;

    std::optional<Point> location() override;
    // XTest presses at the pointer itself; a location elsewhere moves the pointer there first.
    bool postMiddleClick(Point location) override;

private:
    explicit XTestPointerEvents(_XDisplay* display) : display_(display) {}

    std::mutex mutex_;
    _XDisplay* display_;
};

}  // namespace qvt::host
