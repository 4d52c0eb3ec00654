// TaskbarImageBackgroundView: the picture behind the blur of the taskbar's themes that sit on the screen's
// edge, "WebUI/fake-blur/taskbar-bg.png" from the application's resources. Clicks pass through it; without
// the picture it is transparent.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackgroundPictureView.h"

namespace qvt {

class TaskbarImageBackgroundView {
public:
    static constexpr std::string_view kIdentifier = "TaskbarImageBackgroundView";
    static constexpr std::string_view kPicturePath = "WebUI/fake-blur/taskbar-bg.png";

    static std::shared_ptr<View> make(BackdropContext& context, const Rect& frame) {
        return BackgroundPictureView::make(
            context, frame,
            {kIdentifier, kPicturePath, "TaskbarBackground", "Taskbar background image missing",
             &BackdropContext::taskbarPictureMissingLogged});
    }
};

}  // namespace qvt
