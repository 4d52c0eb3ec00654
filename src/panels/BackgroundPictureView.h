// BackgroundPictureView: a click-through view showing one picture from the application's resources,
// filling its bounds with the picture's aspect kept (cropping what does not fit) at the window's
// scale. A picture that cannot be loaded leaves the view transparent and is logged once per context.
// TaskbarImageBackgroundView and SearchImageBackgroundView are this view with their pictures.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

class BackgroundPictureView {
public:
    struct Picture {
        std::string_view identifier;    // the view's identifier
        std::string_view relativePath;  // inside the resource folder
        std::string_view logCategory;
        std::string_view missingMessage;  // followed by " at " and the relative path
        bool BackdropContext::*missingLogged;
    };

    static std::shared_ptr<View> make(BackdropContext& context, const Rect& frame, const Picture& picture);
};

}  // namespace qvt
