/*
 * Builds a panel in fixed steps: choose its class, set its window properties, make its web view if
 * one is wanted, then stack backdrop and page into the content view. A failure in the class or web
 * view step ends the build and goes back to the caller as an error. Ordinary panels and flyouts
 * made ahead share this path and differ in what runs when their page has loaded. An ordinary
 * taskbar page that loads is also what schedules the flyouts made ahead. Theme and activation
 * settings are read while a panel is being built.
 */
#include "panels/PanelFactory.h"

#include <fmt/format.h>

#include "panels/BackdropColors.h"
#include "panels/KeyablePanel.h"
#include "panels/NonActivatingPanel.h"
#include "panels/PanelWebView.h"
#include "panels/PlaceholderLayers.h"
#include "panels/QuickSettingsPlaceholderView.h"
#include "panels/StartPlaceholderView.h"
#include "panels/TaskbarBlurBackgroundView.h"
#include "panels/TaskbarImageBackgroundView.h"
#include "panels/TaskbarTintView.h"

namespace qvt {

namespace {

constexpr unsigned kSizable = Autoresizing::widthSizable | Autoresizing::heightSizable;
constexpr Size kSettingsMinimumSize{1024, 640};
// A flyout made ahead comes a moment after the taskbar has loaded, so it does not hold up the
// taskbar's first frames.
constexpr double kPrepareAfterTaskbarDelay = 1.0;

// The two taskbar popups are non-activating whatever the settings say; the taskbar itself is so
// only when its setting asks for it.
bool isNonActivating(WindowCase windowCase, bool taskbarNonActivating) {
    return windowCase == WindowCase::taskbarAppWindows || windowCase == WindowCase::taskbarOverflow ||
           (windowCase == WindowCase::taskbar && taskbarNonActivating);
}

}  // namespace

std::shared_ptr<PanelFactory> PanelFactory::create(Dependencies dependencies) {
    // Copied out before the dependencies are moved into the constructor below.
    const bool preparesFlyouts = dependencies.preparesFlyouts;
    Runtime& runtime = dependencies.runtime;
    std::shared_ptr<PanelFactory> factory(new PanelFactory(std::move(dependencies)));
    if (preparesFlyouts) {
        // The factory owns the object that stores these closures, so a strong pointer here would
        // keep the factory alive for good. This is also why the part is made after construction: a
        // weak pointer needs the finished shared one.
        std::weak_ptr<PanelFactory> weak = factory;
        factory->preparedFlyouts_ = std::make_unique<PreparedFlyouts>(
            runtime,
            [weak](WindowCase kind, const std::shared_ptr<WebView>& sharesProcessWith,
                   PageLoaded onLoaded) -> Result<PreparedFlyouts::Made> {
                auto self = weak.lock();
                if (!self) return makeError(std::string(kWindowUnavailable), "The coordinator is gone");
                return self->makePreparedFlyout(kind, sharesProcessWith, std::move(onLoaded));
            },
            [weak](WindowCase kind, const std::shared_ptr<WebView>& webView) {
                auto self = weak.lock();
                if (!self) return;
                // Pages made ahead bring their own load handler and so bypass webViewDidLoad; the
                // permission statuses have to be pushed here instead. The ready callback is not
                // called at this point.
                if (self->pushPermissionStatuses_) self->pushPermissionStatuses_(*webView);
                self->logger_.debug(fmt::format("{} made ahead, its page loaded", rawValue(kind)));
            });
    }
    return factory;
}

PanelFactory::PanelFactory(Dependencies d)
    : bridge_(std::move(d.bridge)),
      webViewHost_(std::move(d.webViewHost)),
      settingsStore_(d.settingsStore),
      logger_(d.log, "WindowCoordinator"),
      panels_(d.panels),
      registry_(d.registry),
      backdrops_(d.panels, d.log, std::move(d.resourcePath)),
      onTaskbarEvent_(std::move(d.onTaskbarEvent)),
      pushPermissionStatuses_(std::move(d.pushPermissionStatuses)),
      onWebViewReady_(std::move(d.onWebViewReady)) {}

// Asks the store on each call, so a panel built after a settings change follows the new values.
const TaskbarSettings& PanelFactory::taskbarSettings() const {
    return settingsStore_.payload().taskbar;
}

Size PanelFactory::specSize(WindowCase windowCase) const {
    return registry_.spec(windowCase).defaultSize;
}

Result<PanelRef> PanelFactory::makeWindow(WindowCase windowCase, bool includeWebView) {
    // An empty PageOfPanel still means a page, with the default load handler and no shared
    // process; nullopt means no web view at all.
    return makePanel(windowCase, includeWebView ? std::optional<PageOfPanel>(PageOfPanel{}) : std::nullopt);
}

Result<PreparedFlyouts::Made> PanelFactory::makePreparedFlyout(
    WindowCase windowCase, const std::shared_ptr<WebView>& sharesProcessWith, PageLoaded onLoaded) {
    // Once its page has loaded, the panel is kept drawn while it waits, so that its opening shows
    // the page at once.
    auto panelOfPage = std::make_shared<std::weak_ptr<TaskbarEventForwardingPanel>>();
    // The load handler must exist before the panel does, so it reaches the panel through a shared
    // holder that is filled once makePanel returns. The holder is weak because the page may keep
    // this handler while the panel holds the page.
    PageLoaded loaded = [panelOfPage, onLoaded = std::move(onLoaded)](const std::shared_ptr<WebView>& webView) {
        // A panel that is already on screen needs no help to stay drawn. With the holder still
        // empty or the panel gone, this step is skipped, but the caller is told of the load all
        // the same.
        if (auto panel = panelOfPage->lock(); panel && !panel->panel().isVisible())
            panel->panel().keepDrawnWhileOut();
        if (onLoaded) onLoaded(webView);
    };
    auto made = makePanel(windowCase, PageOfPanel{std::move(loaded), sharesProcessWith});
    if (!made) return made.error();
    *panelOfPage = *made;
    // makePanel hands back only the panel, so the page is looked up again in its view tree.
    auto webView = firstWebView((*made)->panel());
    if (!webView) return makeError(std::string(kWindowUnavailable), "The panel holds no web view");
    return PreparedFlyouts::Made{*made, webView};
}

Result<PanelRef> PanelFactory::makePanel(WindowCase windowCase, const std::optional<PageOfPanel>& page) {
    const WindowSpec spec = registry_.spec(windowCase);
    const Rect contentRect{{0, 0}, spec.defaultSize};
    auto made = makePanelOfClass(windowCase, contentRect);
    if (!made) {
        logger_.error(fmt::format("panel for {} not made: {}", rawValue(windowCase), made.error().message));
        return made;
    }
    PanelRef panel = *made;
    // Pointer events are passed on for the taskbar alone; other kinds get no handler here.
    if (windowCase == WindowCase::taskbar) forwardTaskbarEvents(panel);
    configurePanel(panel->panel(), windowCase, spec);

    std::shared_ptr<View> webView;
    if (page) {
        auto view = makeWebViewFor(windowCase, contentRect, page->onLoaded, page->sharesProcessWith);
        if (!view) {
            logger_.error(
                fmt::format("web view for {} not made: {}", rawValue(windowCase), view.error().message));
            // The panel made above is held only by this function, so returning here drops it.
            return view.error();
        }
        webView = *view;
    }
    // Without a web view, kinds that have no placeholder yield null, and the panel then keeps the
    // content view it was created with.
    if (auto content = makeContentView(windowCase, contentRect, webView))
        panel->panel().setContentView(content);
    return panel;
}

Result<PanelRef> PanelFactory::makePanelOfClass(WindowCase windowCase, const Rect& contentRect) {
    // The class is fixed when the panel is made: a later change of the taskbar setting does not
    // alter panels that already exist.
    if (isNonActivating(windowCase, taskbarSettings().nonActivating)) {
        auto panel = NonActivatingPanel::create(panels_, contentRect, StyleMask::nonactivatingPanel);
        if (!panel) return panel.error();
        return PanelRef(*panel);
    }
    std::uint64_t style = StyleMask::borderless;
    if (windowCase == WindowCase::settings) style |= StyleMask::resizable;
    auto panel = KeyablePanel::create(panels_, contentRect, style);
    if (!panel) return panel.error();
    return PanelRef(*panel);
}

void PanelFactory::forwardTaskbarEvents(const PanelRef& panel) {
    // The panel stores this closure, so capturing the panel strongly would make it own itself.
    // Both pointers are locked for the length of the call.
    panel->onTaskbarEvent = [weakSelf = weak_from_this(),
                             weakPanel =
                                 std::weak_ptr<TaskbarEventForwardingPanel>(panel)](const Event& event) {
        auto self = weakSelf.lock();
        auto taskbarPanel = weakPanel.lock();
        if (self && taskbarPanel && self->onTaskbarEvent_) self->onTaskbarEvent_(event, taskbarPanel);
    };
}

void PanelFactory::configurePanel(Panel& panel, WindowCase windowCase, const WindowSpec& spec) {
    // Starts from the panel's current properties and writes the whole set back, so whatever is not
    // assigned here, such as the style mask of most kinds, keeps its value.
    PanelProperties p = panel.properties();
    p.appearance = Appearance::aqua;
    p.level = spec.level;
    p.opaque = false;
    p.backgroundColor = clearColor();
    p.hasShadow = windowCase != WindowCase::quickSettings;
    p.movableByWindowBackground = false;
    p.hidesOnDeactivate = false;
    p.acceptsMouseMovedEvents = true;
    // Kinds not named here keep the value the panel came with.
    switch (windowCase) {
        case WindowCase::taskbar:
        case WindowCase::taskbarAppWindows:
        case WindowCase::taskbarOverflow:
        case WindowCase::quickSettings: p.becomesKeyOnlyIfNeeded = false; break;
        default: break;
    }
    p.collectionBehavior = spec.collectionBehavior;
    p.titleHidden = true;
    p.titlebarAppearsTransparent = true;
    if (windowCase == WindowCase::settings) {
        p.title = "Settings";
        p.styleMask |= StyleMask::resizable;
        p.minSize = kSettingsMinimumSize;
        p.contentMinSize = kSettingsMinimumSize;
    }
    panel.setProperties(p);
}

Result<std::shared_ptr<View>> PanelFactory::makeWebViewFor(
    WindowCase windowCase, const Rect& bounds, PageLoaded onLoaded,
    const std::shared_ptr<WebView>& sharesProcessWith) {
    if (!webViewHost_) return makeError(std::string(kWindowUnavailable), "No web view host");
    // A caller's handler replaces the default one entirely, including the permission push and the
    // taskbar's scheduling of flyouts.
    if (!onLoaded) {
        onLoaded = [weak = weak_from_this(), windowCase](const std::shared_ptr<WebView>& loaded) {
            if (auto self = weak.lock()) self->webViewDidLoad(windowCase, loaded);
        };
    }
    auto webView = webViewHost_->makeWebView(windowCase, bridge_, std::move(onLoaded), sharesProcessWith);
    auto view = panels_.viewForWebView(webView);
    if (!view) return view.error();
    (*view)->setFrame(bounds);
    (*view)->setAutoresizingMask(kSizable);
    return *view;
}

void PanelFactory::webViewDidLoad(WindowCase windowCase, const std::shared_ptr<WebView>& webView) {
    // The statuses go into the page before the owner hears that it is ready, so the owner's
    // callback can count on the push having been made.
    if (pushPermissionStatuses_) pushPermissionStatuses_(*webView);
    if (onWebViewReady_) onWebViewReady_(windowCase, webView);
    if (windowCase == WindowCase::taskbar) prepareFlyoutsAfterTaskbarLoaded();
}

void PanelFactory::prepareFlyoutsAfterTaskbarLoaded() {
    // Null unless the dependencies asked for flyouts made ahead. With several taskbar pages, each
    // load comes through here and schedules the same three kinds again.
    if (!preparedFlyouts_) return;
    for (WindowCase kind : {WindowCase::start, WindowCase::search, WindowCase::quickSettings})
        preparedFlyouts_->prepareLater(kind, kPrepareAfterTaskbarDelay);
}

std::shared_ptr<View> PanelFactory::makeContentView(WindowCase windowCase, const Rect& bounds,
                                                    const std::shared_ptr<View>& webView) {
    if (!webView) {
        // Start and quick settings show a placeholder until their web view is added and loaded.
        if (windowCase == WindowCase::start) return StartPlaceholderView::make(backdrops_, bounds);
        if (windowCase == WindowCase::quickSettings)
            return QuickSettingsPlaceholderView::make(backdrops_, bounds);
        return nullptr;
    }
    // With a page present, the kinds fall into four groups: the taskbar's themed stack, a rounded
    // flyout, a flyout with square corners, and kinds whose web view is the whole content with no
    // backdrop.
    switch (windowCase) {
        case WindowCase::taskbar: return makeTaskbarContent(bounds, webView);
        case WindowCase::taskbarAppWindows:
        case WindowCase::taskbarOverflow:
        case WindowCase::start:
        case WindowCase::search:
        case WindowCase::calendar:
        case WindowCase::language: return makeFlyoutContent(bounds, webView, true);
        case WindowCase::quickSettings:
        case WindowCase::notifications: return makeFlyoutContent(bounds, webView, false);
        case WindowCase::tray:
        case WindowCase::securityDialog:
        case WindowCase::settings: return webView;
    }
    return webView;
}

std::shared_ptr<View> PanelFactory::makeTaskbarContent(const Rect& bounds,
                                                       const std::shared_ptr<View>& webView) {
    const TaskbarTheme theme = taskbarSettings().theme;
    auto container = panels_.makeView(bounds);
    container->setAutoresizingMask(kSizable);
    Color tint = taskbarTintDefaultColor();
    // Dock themes clip the container to rounded corners and leave out the image layer, so they
    // stack blur, tint and page; other themes stack image, blur, tint and page. Island dock gets
    // radius 16, macOS dock 22.
    if (theme == TaskbarTheme::islandDock || theme == TaskbarTheme::macosDock) {
        LayerStyle style = container->layerStyle();
        style.wantsLayer = true;
        style.cornerRadius = theme == TaskbarTheme::islandDock ? 16 : 22;
        style.continuousCorners = true;
        style.masksToBounds = true;
        container->setLayerStyle(style);
        tint = theme == TaskbarTheme::islandDock ? islandDockTintColor() : darkTintColor();
    } else {
        container->addSubview(TaskbarImageBackgroundView::make(backdrops_, bounds));
    }
    container->addSubview(TaskbarBlurBackgroundView::make(backdrops_, bounds));
    container->addSubview(TaskbarTintView::make(panels_, bounds, tint));
    // Runs before the page is added because makeWebViewFor has already given the page's view this
    // mask.
    for (const auto& layer : container->subviews()) layer->setAutoresizingMask(kSizable);
    container->addSubview(webView);
    return container;
}

std::shared_ptr<View> PanelFactory::makeFlyoutContent(const Rect& bounds,
                                                      const std::shared_ptr<View>& webView, bool rounded) {
    auto container = panels_.makeView(bounds);
    container->setAutoresizingMask(kSizable);
    if (rounded) {
        // Masking to bounds makes the radius cut the backdrop and the page as well, not just the
        // container's own layer.
        LayerStyle style = container->layerStyle();
        style.wantsLayer = true;
        style.cornerRadius = 16;
        style.masksToBounds = true;
        container->setLayerStyle(style);
    }
    // Backdrop layers go in before the page so that the page lies on top of them.
    addFlyoutBackdropLayers(backdrops_, *container);
    container->addSubview(webView);
    return container;
}

}  // namespace qvt
