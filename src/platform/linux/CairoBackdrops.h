// CairoBackdrops: the pixels of a drawing's backdrop, kept between frames. A drawing that opens
// with a clipped group of shapes (a menu's glass: material, tint, highlight and noise blended over
// one another) repaints that group unchanged on every hover, press and show of the same menu;
// blending it costs far more than copying it, so it is painted once into an image and copied after.
//
//   CairoBackdrops& backdrops = CairoBackdrops::forThisThread();
//   std::size_t painted = backdrops.paint(cr, drawing, paintItems);  // items [0, painted) are done
//
// Copying the image gives the same pixels as painting the group's shapes one by one onto a clear
// target, as the menus' panels are; it needs the target's pixels aligned with the group's frame
// (a transform of scale and whole-pixel moves), and paints nothing from kept pixels otherwise.
// Thread affinity: each thread has its own.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/Drawing.h"

namespace qvt::host {

class CairoBackdrops {
public:
    using PaintItems = std::function<void(cairo_t*, std::span<const DrawItem>)>;

    static CairoBackdrops& forThisThread();

    CairoBackdrops() = default;
    ~CairoBackdrops();
    CairoBackdrops(const CairoBackdrops&) = delete;
    CairoBackdrops& operator=(const CairoBackdrops&) = delete;

    // Paints the drawing's leading group from kept pixels, making them with `paintItems` when none
    // fit; returns how many leading items that covered (0 when the drawing has no such group or
    // the target's pixels do not line up with it).
    std::size_t paint(cairo_t* cr, const Drawing& drawing, const PaintItems& paintItems);
    // Paints the drawing's leading group into kept pixels for `cr`'s target, unless they are kept
    // already, without painting the target: its first frame then only copies them.
    void prepare(cairo_t* cr, const Drawing& drawing, const PaintItems& paintItems);
    void forgetAll();
    // Gives the memory kept from the last glass let go back to the system (a new process has none).
    static void releaseSpareMemory();

    std::size_t keptCount() const { return kept_.size(); }

private:
    struct Kept {
        std::vector<DrawItem> items;
        double pixelsPerPointX = 1;
        double pixelsPerPointY = 1;
        cairo_surface_t* pixels = nullptr;
        std::uint64_t lastUse = 0;
    };

    // Where the drawing's backdrop group falls on a target: its pixels a point, and its origin in
    // device units, which must be whole pixels.
    struct Placement {
        std::span<const DrawItem> group;
        double scaleX = 1, scaleY = 1;
        double deviceScaleX = 1, deviceScaleY = 1;
        double x = 0, y = 0;
    };
    static std::optional<Placement> placementOn(cairo_t* cr, const Drawing& drawing);
    cairo_surface_t* pixelsFor(std::span<const DrawItem> group, double scaleX, double scaleY,
                               const PaintItems& paintItems);
    void keep(Kept kept);

    std::vector<Kept> kept_;
    std::uint64_t uses_ = 0;
};

// The number of leading items that form a backdrop group: a clip, shapes only, and its pop; 0 when
// the drawing does not open with one.
std::size_t backdropGroupLength(const Drawing& drawing);

}  // namespace qvt::host
