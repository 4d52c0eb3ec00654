// StartPlaceholderView: what the start menu shows while its web view loads: the flyout picture, the
// blur and the default tint in a rounded (16-point) clip. Unlike its layers it takes clicks, so
// nothing behind the half-built menu reacts to them.
#pragma once

#include <memory>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

class StartPlaceholderView {
public:
    static constexpr std::string_view kIdentifier = "StartPlaceholderView";
    static constexpr double kCornerRadius = 16;

    static std::shared_ptr<View> make(BackdropContext& context, const Rect& frame);
};

}  // namespace qvt
