// CairoGlass: paints a menu's glass from a few small tables instead of cairo's generic compositing,
// which takes tens of milliseconds for a tall menu at two pixels a point.
//
//   if (!paintGlass(pixels, group, 2, 2, paintItems)) paintItems(cr, group);
//
// The glass is solid layers, then a gradient and a repeated grey picture (the noise) blended over
// them in the overlay mode. Where the clip covers a pixel whole, the solid layers give one colour,
// the gradient turns it into one of a few, and the picture's level (GlassNoise.h) blends it by a
// multiply-add made once per colour. The gradient's colours, the picture's bilinear sampling and
// the blends are worked out with pixman's own arithmetic, so the pixels are the ones cairo paints.
// The corners, which the clip covers in part, are blended from cairo's own coverage of them.
// Thread affinity: any thread, each with its own noise rows.
#pragma once

#include <cairo.h>

#include <functional>
#include <span>

#include "platform/Drawing.h"

namespace qvt::host {

using PaintItems = std::function<void(cairo_t*, std::span<const DrawItem>)>;

// Paints a backdrop group (a clip, shapes, its pop) into `pixels`, clear before, whose origin is
// the clip's top left and whose size is the clip's at `scaleX` by `scaleY` pixels a point. False,
// with nothing painted, for a group of other layers or a scale whose sampling cairo rounds (then
// the caller paints it the generic way).
bool paintGlass(cairo_surface_t* pixels, std::span<const DrawItem> group, double scaleX, double scaleY,
                const PaintItems& paintItems);

}  // namespace qvt::host
