// CairoDrawing: paints a view's Drawing (Drawing.h) with cairo, texts with Pango.
//
//   paintDrawing(cr, *view.drawing());   // in the view's draw handler, origin at its top left
//
// Where this machine lacks what the platform has, it comes close: the translucent material is a
// plain wash, continuous corners are circular, shadows are unblurred, and system symbols are drawn
// as a few glyphs of the text font (or a dot) in the symbol's colour.
// Thread affinity: the GTK main thread.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/Drawing.h"

namespace qvt::host {

// A drawing that opens with a backdrop (a clipped group of shapes, as the menus' glass) is painted
// onto a clear target; its backdrop's pixels are kept and copied on the next frames
// (CairoBackdrops.h) unless they are to be painted anew.
enum class BackdropReuse { keptPixels, paintedAnew };

void paintDrawing(cairo_t* cr, const Drawing& drawing, BackdropReuse reuse = BackdropReuse::keptPixels);

// Makes ahead what painting the drawing on `cr`'s target keeps between frames, without painting
// the target: its backdrop's pixels and its lines laid out (for the target the lines were last
// shown on, or this one before any).
void prepareDrawing(cairo_t* cr, const Drawing& drawing);

// The glyph that stands in for a system symbol; empty when there is none.
std::string symbolGlyph(const std::string& name);

}  // namespace qvt::host
