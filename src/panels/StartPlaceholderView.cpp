/*
 * Makes the start placeholder from the shared backdrop alone, with no layer of its own.
 */
#include "panels/StartPlaceholderView.h"

#include "panels/PlaceholderLayers.h"

namespace qvt {

std::shared_ptr<View> StartPlaceholderView::make(BackdropContext& context, const Rect& frame) {
    return makePlaceholderLayers(context, frame, kIdentifier, kCornerRadius);
}

}  // namespace qvt
