// PreparedFlyouts: the start, search and quick-settings panels made ahead, each with its page
// loading or loaded in a web view, kept unshown until their flyout opens, so that an opening only
// shows a panel whose page is there already. Their pages share one content process.
//
//   PreparedFlyouts prepared(runtime, [this](WindowCase kind, const auto& sharesProcessWith,
//                                             auto onLoaded) { return makePreparedPanel(...); });
//   prepared.prepareLater(WindowCase::start, 1.0);   // made a second later, unless one is there
//   prepared.holdOff(1.0);                           // a flyout opens: what is to come waits
//   if (auto taken = prepared.take(WindowCase::start)) ...   // only a panel whose page has loaded
//
// A panel is handed out once; the next one for its kind is made when asked for again. A panel whose
// page has not loaded yet stays and is not handed out.
//
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/windows/WindowCase.h"
#include "panels/PanelSlot.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/WeakPtrFactory.h"
#include "platform/WebView.h"

namespace qvt {

class PreparedFlyouts {
public:
    struct Made {
        PanelRef panel;
        std::shared_ptr<WebView> webView;
    };
    // Makes a panel of the kind with its web view; the page runs in the content process of
    // `sharesProcessWith` when one is given, and `onLoaded` runs once its page has loaded.
    using Make = std::function<Result<Made>(WindowCase, const std::shared_ptr<WebView>& sharesProcessWith,
                                            std::function<void(const std::shared_ptr<WebView>&)> onLoaded)>;
    // Runs when a prepared page has loaded, before its panel may be handed out.
    using Loaded = std::function<void(WindowCase, const std::shared_ptr<WebView>&)>;

    PreparedFlyouts(Runtime& runtime, Make make, Loaded loaded);
    PreparedFlyouts(const PreparedFlyouts&) = delete;
    PreparedFlyouts& operator=(const PreparedFlyouts&) = delete;

    // The kinds made ahead: start, search and quick settings.
    static bool isPrepared(WindowCase windowCase);

    // Makes the kind's panel `delay` seconds from now, unless one is there or on its way by then.
    void prepareLater(WindowCase windowCase, double delay);
    // Puts every making still to come off until `delay` seconds from now: a page loading beside a
    // flyout that is opening would share its content process and slow its first frame.
    void holdOff(double delay);
    // Makes it now, unless one is there.
    void prepare(WindowCase windowCase);
    // The kind's panel once its page has loaded, given up by this set; nothing before.
    std::optional<Made> take(WindowCase windowCase);
    bool isWaiting(WindowCase windowCase) const { return entries_.contains(windowCase); }
    bool isLoaded(WindowCase windowCase) const;

private:
    struct Entry {
        Made made;
        bool isLoaded = false;
    };
    // The making of the kind's panel, `delay` seconds from now; dropping the task calls it off.
    ScopedTask prepareAfter(WindowCase windowCase, double delay);
    void pageDidLoad(WindowCase windowCase, const std::shared_ptr<WebView>& webView);
    std::shared_ptr<WebView> livingWebView();

    Runtime& runtime_;
    Make make_;
    Loaded loaded_;
    std::map<WindowCase, Entry> entries_;
    std::map<WindowCase, ScopedTask> scheduled_;
    // Every page this set made, handed out or not: a new one joins the process of any still alive.
    std::vector<std::weak_ptr<WebView>> madeWebViews_;
    // Lets the load callbacks of pages made here tell whether this set still exists.
    WeakPtrFactory<PreparedFlyouts> weakFactory_{this};
};

}  // namespace qvt
