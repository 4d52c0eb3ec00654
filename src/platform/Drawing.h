// Drawing: what a view draws by itself, as a list of simple shapes, texts and symbols painted in
// order, first at the back. The native menus describe their look this way; the simulated Mac keeps
// the list for tests to read, the host paints it with cairo.
//
//   auto drawing = std::make_shared<Drawing>();
//   drawing->size = {240, 209};
//   drawing->items.push_back(DrawShape{.frame = {{0, 0}, {240, 209}}, .cornerRadius = 12,
//                                      .fill = Paint{Color{1, 1, 1, 0.12}}});
//   view->setDrawing(drawing);
//
// Coordinates are points inside the view with the origin at its top left, as menus are laid out
// from the top. Colours are sRGB (WebView.h). Thread affinity: values only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Geometry.h"
#include "platform/WebView.h"

namespace qvt {

// A picture in memory: rows from the top, four bytes a pixel in the order red, green, blue, alpha,
// with the colour already multiplied by alpha (so no colour byte is above its alpha byte).
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> premultipliedRGBA;
};

// A gradient along the line from `start` to `end`, given in fractions of the shape's frame
// ((0, 0) its top left, (1, 1) its bottom right); the stops are spread evenly.
struct LinearGradient {
    std::vector<Color> stops;
    Point start{0, 0};
    Point end{0, 1};
    bool operator==(const LinearGradient&) const = default;
};

// A picture repeated over the shape, each copy `scale` times its pixel size in points.
struct ImagePattern {
    std::shared_ptr<const Bitmap> image;
    double scale = 1;
    bool operator==(const ImagePattern&) const = default;
};

// Stands for the platform's translucent material behind the window; adapters without one paint
// a wash of their own.
struct MaterialPaint {
    int material = 13;
    bool isDarkAppearance = false;
    bool operator==(const MaterialPaint&) const = default;
};

using Paint = std::variant<Color, LinearGradient, ImagePattern, MaterialPaint>;

enum class BlendMode { normal, overlay };

struct DrawShadow {
    Color color;
    double radius = 0;
    Point offset;
    bool operator==(const DrawShadow&) const = default;
};

// A rectangle, rounded when the radius is above 0 (continuous corners are drawn as circular ones
// where the platform has no squircle).
struct DrawShape {
    Rect frame;
    double cornerRadius = 0;
    std::optional<Paint> fill;
    std::optional<Paint> stroke;
    double lineWidth = 1;
    BlendMode blendMode = BlendMode::normal;
    double opacity = 1;
    std::optional<DrawShadow> shadow;
    bool operator==(const DrawShape&) const = default;
};

enum class FontWeight { regular, medium, semibold, bold };

// One line of text, vertically centred in its frame and starting at its left edge.
struct DrawText {
    Rect frame;
    std::string text;
    double fontSize = 13;
    FontWeight weight = FontWeight::regular;
    Color color;
    bool operator==(const DrawText&) const = default;
};

// A named system symbol centred in its frame; adapters without the symbol font draw a small glyph
// of their own that keeps the colour.
struct DrawSymbol {
    Rect frame;
    std::string name;
    double pointSize = 15;
    FontWeight weight = FontWeight::regular;
    Color color;
    bool operator==(const DrawSymbol&) const = default;
};

// Everything after it, up to the matching pop, is clipped to a rounded rectangle.
struct PushClip {
    Rect frame;
    double cornerRadius = 0;
    bool operator==(const PushClip&) const = default;
};
struct PopClip {
    bool operator==(const PopClip&) const = default;
};

using DrawItem = std::variant<DrawShape, DrawText, DrawSymbol, PushClip, PopClip>;

struct Drawing {
    Size size;
    std::vector<DrawItem> items;
};

}  // namespace qvt
