/*
 * Builds the blur layer of a backdrop as a click-through view. The view is backed by the layer
 * from configureBackdropLayer when there is one, and in either case holds a visual effect view as
 * a subview. With a backdrop layer, each layout passes the view's current bounds and window scale
 * on to it.
 */
#include "panels/TaskbarBlurBackgroundView.h"

#include "panels/BackdropLayer.h"

namespace qvt {

std::shared_ptr<View> TaskbarBlurBackgroundView::make(BackdropContext& context, const Rect& frame) {
    auto backdrop = configureBackdropLayer(context);
    auto view = context.panels.makeView(frame, backdrop);
    view->setIdentifier(std::string(kIdentifier));
    LayerStyle style = view->layerStyle();
    style.wantsLayer = true;
    style.backgroundColor = clearColor();
    style.masksToBounds = true;
    style.redrawOnBoundsChange = true;
    view->setLayerStyle(style);
    view->setClickThrough(true);
    installFallbackView(context, *view);

    // The backdrop layer must know the area it blurs and the window's scale; a plain layer needs
    // neither.
    if (backdrop) {
        // The view holds this callback, so capturing the view strongly would make a cycle and keep
        // it alive for good.
        view->setOnLayout(
            [weakView = std::weak_ptr<View>(view), weakLayer = std::weak_ptr<RuntimeObject>(backdrop)] {
                auto view = weakView.lock();
                auto layer = weakLayer.lock();
                if (!view || !layer) return;
                layer->setValue("backdropRect", view->bounds());
                // Outside a window there is no scale to read, so the layer keeps the one it has.
                if (auto window = view->window()) layer->setValue("scale", window->backingScaleFactor());
            });
    }
    return view;
}

void TaskbarBlurBackgroundView::installFallbackView(BackdropContext& context, View& blurView) {
    // Calling this again on the same view adds no second effect view.
    if (fallbackView(blurView)) return;
    // The flag lives in the context, so the message is logged once for all blur views sharing it.
    if (!context.visualEffectFallbackLogged) {
        context.visualEffectFallbackLogged = true;
        Logger(context.log, "TaskbarBlur").info("Using NSVisualEffectView for taskbar blur.");
    }
    auto effect = context.panels.makeVisualEffectView(blurView.bounds(), kFallbackEffect);
    effect->setIdentifier(std::string(kFallbackIdentifier));
    LayerStyle style = effect->layerStyle();
    style.wantsLayer = true;
    style.backgroundColor = clearColor();
    style.masksToBounds = true;
    effect->setLayerStyle(style);
    // Only the backdrop layer is updated on layout; the effect view follows size changes through
    // this mask.
    effect->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    blurView.addSubview(effect);
}

// Looks at direct subviews only, which is where installFallbackView puts the effect view.
std::shared_ptr<View> TaskbarBlurBackgroundView::fallbackView(const View& blurView) {
    for (const auto& sub : blurView.subviews()) {
        if (sub->identifier() == kFallbackIdentifier) return sub;
    }
    return nullptr;
}

}  // namespace qvt
