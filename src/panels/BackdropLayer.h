// BackdropLayer: the window server's blurred backdrop, built from private graphics classes found by
// name at run time. Where they do not exist (on this machine, always) every step answers nothing
// and the blur view falls back to the platform's visual-effect view.
//
//   auto layer = configureBackdropLayer(context);   // may be null
//   auto view = context.panels.makeView(frame, layer);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "panels/BackdropContext.h"
#include "platform/Panels.h"

namespace qvt {

inline constexpr double kBackdropBlurRadius = 64.0;
inline constexpr double kBackdropSaturation = 1.8;

// The first of "CABackdropLayer", "_CABackdropLayer", "NSBackdropLayer", "_NSBackdropLayer" that
// exists and is a layer class.
std::optional<std::string> backdropLayerClass(const RuntimeClasses& classes);

// "CAFilter", else "_CAFilter", whichever exists.
std::optional<std::string> backdropFilterClass(const RuntimeClasses& classes);

// A filter of that name with one number set under `key`; nothing when there is no filter class, it
// answers neither "filterWithName:" nor "filterWithType:", or it made no filter.
std::shared_ptr<RuntimeObject> makeBackdropFilter(RuntimeClasses& classes, std::string_view filterName,
                                                  std::string_view key, double value);

// A backdrop layer blurring (radius 64) and saturating (1.8) what lies behind the window, or
// nothing. Only the first call for a context logs (category "TaskbarBlur"), whatever its outcome.
std::shared_ptr<RuntimeObject> configureBackdropLayer(BackdropContext& context);

}  // namespace qvt
