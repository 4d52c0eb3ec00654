/*
 * Paints a glass-like panel background by appending items to a Drawing. Within a rounded clip it
 * stacks a material, a tint, a diagonal highlight and optional noise; the border follows once the
 * clip is lifted. The colours are derived from the opacities of LiquidGlassBackground and the
 * colour scheme. The noise bitmap is random, made on first use and then shared by all later
 * drawings.
 */
#include "panels/menus/LiquidGlassBackground.h"

#include <mutex>
#include <random>

namespace qvt {

namespace {

// At four bytes a pixel, a 128 by 128 tile takes 65,536 bytes.
constexpr int kNoiseSide = 128;
constexpr double kNoiseScale = 0.8;

Color white(double alpha) {
    return {1, 1, 1, alpha};
}
Color black(double alpha) {
    return {0, 0, 0, alpha};
}

}  // namespace

// Calls randomByte once per pixel, row by row, so a caller with a fixed sequence gets the same
// image each time.
Bitmap makeNoiseImage(const std::function<std::uint8_t()>& randomByte) {
    Bitmap image{kNoiseSide, kNoiseSide, {}};
    image.premultipliedRGBA.resize(std::size_t(kNoiseSide) * kNoiseSide * 4);
    for (std::size_t pixel = 0; pixel < image.premultipliedRGBA.size(); pixel += 4) {
        // White at this alpha: premultiplied, each colour byte equals the alpha byte.
        std::uint8_t alpha = randomByte();
        image.premultipliedRGBA[pixel] = alpha;
        image.premultipliedRGBA[pixel + 1] = alpha;
        image.premultipliedRGBA[pixel + 2] = alpha;
        image.premultipliedRGBA[pixel + 3] = alpha;
    }
    return image;
}

std::shared_ptr<const Bitmap> noiseImage() {
    static std::once_flag once;
    static std::shared_ptr<const Bitmap> image;
    // Concurrent first calls wait here until the one image is made. It is const and never
    // replaced, so threads can read it without a lock.
    std::call_once(once, [] {
        std::random_device source;
        // Drawn as int because the standard does not allow this distribution for byte types; 0 to
        // 255 fits the cast below.
        std::uniform_int_distribution<int> byte(0, 255);
        image = std::make_shared<const Bitmap>(makeNoiseImage([&] { return std::uint8_t(byte(source)); }));
    });
    return image;
}

Color LiquidGlassBackground::tintColor(ColorScheme scheme) const {
    return scheme == ColorScheme::dark ? black(tintOpacity) : white(tintOpacity);
}

// Runs from white to black with a default Color between. An opacity of 0.2 gives white 0.2 and
// black 0.14 in the dark, and white 0.16 and black 0.05 in the light.
std::vector<Color> LiquidGlassBackground::highlightColors(ColorScheme scheme) const {
    bool dark = scheme == ColorScheme::dark;
    return {white(dark ? highlightOpacity : 0.8 * highlightOpacity), Color{},
            black(dark ? 0.7 * highlightOpacity : 0.25 * highlightOpacity)};
}

// The dark line on a light scheme is weakened: an opacity of 0.5 gives black at 0.3.
Color LiquidGlassBackground::borderColor(ColorScheme scheme) const {
    return scheme == ColorScheme::dark ? white(borderOpacity) : black(borderOpacity * 0.6);
}

void LiquidGlassBackground::draw(Drawing& drawing, const Rect& frame, ColorScheme scheme) const {
    auto& items = drawing.items;
    // Everything up to the matching PopClip is cut to the rounded shape, so the fills need no
    // corner radius of their own.
    items.push_back(PushClip{frame, cornerRadius});
    // The material takes its appearance from resolvedAppearance, while the tint, highlight and
    // border follow the scheme passed in.
    items.push_back(
        DrawShape{.frame = frame,
                  .fill = Paint{MaterialPaint{material, resolvedAppearance(scheme) == ColorScheme::dark}}});
    items.push_back(DrawShape{.frame = frame, .fill = Paint{tintColor(scheme)}});
    items.push_back(DrawShape{.frame = frame,
                              .fill = Paint{LinearGradient{highlightColors(scheme), {0, 0}, {1, 1}}},
                              .blendMode = BlendMode::overlay});
    // At zero the layer is left out altogether, and the noise image is not made on its account.
    if (noiseOpacity > 0) {
        items.push_back(DrawShape{.frame = frame,
                                  .fill = Paint{ImagePattern{noiseImage(), kNoiseScale}},
                                  .blendMode = BlendMode::overlay,
                                  .opacity = noiseOpacity});
    }
    items.push_back(PopClip{});
    // Stroked inside the edge: the shape is inset by half the line width.
    Rect border{{frame.minX() + 0.5, frame.minY() + 0.5}, {frame.width() - 1, frame.height() - 1}};
    // For a frame 100 wide starting at 0, the border runs from 0.5 to 99.5 and its line covers 0
    // to 1 and 99 to 100. The radius shrinks by the same 0.5 to stay parallel to the clip's
    // corners.
    items.push_back(DrawShape{.frame = border,
                              .cornerRadius = cornerRadius - 0.5,
                              .stroke = Paint{borderColor(scheme)},
                              .lineWidth = 1});
}

}  // namespace qvt
