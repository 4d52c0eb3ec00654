// SimPanel: a panel of the simulated Mac. It records every property and every ordering call, and
// follows the simulated window server's rules for key status and screens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Panels.h"

namespace qvt::sim {

class SimPanels;
class SimView;

class SimPanel final : public Panel, public std::enable_shared_from_this<SimPanel> {
public:
    SimPanel(SimPanels& owner, const PanelSpec& spec, std::uint64_t windowNumber);
    ~SimPanel() override;

    std::uint64_t windowNumber() const override { return windowNumber_; }
    bool canBecomeKeyWindow() const override { return spec_.canBecomeKey; }
    bool canBecomeMainWindow() const override { return spec_.canBecomeMain; }
    PanelProperties properties() const override { return properties_; }
    void setProperties(const PanelProperties& properties) override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame, bool display) override;
    double alphaValue() const override { return alpha_; }
    void setAlphaValue(double alpha) override {
        alpha_ = alpha;
        ++alphaSetCount_;
    }
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse_ = ignores; }
    bool isVisible() const override { return visible_; }
    void orderFrontRegardless() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void keepDrawnWhileOut() override;
    bool isKeyWindow() const override;
    bool makeFirstResponder(const std::shared_ptr<View>& view) override;
    std::shared_ptr<View> contentView() const override;
    void setContentView(const std::shared_ptr<View>& view) override;
    std::optional<Screen> screen() const override;
    double backingScaleFactor() const override;
    void setEventObserver(std::function<void(const Event&)> observer) override {
        observer_ = std::move(observer);
    }
    bool performWindowDrag(const Event& event) override;
    void miniaturize() override;
    void deminiaturize() override;
    bool isMiniaturized() const override { return miniaturized_; }
    void zoom() override;

    // ---- for tests and the simulated Mac ----
    const PanelSpec& spec() const { return spec_; }
    // Whether the panel is kept drawn while it is not shown (keepDrawnWhileOut).
    bool isDrawnWhileOut() const { return drawnWhileOut_; }
    // The ordering calls and frame changes in order: "orderFrontRegardless", "makeKeyAndOrderFront",
    // "orderOut", "keepDrawnWhileOut", "setFrame".
    const std::vector<std::string>& history() const { return history_; }
    // Lets the panel handle the event (a click makes a key-capable panel key), then tells its
    // observer. Monitors are the window server's business (SimPanels::post...).
    void handle(const Event& event);
    // The view a click at that point of the panel (relative to its bottom left) would reach.
    std::shared_ptr<View> hitTest(Point pointInWindow) const;
    void detachFromOwner() { owner_ = nullptr; }
    // How often the alpha value and the frame were set; an animation leaves alone what was set
    // again while it ran.
    std::uint64_t alphaSetCount() const { return alphaSetCount_; }
    std::uint64_t frameSetCount() const { return frameSetCount_; }
    // Whether the panel class offers a pointer-driven move (true unless a test says otherwise), and
    // the events moves were started with.
    void setSupportsWindowDrag(bool supports) { supportsDrag_ = supports; }
    const std::vector<Event>& dragEvents() const { return dragEvents_; }
    // Whether `zoom` has enlarged the panel to its screen.
    bool isZoomed() const { return zoomedFrom_.has_value(); }
    // The view the panel's keyboard input goes to, once one was made first responder.
    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }

private:
    SimPanels* owner_;
    PanelSpec spec_;
    std::uint64_t windowNumber_;
    PanelProperties properties_;
    Rect frame_;
    double alpha_ = 1;
    std::uint64_t alphaSetCount_ = 0;
    std::uint64_t frameSetCount_ = 0;
    bool ignoresMouse_ = false;
    bool visible_ = false;
    bool drawnWhileOut_ = false;
    std::shared_ptr<SimView> contentView_;
    std::function<void(const Event&)> observer_;
    std::vector<std::string> history_;
    bool miniaturized_ = false;
    bool supportsDrag_ = true;
    std::vector<Event> dragEvents_;
    std::optional<Rect> zoomedFrom_;
    std::weak_ptr<View> firstResponder_;
};

}  // namespace qvt::sim
