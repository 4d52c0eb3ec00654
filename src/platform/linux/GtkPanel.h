// GtkPanel: a panel of the Panels port as an undecorated GTK 3 toplevel window on X11.
//
// Translation:
// - the frame is the window's position and size, converted from global coordinates (GdkCoordinates);
// - levels from the Dock's (20) upwards are the desktop's own chrome: the window is a dock (the
//   taskbar and its popups); lower levels above 0 are utility windows; 0 is a normal window; every
//   level above 0 is kept above other windows; the window type is fixed when the window is first
//   shown;
// - canJoinAllSpaces makes the window sticky (on every workspace); every panel skips the task bar
//   and the pager; a panel that cannot become key never takes the input focus;
// - alpha is the window's opacity; ignoring the mouse is an empty input shape;
// - an animation moves alpha and frame on the window's frame clock along its timing curve; without
//   a compositor the opacity shows no change, but it ends at the same value;
// - a clear, non-opaque background is a transparent window (an RGBA visual, when the screen has one);
// - key status is GTK's "is-active"; the minimum size becomes a geometry hint;
// - shadow, appearance, title visibility and the title bar's transparency have no X11 counterpart;
//   they are stored and read back only.
//
// Thread affinity: the GTK main thread. Signal handlers are disconnected in the destructor.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Panels.h"

namespace qvt::host {

class GtkPanels;
class GtkViewNode;

class GtkPanel final : public Panel, public std::enable_shared_from_this<GtkPanel> {
public:
    GtkPanel(GtkPanels& owner, const PanelSpec& spec, std::uint64_t windowNumber);
    ~GtkPanel() override;
    GtkPanel(const GtkPanel&) = delete;
    GtkPanel& operator=(const GtkPanel&) = delete;

    std::uint64_t windowNumber() const override { return windowNumber_; }
    bool canBecomeKeyWindow() const override { return spec_.canBecomeKey; }
    bool canBecomeMainWindow() const override { return spec_.canBecomeMain; }
    PanelProperties properties() const override { return properties_; }
    void setProperties(const PanelProperties& properties) override;
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame, bool display) override;
    double alphaValue() const override { return alpha_; }
    void setAlphaValue(double alpha) override;
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) override;
    bool isVisible() const override { return gtk_widget_get_visible(window_) && !keptOut_; }
    void orderFrontRegardless() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void keepDrawnWhileOut() override;
    bool isKeyWindow() const override { return !keptOut_ && gtk_window_is_active(GTK_WINDOW(window_)); }
    bool makeFirstResponder(const std::shared_ptr<View>& view) override;
    std::shared_ptr<View> contentView() const override;
    void setContentView(const std::shared_ptr<View>& view) override;
    std::optional<Screen> screen() const override;
    double backingScaleFactor() const override;
    void setEventObserver(std::function<void(const Event&)> observer) override {
        observer_ = std::move(observer);
    }
    bool performWindowDrag(const Event& event) override;
    void miniaturize() override { gtk_window_iconify(GTK_WINDOW(window_)); }
    void deminiaturize() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
    bool isMiniaturized() const override { return iconified_; }
    void zoom() override;

    // ---- for the host's panels ----
    GtkWidget* widget() const { return window_; }
    // Moves alpha and frame from their values now toward the change's, one step per frame of the
    // window's frame clock, until `finishAnimation` with the same id sets the final ones. A setter
    // called in between takes its value over for good; a newer animation replaces this one.
    std::uint64_t startAnimation(const PanelAnimation& change, double duration, TimingFunction timing);
    void finishAnimation(std::uint64_t id);
    void notifyObserver(const Event& event);
    void detachFromOwner() { owner_ = nullptr; }

private:
    static void onRealize(GtkWidget* widget, gpointer self);
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static void onActiveChanged(GObject* window, GParamSpec*, gpointer self);
    static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    void applyInputShape();
    void applyWindowType();
    void placeWindow();
    void applyAlpha(double alpha);
    void applyFrame(const Rect& frame);
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
    void stopTicking();

    struct Animation {
        std::uint64_t id = 0;
        double duration = 0;
        TimingFunction timing;
        double fromAlpha = 1;
        std::optional<double> toAlpha;
        Rect fromFrame;
        std::optional<Rect> toFrame;
        gint64 startMicroseconds = -1;  // the first frame's time
    };
    void keepWhatLiesBeneath();

    GtkPanels* owner_;
    PanelSpec spec_;
    std::uint64_t windowNumber_;
    GtkWidget* window_;
    std::vector<gulong> handlers_;
    PanelProperties properties_;
    Rect frame_;
    double alpha_ = 1;
    bool ignoresMouse_ = false;
    bool wasActive_ = false;
    bool iconified_ = false;
    bool maximized_ = false;
    // Times the place asked for last may still be applied again when the window reports another.
    int placementRetries_ = 0;
    // Mapped where no screen reaches, so that its content stays drawn (keepDrawnWhileOut).
    bool keptOut_ = false;
    std::shared_ptr<GtkViewNode> contentView_;
    std::function<void(const Event&)> observer_;
    std::optional<Animation> animation_;
    std::uint64_t nextAnimationId_ = 1;
    guint tickCallback_ = 0;
    // Without a compositor a transparent pixel shows black, so a panel that is not opaque paints
    // what the screen showed beneath it (and a little above and below, for a rise) when it was
    // ordered in; `beneathOrigin_` is that picture's top left in X coordinates.
    cairo_surface_t* beneath_ = nullptr;
    GdkPoint beneathOrigin_{};
};

}  // namespace qvt::host
