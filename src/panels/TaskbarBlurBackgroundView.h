// TaskbarBlurBackgroundView: the blur behind a panel's web view. It draws with the window server's
// backdrop layer when the private classes exist, and always carries the platform's visual-effect
// view (HUD material) on top of it, which is what shows where the private classes are missing.
// Clicks pass through it.
//
//   container->addSubview(TaskbarBlurBackgroundView::make(context, bounds));
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

class TaskbarBlurBackgroundView {
public:
    static constexpr std::string_view kIdentifier = "TaskbarBlurBackgroundView";
    static constexpr std::string_view kFallbackIdentifier = "TaskbarBlurBackgroundView.fallbackView";
    // The visual-effect view's settings: HUD window material, blending within the window, always
    // active, not emphasized.
    static constexpr VisualEffect kFallbackEffect{
        .material = 13, .blendingMode = 1, .state = 1, .isEmphasized = false};

    static std::shared_ptr<View> make(BackdropContext& context, const Rect& frame);

    // Adds the visual-effect view filling the blur view, unless it has one already. The first one
    // made for a context is logged.
    static void installFallbackView(BackdropContext& context, View& blurView);

    // The blur view's visual-effect view, or nothing.
    static std::shared_ptr<View> fallbackView(const View& blurView);
};

}  // namespace qvt
