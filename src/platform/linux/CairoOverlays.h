// CairoOverlays: paints a glass that the tables of CairoGlass.h don't serve (another scale, other
// layers): its overlay layers (highlight gradient, noise) are blended with a loop of our own
// instead of cairo's generic overlay path, which costs tens of milliseconds on a tall menu at two
// pixels a point. The layer's own pixels are still painted by cairo, so gradients and patterns
// sample as before; only the overlay blend is done here, with cairo's own rounding.
//
//   paintGroupWithOverlays(cr, pixels, group, scaleX, scaleY, paintItems);
//
// The rows a rounded clip covers only in part (the corners) are painted by cairo as before.
// Thread affinity: none (works on the surfaces given).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <span>

#include "platform/Drawing.h"
#include "platform/linux/CairoGlass.h"

namespace qvt::host {

// Blends `source` (premultiplied ARGB words) at `opacity` over `destination` in the overlay mode,
// both `count` pixels long.
void overlayPixels(std::uint32_t* destination, const std::uint32_t* source, int count, double opacity);

// Paints a backdrop group (a clip, shapes, its pop) into `pixels`, whose origin is the clip's
// top left, through `cr` (scaled to pixels); the same picture as `paintItems(cr, group)`.
void paintGroupWithOverlays(cairo_t* cr, cairo_surface_t* pixels, std::span<const DrawItem> group,
                            double scaleX, double scaleY, const PaintItems& paintItems);

}  // namespace qvt::host
