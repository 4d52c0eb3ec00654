/*
 * Puts a dark overlay over the shared flyout backdrop and finds it again later by identifier. No
 * pointer to the overlay is kept: make names both views, and overlayView relies on those names.
 */
#include "panels/QuickSettingsPlaceholderView.h"

#include "panels/BackdropColors.h"
#include "panels/PlaceholderLayers.h"

namespace qvt {

std::shared_ptr<View> QuickSettingsPlaceholderView::make(BackdropContext& context, const Rect& frame) {
    auto placeholder = makePlaceholderLayers(context, frame, kIdentifier, kCornerRadius);
    // The overlay is a child, so it takes the placeholder's bounds, not its frame, which is in the
    // parent's coordinates.
    auto overlay = context.panels.makeView(placeholder->bounds());
    overlay->setIdentifier(std::string(kOverlayIdentifier));
    LayerStyle style = overlay->layerStyle();
    style.wantsLayer = true;
    style.cornerRadius = kCornerRadius;
    style.masksToBounds = true;
    style.backgroundColor = quickSettingsOverlayColor();
    overlay->setLayerStyle(style);
    overlay->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    // Added after the backdrop layers, so that it darkens all of them.
    placeholder->addSubview(overlay);
    return placeholder;
}

std::shared_ptr<View> QuickSettingsPlaceholderView::overlayView(const View& placeholder) {
    // The caller may pass a view of another kind, which is turned away here by its identifier.
    if (placeholder.identifier() != kIdentifier) return nullptr;
    for (const auto& sub : placeholder.subviews()) {
        if (sub->identifier() == kOverlayIdentifier) return sub;
    }
    return nullptr;
}

}  // namespace qvt
