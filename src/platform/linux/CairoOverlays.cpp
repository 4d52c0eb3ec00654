/*
 * Paints a clipped group of shapes, taking the blending of plain overlay layers out of cairo's
 * hands. paintGroupWithOverlays walks the group in order: a shape that fails isOverlayLayer goes
 * to paintItems inside its own clip and pop, while an overlay layer has its corner rows painted by
 * paintRows and the rows between them blended by overlayRows. Both routes write to the same
 * pixels, one through cairo and one straight into memory, so the flush and mark_dirty calls around
 * the direct writes must stay.
 */
#include "platform/linux/CairoOverlays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/linux/OverlayBlend.h"
#include "platform/linux/PixelLoops.h"

namespace qvt::host {

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

bool isWhole(double value) {
    // The tolerance absorbs rounding in size times scale: 34 points at 1.5 give 51 and pass, 33
    // points give 49.5 and fail.
    return std::abs(value - std::round(value)) < 1e-6;
}

// A layer painted through the clip over the whole clip, in the overlay mode, with nothing else.
bool isOverlayLayer(const DrawShape& shape, const PushClip& clip) {
    // Equal frames and a radius no larger than the clip's mean the shape spans every row between
    // the clip's corners from edge to edge, which is what lets overlayRows blend whole rows.
    return shape.blendMode == BlendMode::overlay && shape.fill && !shape.stroke &&
           !(shape.shadow && shape.shadow->color.alpha > 0) && shape.opacity > 0 &&
           shape.frame == clip.frame && shape.cornerRadius <= clip.cornerRadius;
}

void paintClipped(cairo_t* cr, const PushClip& clip, const DrawShape& shape, const PaintItems& paintItems) {
    const DrawItem items[] = {clip, shape, PopClip{}};
    paintItems(cr, items);
}

// Paints the shape through the clip in pixel rows [top, bottom) only.
void paintRows(cairo_t* cr, int width, int top, int bottom, const PushClip& clip, const DrawShape& shape,
               const PaintItems& paintItems) {
    if (bottom <= top) return;
    cairo_save(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // The rectangle is in device pixels, so the scale is lifted while the clip is set; the clip
    // keeps its place once the matrix is back.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, 0, top, width, bottom - top);
    cairo_clip(cr);
    cairo_set_matrix(cr, &matrix);
    paintClipped(cr, clip, shape, paintItems);
    cairo_restore(cr);
}

// Blends the overlay layer in rows [top, bottom), where the clip covers every pixel.
// Rows of the layer painted at a time: a strip stays in the cache between painting and blending.
constexpr int kStripRows = 128;

void overlayRows(cairo_surface_t* pixels, int top, int bottom, double scaleX, double scaleY,
                 const PushClip& clip, DrawShape shape, const PaintItems& paintItems) {
    const int width = cairo_image_surface_get_width(pixels);
    SurfacePtr layer(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, kStripRows),
                     &cairo_surface_destroy);
    // The opacity moves from the shape to overlayPixels. Left in both places it would count twice.
    const double opacity = shape.opacity;
    shape.blendMode = BlendMode::normal;
    shape.opacity = 1;
    // Drawing that cairo still holds back, such as the corner rows, must reach memory before the
    // loop reads and changes it.
    cairo_surface_flush(pixels);
    unsigned char* to = cairo_image_surface_get_data(pixels);
    const int toStride = cairo_image_surface_get_stride(pixels);
    unsigned char* from = cairo_image_surface_get_data(layer.get());
    const int fromStride = cairo_image_surface_get_stride(layer.get());
    for (int strip = top; strip < bottom; strip += kStripRows) {
        const int rows = std::min(kStripRows, bottom - strip);
        // The layer is reused for each strip, and normal mode would paint onto the previous
        // strip's pixels if they stayed.
        std::memset(from, 0, std::size_t(fromStride) * kStripRows);
        cairo_surface_mark_dirty(layer.get());
        cairo_t* cr = cairo_create(layer.get());
        // Moves the strip's first row to row 0 of the layer. At scale 2 with strips starting at
        // rows 20 and 148, a point 100 below the clip's top is pixel row 200, so row 52 of the
        // second strip.
        cairo_translate(cr, 0, -strip);
        cairo_scale(cr, scaleX, scaleY);
        cairo_translate(cr, -clip.frame.minX(), -clip.frame.minY());
        paintClipped(cr, clip, shape, paintItems);
        cairo_destroy(cr);
        cairo_surface_flush(layer.get());
        for (int row = 0; row < rows; ++row) {
            overlayPixels(reinterpret_cast<std::uint32_t*>(to + std::size_t(strip + row) * toStride),
                          reinterpret_cast<const std::uint32_t*>(from + std::size_t(row) * fromStride), width,
                          opacity);
        }
    }
    cairo_surface_mark_dirty(pixels);
}

}  // namespace

// Written so that the compiler can blend several pixels at once.
QVT_PIXEL_LOOP void overlayPixels(std::uint32_t* destination, const std::uint32_t* source, int count,
                                  double opacity) {
    const std::uint32_t mask = maskByte(opacity);
    for (int i = 0; i < count; ++i) destination[i] = overlayPixel(source[i], destination[i], mask);
}

void paintGroupWithOverlays(cairo_t* cr, cairo_surface_t* pixels, std::span<const DrawItem> group,
                            double scaleX, double scaleY, const PaintItems& paintItems) {
    // The group must start with its clip and hold only shapes up to its last item, as std::get
    // throws on another kind. The last item is skipped because paintClipped adds its own pop.
    const PushClip& clip = std::get<PushClip>(group.front());
    const int width = cairo_image_surface_get_width(pixels);
    const int height = cairo_image_surface_get_height(pixels);
    // Whole-pixel edges leave every pixel between the corners fully inside the clip.
    if (!isWhole(clip.frame.width() * scaleX) || !isWhole(clip.frame.height() * scaleY)) {
        paintItems(cr, group);
        return;
    }
    const double radius =
        std::max(0.0, std::min({clip.cornerRadius, clip.frame.width() / 2, clip.frame.height() / 2}));
    // Rounds up to whole rows: radius 6.5 at scale 1 gives 7. The small subtraction keeps a
    // product a hair above 15 from becoming 16, and the cap at half the height stops the two
    // corner bands from overlapping and blending shared rows twice.
    const int corner = std::min(height / 2, int(std::ceil(radius * scaleY - 1e-6)));
    for (std::size_t i = 1; i + 1 < group.size(); ++i) {
        const auto& shape = std::get<DrawShape>(group[i]);
        if (!isOverlayLayer(shape, clip)) {
            paintClipped(cr, clip, shape, paintItems);
            continue;
        }
        paintRows(cr, width, 0, corner, clip, shape, paintItems);
        paintRows(cr, width, height - corner, height, clip, shape, paintItems);
        if (height - corner > corner)
            overlayRows(pixels, corner, height - corner, scaleX, scaleY, clip, shape, paintItems);
    }
}

}  // namespace qvt::host
