// PlaceholderLayers: the flyout backdrop (the flyout picture, the blur and the default tint, each
// filling its container), which the flyouts' content and both loading placeholders share; the
// placeholders hold it in a rounded, clipping container.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

// Adds the flyout backdrop's layers to the container, sized to its bounds and following them.
void addFlyoutBackdropLayers(BackdropContext& context, View& container);

std::shared_ptr<View> makePlaceholderLayers(BackdropContext& context, const Rect& frame,
                                            std::string_view identifier, double cornerRadius);

}  // namespace qvt
