#include "platform/linux/CairoDrawing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "platform/linux/CairoBackdrops.h"
#include "platform/linux/CairoTextLayouts.h"

namespace qvt::host {

namespace {

void roundedPath(cairo_t* cr, const Rect& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Cairo's pixels are premultiplied too, as native 32-bit words of alpha, red, green, blue.
SurfacePtr surfaceOf(const Bitmap& bitmap) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height),
                       &cairo_surface_destroy);
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t* p = &bitmap.premultipliedRGBA[(std::size_t(y) * bitmap.width + x) * 4];
            row[x] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// The picture's surface, made once for the last picture painted: the menus' glass repeats the
// same noise on every paint.
cairo_surface_t* surfaceFor(const std::shared_ptr<const Bitmap>& image) {
    thread_local std::shared_ptr<const Bitmap> lastImage;
    thread_local SurfacePtr lastSurface(nullptr, &cairo_surface_destroy);
    if (image != lastImage || !lastSurface) {
        lastSurface = surfaceOf(*image);
        lastImage = image;
    }
    return lastSurface.get();
}

// Sets the paint as the source; false when there is nothing to paint with.
bool setPaint(cairo_t* cr, const Paint& paint, const Rect& frame) {
    if (const auto* color = std::get_if<Color>(&paint)) {
        setColor(cr, *color);
        return true;
    }
    if (const auto* gradient = std::get_if<LinearGradient>(&paint)) {
        if (gradient->stops.empty()) return false;
        cairo_pattern_t* pattern = cairo_pattern_create_linear(
            frame.minX() + gradient->start.x * frame.width(),
            frame.minY() + gradient->start.y * frame.height(), frame.minX() + gradient->end.x * frame.width(),
            frame.minY() + gradient->end.y * frame.height());
        std::size_t n = gradient->stops.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Color& c = gradient->stops[i];
            double offset = n == 1 ? 0 : double(i) / double(n - 1);
            cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
        }
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    if (const auto* image = std::get_if<ImagePattern>(&paint)) {
        if (!image->image || image->image->width <= 0 || image->scale <= 0) return false;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surfaceFor(image->image));
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t matrix;
        cairo_matrix_init_scale(&matrix, 1 / image->scale, 1 / image->scale);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    const auto& material = std::get<MaterialPaint>(paint);
    // No blur of what lies behind: a wash close to the material's average.
    setColor(cr, material.isDarkAppearance ? Color{0.16, 0.16, 0.17, 0.9} : Color{0.95, 0.95, 0.96, 0.92});
    return true;
}

cairo_operator_t operatorFor(BlendMode mode) {
    return mode == BlendMode::overlay ? CAIRO_OPERATOR_OVERLAY : CAIRO_OPERATOR_OVER;
}

void paintShadow(cairo_t* cr, const DrawShape& shape) {
    if (!shape.shadow || shape.shadow->color.alpha <= 0) return;
    Rect moved = shape.frame;
    moved.origin.x += shape.shadow->offset.x;
    moved.origin.y += shape.shadow->offset.y;
    roundedPath(cr, moved, shape.cornerRadius);
    Color soft = shape.shadow->color;
    soft.alpha *= 0.5;
    setColor(cr, soft);
    cairo_fill(cr);
}

bool isWholePixel(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

// A tall rounded rectangle's stroke (a menu's border) between its corners is two columns of whole
// pixels; cairo's stroker would walk every row of it, so only the bands with the corners go
// through the stroker and the columns are filled as boxes, which gives the same pixels. False,
// with nothing painted, where the edges don't fall on whole pixels or the shape is too low.
bool strokeInBands(cairo_t* cr, const DrawShape& shape) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    if (user.xy != 0 || user.yx != 0 || user.xx <= 0 || user.yy <= 0) return false;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const Rect& r = shape.frame;
    const double half = shape.lineWidth / 2;
    const double radius = std::max(0.0, std::min({shape.cornerRadius, r.width() / 2, r.height() / 2}));
    // Device units, and whether each falls on a whole pixel.
    auto deviceX = [&](double x) {
        double y = 0;
        cairo_user_to_device(cr, &x, &y);
        return x;
    };
    auto deviceY = [&](double y) {
        double x = 0;
        cairo_user_to_device(cr, &x, &y);
        return y;
    };
    const double left = deviceX(r.minX() - half), leftInner = deviceX(r.minX() + half);
    const double rightInner = deviceX(r.maxX() - half), right = deviceX(r.maxX() + half);
    const double top = deviceY(r.minY() - half), bottom = deviceY(r.maxY() + half);
    for (double x : {left, leftInner, rightInner, right}) {
        if (!isWholePixel(x * scaleX + offsetX)) return false;
    }
    for (double y : {top, bottom}) {
        if (!isWholePixel(y * scaleY + offsetY)) return false;
    }
    // Bands of whole pixels holding the corners, a pixel to spare.
    const double onePixel = 1 / scaleY;
    const double topBandEnd =
        (std::ceil((deviceY(r.minY() + radius + half) * scaleY + offsetY)) + 1 - offsetY) / scaleY;
    const double bottomBandStart =
        (std::floor((deviceY(r.maxY() - radius - half) * scaleY + offsetY)) - 1 - offsetY) / scaleY;
    if (bottomBandStart - topBandEnd < 8 * onePixel || leftInner >= rightInner) return false;

    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, left, top, right - left, topBandEnd - top);
    cairo_rectangle(cr, left, bottomBandStart, right - left, bottom - bottomBandStart);
    cairo_clip(cr);
    cairo_set_matrix(cr, &user);
    roundedPath(cr, r, shape.cornerRadius);
    cairo_set_line_width(cr, shape.lineWidth);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, left, topBandEnd, leftInner - left, bottomBandStart - topBandEnd);
    cairo_rectangle(cr, rightInner, topBandEnd, right - rightInner, bottomBandStart - topBandEnd);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

