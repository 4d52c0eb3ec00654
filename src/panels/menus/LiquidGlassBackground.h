// LiquidGlassBackground: the rounded glass surface behind the taskbar's native menu: the platform's
// translucent material, a tint, a diagonal highlight, a fine noise texture and a thin border, each
// following the light or dark colour scheme.
//
//   LiquidGlassBackground glass{.cornerRadius = 12, .borderOpacity = 0.12, .noiseOpacity = 0.04,
//                               .tintOpacity = 0.12, .highlightOpacity = 0.1};
//   glass.draw(drawing, {{0, 0}, {240, 209}}, ColorScheme::light);
//
// The noise texture is one 128 x 128 picture made once per process (makeNoiseImage): white whose
// strength varies from pixel to pixel, stored with its colour multiplied by its alpha so no
// colour byte exceeds its alpha byte. Thread affinity: main queue (the texture is made once,
// safely, from any thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Drawing.h"

namespace qvt {

enum class ColorScheme { light, dark };

// A 128 x 128 noise picture; `randomByte` gives each pixel's alpha.
Bitmap makeNoiseImage(const std::function<std::uint8_t()>& randomByte);
// The process's noise picture, made on first use from the system's random source.
std::shared_ptr<const Bitmap> noiseImage();

struct LiquidGlassBackground {
    double cornerRadius = 12;
    int material = 13;
    double borderOpacity = 0.12;
    double noiseOpacity = 0.04;
    double tintOpacity = 0.12;
    double highlightOpacity = 0.1;
    // Forces the appearance of the material layer only; nothing follows the colour scheme.
    std::optional<ColorScheme> appearance;

    ColorScheme resolvedAppearance(ColorScheme scheme) const { return appearance.value_or(scheme); }
    Color tintColor(ColorScheme scheme) const;
    std::vector<Color> highlightColors(ColorScheme scheme) const;
    Color borderColor(ColorScheme scheme) const;

    // Appends the layers, back to front, clipped to the rounded frame, and the border over them.
    void draw(Drawing& drawing, const Rect& frame, ColorScheme scheme) const;
};

}  // namespace qvt
