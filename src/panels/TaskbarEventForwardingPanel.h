// TaskbarEventForwardingPanel: a borderless panel that hosts the web application and hands the
// pointer's movement over it (moved, entered, exited) to an observer, so the taskbar can follow
// the pointer without being the key window.
//
//   auto panel = NonActivatingPanel::create(panels, {{0, 0}, {1200, 48}}, StyleMask::nonactivatingPanel);
//   (*panel)->onTaskbarEvent = [](const Event& event) { ... };
//   (*panel)->panel().orderFrontRegardless();
//
// Its two kinds differ only in whether the panel may become the key and main window:
// KeyablePanel may (flyouts, the settings window), NonActivatingPanel never does (the taskbar in its
// non-activating mode, the taskbar's popups).
//
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>

#include "platform/Panels.h"
#include "platform/Result.h"

namespace qvt {

class TaskbarEventForwardingPanel : public std::enable_shared_from_this<TaskbarEventForwardingPanel> {
public:
    using EventCallback = std::function<void(const Event&)>;

    virtual ~TaskbarEventForwardingPanel() = default;
    TaskbarEventForwardingPanel(const TaskbarEventForwardingPanel&) = delete;
    TaskbarEventForwardingPanel& operator=(const TaskbarEventForwardingPanel&) = delete;

    // Called with each mouse-moved, mouse-entered and mouse-exited event, after the panel has handled
    // it; no other event reaches it. None by default.
    EventCallback onTaskbarEvent;

    Panel& panel() const { return *panel_; }
    const std::shared_ptr<Panel>& platformPanel() const { return panel_; }

protected:
    struct Capabilities {
        bool canBecomeKey;
        bool canBecomeMain;
    };
    explicit TaskbarEventForwardingPanel(std::shared_ptr<Panel> panel) : panel_(std::move(panel)) {}

    // Makes the platform panel with the capabilities of the kind and starts forwarding its events.
    template <typename Kind>
    static Result<std::shared_ptr<Kind>> make(Panels& panels, const Rect& contentRect,
                                              std::uint64_t styleMask, BackingStore backing, bool defer,
                                              Capabilities capabilities);

private:
    void forward(const Event& event) const;

    std::shared_ptr<Panel> panel_;
};

template <typename Kind>
Result<std::shared_ptr<Kind>> TaskbarEventForwardingPanel::make(Panels& panels, const Rect& contentRect,
                                                                std::uint64_t styleMask, BackingStore backing,
                                                                bool defer, Capabilities capabilities) {
    auto panel = panels.makePanel({.contentRect = contentRect,
                                   .styleMask = styleMask,
                                   .backing = backing,
                                   .defer = defer,
                                   .canBecomeKey = capabilities.canBecomeKey,
                                   .canBecomeMain = capabilities.canBecomeMain});
    if (!panel) return panel.error();
    std::shared_ptr<Kind> forwarding(new Kind(std::move(*panel)));
    forwarding->panel_->setEventObserver(
        [weak = std::weak_ptr<TaskbarEventForwardingPanel>(forwarding)](const Event& event) {
            if (auto self = weak.lock()) self->forward(event);
        });
    return forwarding;
}

}  // namespace qvt