void paintParts(cairo_t* cr, const DrawShape& shape) {
    paintShadow(cr, shape);
    if (shape.fill && setPaint(cr, *shape.fill, shape.frame)) {
        roundedPath(cr, shape.frame, shape.cornerRadius);
        cairo_fill(cr);
    }
    if (shape.stroke && setPaint(cr, *shape.stroke, shape.frame)) {
        if (std::holds_alternative<Color>(*shape.stroke) && strokeInBands(cr, shape)) return;
        roundedPath(cr, shape.frame, shape.cornerRadius);
        cairo_set_line_width(cr, shape.lineWidth);
        cairo_stroke(cr);
    }
}

// A translucent shape that is only a fill (the glass's noise): its paint is blended through the
// shape as a mask at the shape's opacity, without a layer of its own.
bool paintTranslucentFill(cairo_t* cr, const DrawShape& shape) {
    if (shape.stroke || (shape.shadow && shape.shadow->color.alpha > 0) || !shape.fill) return false;
    if (!setPaint(cr, *shape.fill, shape.frame)) return true;
    roundedPath(cr, shape.frame, shape.cornerRadius);
    cairo_clip(cr);
    cairo_set_operator(cr, operatorFor(shape.blendMode));
    cairo_paint_with_alpha(cr, shape.opacity);
    return true;
}

// A translucent shape is one layer: its parts are drawn over one another, and the layer is blended
// with what lies below at the shape's opacity and in its blend mode.
void paintShape(cairo_t* cr, const DrawShape& shape) {
    cairo_save(cr);
    if (shape.opacity >= 1) {
        cairo_set_operator(cr, operatorFor(shape.blendMode));
        paintParts(cr, shape);
    } else if (shape.opacity > 0 && !paintTranslucentFill(cr, shape)) {
        cairo_push_group(cr);
        paintParts(cr, shape);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, operatorFor(shape.blendMode));
        cairo_paint_with_alpha(cr, shape.opacity);
    }
    cairo_restore(cr);
}

TextLine lineOf(const DrawText& text) {
    return {text.frame, text.text, text.fontSize, text.weight, text.color, false};
}

