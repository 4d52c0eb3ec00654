// PlaceholderLayers: the layers both loading placeholders share: a rounded, clipping container
// holding the flyout picture, the blur and the default tint, each filling it.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

std::shared_ptr<View> makePlaceholderLayers(BackdropContext& context, const Rect& frame,
                                            std::string_view identifier, double cornerRadius);

}  // namespace qvt
