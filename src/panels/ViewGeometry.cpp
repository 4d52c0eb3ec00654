/*
 * Moves points and rectangles between a web view, its window and the screen, with frameInWindow
 * supplying the web view's place to both conversions.
 */
#include "panels/ViewGeometry.h"

namespace qvt {

Rect frameInWindow(const View& view) {
    Rect frame = view.frame();
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        frame.origin.x += parent->frame().minX();
        frame.origin.y += parent->frame().minY();
    }
    return frame;
}

Rect webViewRectToScreen(const Rect& rect, const View& webView, const Panel& window) {
    const Rect inWindow = frameInWindow(webView);
    const Rect panel = window.frame();
    // The rectangle's bottom edge becomes its origin: in a view 100 high, y 4 and height 40 give
    // 100 - 4 - 40 = 56.
    const double flippedY = inWindow.height() - rect.minY() - rect.height();
    return {{panel.minX() + inWindow.minX() + rect.minX(), panel.minY() + inWindow.minY() + flippedY},
            rect.size};
}

Point windowPointToWebView(Point point, const View& webView) {
    const Rect frame = frameInWindow(webView);
    return {point.x - frame.minX(), frame.maxY() - point.y};
}

}  // namespace qvt
