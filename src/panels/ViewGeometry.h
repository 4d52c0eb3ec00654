// ViewGeometry: converting between a web view's own coordinates and its window's and the screen's.
//
//   Rect button = webViewRectToScreen({20, 4, 40, 40}, *webViewView, *panel);   // global, bottom left
//   Point inPage = windowPointToWebView(event.locationInWindow, *webViewView);  // top left origin
//
// A page measures from the top left of its web view, y downwards; a window from its bottom left and
// the screen from the bottom left of the main screen, y upwards. The page's coordinates are flipped
// once, here, on the way in and on the way out. Pure functions over the views' frames.
#pragma once

#include "platform/Geometry.h"
#include "platform/Panels.h"

namespace qvt {

// The view's frame in its window's coordinates (origin at the window's bottom left).
Rect frameInWindow(const View& view);

// A rectangle in the web view's coordinates, in global screen coordinates.
Rect webViewRectToScreen(const Rect& rect, const View& webView, const Panel& window);

// A point in the window's coordinates, in the web view's.
Point windowPointToWebView(Point point, const View& webView);

}  // namespace qvt