// The glyph that stands in for the symbol, centred in its frame; nothing when none does.
std::optional<TextLine> lineOf(const DrawSymbol& symbol) {
    std::string glyph = symbolGlyph(symbol.name);
    if (glyph.empty()) return std::nullopt;
    return TextLine{symbol.frame, std::move(glyph), symbol.pointSize, symbol.weight, symbol.color, true};
}

void paintSymbol(cairo_t* cr, CairoTextLayouts& texts, const DrawSymbol& symbol) {
    if (auto line = lineOf(symbol)) return texts.show(cr, *line);
    cairo_save(cr);
    setColor(cr, symbol.color);
    cairo_arc(cr, symbol.frame.midX(), symbol.frame.midY(), 3, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

void paintItems(cairo_t* cr, std::span<const DrawItem> items) {
    CairoTextLayouts* texts = nullptr;
    auto textLayouts = [&]() -> CairoTextLayouts& {
        if (!texts) {
            texts = &CairoTextLayouts::forThisThread();
            texts->follow(cr);
        }
        return *texts;
    };
    int clips = 0;
    for (const auto& item : items) {
        if (const auto* shape = std::get_if<DrawShape>(&item)) {
            paintShape(cr, *shape);
        } else if (const auto* text = std::get_if<DrawText>(&item)) {
            textLayouts().show(cr, lineOf(*text));
        } else if (const auto* symbol = std::get_if<DrawSymbol>(&item)) {
            paintSymbol(cr, textLayouts(), *symbol);
        } else if (const auto* clip = std::get_if<PushClip>(&item)) {
            cairo_save(cr);
            roundedPath(cr, clip->frame, clip->cornerRadius);
            cairo_clip(cr);
            ++clips;
        } else if (clips > 0) {
            cairo_restore(cr);
            --clips;
        }
    }
    while (clips-- > 0) cairo_restore(cr);
}

}  // namespace

// Each glyph is one the DejaVu fonts have, so no symbol draws as a missing-glyph box.
std::string symbolGlyph(const std::string& name) {
    static const std::map<std::string, std::string> glyphs{
        {"gearshape", "\u2699"},
        {"power", "\u2299"},
        {"arrow.clockwise", "\u21BB"},
        {"checkmark", "\u2713"},
        {"folder", "\u25A4"},
        {"xmark.square", "\u2612"},
        {"minus.square", "\u229F"},
        {"pin.fill", "\u26B2"},
        {"pin.slash", "\u2300"},
        {"bolt.fill", "\u26A1"},
        {"lock.rectangle", "\u25A3"},
        {"plus.rectangle.on.rectangle", "\u229E"},
        {"rectangle.on.rectangle", "\u2750"},
        {"arrow.up.forward.square", "\u2197"},
        {"waveform.path.ecg", "\u223F"},
        {"rectangle.expand.vertical", "\u21D5"},
        {"rectangle.compress.vertical", "\u2195"},
    };
    auto it = glyphs.find(name);
    return it == glyphs.end() ? std::string() : it->second;
}

void prepareDrawing(cairo_t* cr, const Drawing& drawing) {
    CairoBackdrops::forThisThread().prepare(cr, drawing, &paintItems);
    CairoTextLayouts& texts = CairoTextLayouts::forThisThread();
    texts.followUnlessFollowing(cr);
    for (const auto& item : drawing.items) {
        if (const auto* text = std::get_if<DrawText>(&item)) {
            texts.prepare(lineOf(*text));
        } else if (const auto* symbol = std::get_if<DrawSymbol>(&item)) {
            if (auto line = lineOf(*symbol)) texts.prepare(*line);
        }
    }
}

void paintDrawing(cairo_t* cr, const Drawing& drawing, BackdropReuse reuse) {
    std::span<const DrawItem> items(drawing.items);
    if (reuse == BackdropReuse::keptPixels) {
        items = items.subspan(CairoBackdrops::forThisThread().paint(cr, drawing, &paintItems));
    }
    paintItems(cr, items);
}

}  // namespace qvt::host
