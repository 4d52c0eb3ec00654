// QuickSettingsPlaceholderView: what quick settings shows while its web view loads: the flyout
// picture, the blur, the default tint and a dark overlay on top, in a rounded (16-point) clip. It
// takes clicks. The overlay is hidden once the page is ready.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

class QuickSettingsPlaceholderView {
public:
    static constexpr std::string_view kIdentifier = "QuickSettingsPlaceholderView";
    static constexpr std::string_view kOverlayIdentifier = "QuickSettingsPlaceholderView.overlayView";
    static constexpr double kCornerRadius = 16;

    static std::shared_ptr<View> make(BackdropContext& context, const Rect& frame);

    // The placeholder's top layer, or nothing when the view is no quick-settings placeholder.
    static std::shared_ptr<View> overlayView(const View& placeholder);
};

}  // namespace qvt
