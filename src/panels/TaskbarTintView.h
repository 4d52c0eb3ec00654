// TaskbarTintView: a click-through layer of one translucent colour over the blur, which gives each
// theme its shade.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "panels/BackdropColors.h"
#include "platform/Panels.h"

namespace qvt {

class TaskbarTintView {
public:
    static constexpr std::string_view kIdentifier = "TaskbarTintView";

    static std::shared_ptr<View> make(Panels& panels, const Rect& frame,
                                      Color tint = taskbarTintDefaultColor()) {
        auto view = panels.makeView(frame);
        view->setIdentifier(std::string(kIdentifier));
        LayerStyle style = view->layerStyle();
        style.wantsLayer = true;
        style.backgroundColor = tint;
        view->setLayerStyle(style);
        view->setClickThrough(true);
        return view;
    }

    // The colour a tint view fills itself with.
    static std::optional<Color> tintColor(const View& view) { return view.layerStyle().backgroundColor; }
};

}  // namespace qvt
