/*
 * Builds the backdrop that flyouts and their loading placeholders have in common.
 * makePlaceholderLayers creates the rounded, clipping container and passes it to
 * addFlyoutBackdropLayers, which can also fill a container made elsewhere.
 */
#include "panels/PlaceholderLayers.h"

#include "panels/SearchImageBackgroundView.h"
#include "panels/TaskbarBlurBackgroundView.h"
#include "panels/TaskbarTintView.h"

namespace qvt {

std::shared_ptr<View> makePlaceholderLayers(BackdropContext& context, const Rect& frame,
                                            std::string_view identifier, double cornerRadius) {
    auto placeholder = context.panels.makeView(frame);
    placeholder->setIdentifier(std::string(identifier));
    // The style is read, changed and written back, so fields not named here keep their values.
    LayerStyle style = placeholder->layerStyle();
    style.wantsLayer = true;
    style.cornerRadius = cornerRadius;
    style.masksToBounds = true;
    placeholder->setLayerStyle(style);
    addFlyoutBackdropLayers(context, *placeholder);
    return placeholder;
}

void addFlyoutBackdropLayers(BackdropContext& context, View& container) {
    Rect bounds = container.bounds();
    // The order is the stacking order, since a later subview lies above an earlier one: picture,
    // then blur, then tint.
    for (auto layer :
         {SearchImageBackgroundView::make(context, bounds), TaskbarBlurBackgroundView::make(context, bounds),
          TaskbarTintView::make(context.panels, bounds)}) {
        layer->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
        container.addSubview(layer);
    }
}

}  // namespace qvt
