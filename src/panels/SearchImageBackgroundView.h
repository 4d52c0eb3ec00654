// SearchImageBackgroundView: the picture behind the blur of the flyouts, "WebUI/fake-blur/search_start.png"
// from the application's resources. Clicks pass through it; without the picture it is transparent.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackgroundPictureView.h"

namespace qvt {

class SearchImageBackgroundView {
public:
    static constexpr std::string_view kIdentifier = "SearchImageBackgroundView";
    static constexpr std::string_view kPicturePath = "WebUI/fake-blur/search_start.png";

    static std::shared_ptr<View> make(BackdropContext& context, const Rect& frame) {
        return BackgroundPictureView::make(
            context, frame,
            {kIdentifier, kPicturePath, "SearchBackground", "Search background image missing",
             &BackdropContext::searchPictureMissingLogged});
    }
};

}  // namespace qvt
