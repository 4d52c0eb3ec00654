/*
 * Sets up a plain view from the panels as a picture holder: the picture is loaded once, while the
 * view is made, and becomes the contents of its layer. Afterwards only the layer's scale changes,
 * through two hooks that run on layout and on a move to a window.
 */
#include "panels/BackgroundPictureView.h"

#include <fmt/format.h>

namespace qvt {

namespace {

std::shared_ptr<const LayerImage> loadPicture(BackdropContext& context,
                                              const BackgroundPictureView::Picture& picture) {
    if (!context.resourcePath.empty()) {
        auto image = context.panels.loadImage(context.resourcePath + "/" + std::string(picture.relativePath));
        if (image) return *image;
    }
    // Reached both for an empty resource path and for a failed load. The flag belongs to the
    // context and is picked by the picture, so each flag silences only the pictures that name it.
    if (!(context.*picture.missingLogged)) {
        context.*picture.missingLogged = true;
        Logger(context.log, std::string(picture.logCategory))
            .error(fmt::format("{} at {}", picture.missingMessage, picture.relativePath));
    }
    return nullptr;
}

// The picture is drawn at the pixel density of the screen the panel is on.
void matchWindowScale(View& view) {
    auto window = view.window();
    if (!window) return;
    LayerStyle style = view.layerStyle();
    style.contentsScale = window->backingScaleFactor();
    view.setLayerStyle(style);
}

}  // namespace

std::shared_ptr<View> BackgroundPictureView::make(BackdropContext& context, const Rect& frame,
                                                  const Picture& picture) {
    auto view = context.panels.makeView(frame);
    view->setIdentifier(std::string(picture.identifier));
    LayerStyle style = view->layerStyle();
    style.wantsLayer = true;
    style.backgroundColor = clearColor();
    style.masksToBounds = true;
    style.contentsGravity = ContentsGravity::resizeAspectFill;
    style.redrawOnBoundsChange = true;
    style.contents = loadPicture(context, picture);
    view->setLayerStyle(style);
    view->setClickThrough(true);
    matchWindowScale(*view);
    // The view stores this closure itself, so a strong pointer here would form a cycle and the
    // view would never be freed.
    auto rescale = [weak = std::weak_ptr<View>(view)] {
        if (auto view = weak.lock()) matchWindowScale(*view);
    };
    view->setOnLayout(rescale);
    view->setOnMovedToWindow(rescale);
    return view;
}

}  // namespace qvt
