/*
 * Shows a header with a name above a fixed list of five commands, and runs a command when press
 * and release fall on the same row. Drawing and hit testing both take their frames from rows(), so
 * they cannot drift apart. hovered_ and pressed_ hold row indices or nothing, and of the two only
 * the hover affects the picture.
 */
#include "panels/menus/TrayContextMenuView.h"

#include <algorithm>
#include <array>

namespace qvt {

namespace {

// The order matters: actionOf lists its actions in the same order, and rows() puts the second
// line's gap before index 3.
constexpr std::array<const char*, 5> kTitles{"Open", "Open at Login", "Reveal in Finder", "Quit",
                                             "Force Quit"};
constexpr double kColumnPadding = 6;
// A 13-point line of text, padded 12 points above and below.
constexpr double kHeaderHeight = 16 + 24;
constexpr double kFirstLine = 1;
// One point of line with 4 points above and below it, 9 in all.
constexpr double kSecondLine = 1 + 2 * 4;
constexpr double kRowInset = 14;

Color white(double alpha) {
    return {1, 1, 1, alpha};
}

}  // namespace

TrayContextMenuView::TrayContextMenuView(std::string appName, TrayContextMenuActions actions, Size size)
    : appName_(std::move(appName)), actions_(std::move(actions)), size_(size) {}

// Comes to 12 + 40 + 1 + 9 = 62 points plus the five rows.
double TrayContextMenuView::columnHeight() {
    return 2 * kColumnPadding + kHeaderHeight + kFirstLine + kSecondLine + 5 * kRowHeight;
}

Rect TrayContextMenuView::columnFrame() const {
    double height = columnHeight();
    // Centres the column vertically: 20 spare points put its top at 10. When the size is too short
    // the column starts at 0 and runs past the bottom.
    return {{0, std::max(0.0, (size_.height - height) / 2)}, {size_.width, height}};
}

Rect TrayContextMenuView::headerFrame() const {
    Rect column = columnFrame();
    return {{0, column.minY() + kColumnPadding}, {size_.width, kHeaderHeight}};
}

std::vector<TrayContextMenuView::RowLayout> TrayContextMenuView::rows() const {
    std::vector<RowLayout> rows;
    double top = headerFrame().maxY() + kFirstLine;
    for (std::size_t i = 0; i < kTitles.size(); ++i) {
        if (i == 3) top += kSecondLine;
        rows.push_back({kTitles[i], {{0, top}, {size_.width, kRowHeight}}, hovered_ == i});
        top += kRowHeight;
    }
    return rows;
}

// The scheme is ignored: the column is translucent black with white text in light and dark alike.
Drawing TrayContextMenuView::render(ColorScheme) const {
    Drawing drawing{size_, {}};
    auto& items = drawing.items;
    Rect column = columnFrame();
    items.push_back(DrawShape{.frame = column, .cornerRadius = 10, .fill = Paint{Color{0, 0, 0, 0.72}}});
    items.push_back(
        DrawShape{.frame = column, .cornerRadius = 10, .stroke = Paint{white(0.12)}, .lineWidth = 1});
    Rect header = headerFrame();
    items.push_back(
        DrawText{.frame = {{kRowInset, header.minY()}, {size_.width - 2 * kRowInset, header.height()}},
                 .text = appName_,
                 .fontSize = 13,
                 .weight = FontWeight::semibold,
                 .color = white(1)});
    items.push_back(DrawShape{.frame = {{0, header.maxY()}, {size_.width, 1}}, .fill = Paint{white(0.1)}});
    auto layout = rows();
    // Goes back to the start of the 9-point gap above the fourth row, then 4 points down to the
    // line.
    double secondLineTop = layout[3].frame.minY() - kSecondLine + 4;
    items.push_back(
        DrawShape{.frame = {{10, secondLineTop}, {size_.width - 20, 1}}, .fill = Paint{white(0.1)}});
    for (const auto& row : layout) {
        // The highlight is added before the title so that the text lies over it.
        if (row.isHovered) {
            items.push_back(DrawShape{.frame = row.frame, .cornerRadius = 6, .fill = Paint{kHighlightColor}});
        }
        items.push_back(
            DrawText{.frame = {{kRowInset, row.frame.minY()}, {size_.width - 2 * kRowInset, kRowHeight}},
                     .text = row.title,
                     .fontSize = 12,
                     .weight = FontWeight::medium,
                     .color = white(1)});
    }
    return drawing;
}

// Points on the header, in the gap or outside the column match no row.
std::optional<std::size_t> TrayContextMenuView::rowAt(Point point) const {
    auto layout = rows();
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].frame.contains(point)) return i;
    }
    return std::nullopt;
}

// The array holds pointers, so no function is copied, and the result refers into actions_ and
// lives no longer than this menu. The row must be below 5, which is not checked here.
const std::function<void()>& TrayContextMenuView::actionOf(std::size_t row) const {
    const std::array<const std::function<void()>*, 5> actions{&actions_.onOpen, &actions_.onOpenAtLogin,
                                                              &actions_.onReveal, &actions_.onQuit,
                                                              &actions_.onForceQuit};
    return *actions[row];
}

bool TrayContextMenuView::pointerMoved(Point point) {
    auto row = rowAt(point);
    // Two empty optionals are equal, so moving about off the rows reports no change.
    if (row == hovered_) return false;
    hovered_ = row;
    return true;
}

bool TrayContextMenuView::pointerExited() {
    // Leaving the menu cancels a press, but the answer depends on the hover alone, since a press
    // has no look of its own.
    pressed_.reset();
    if (!hovered_) return false;
    hovered_.reset();
    return true;
}

bool TrayContextMenuView::pointerPressed(Point point) {
    bool changed = pointerMoved(point);
    pressed_ = rowAt(point);
    return changed;
}

bool TrayContextMenuView::pointerReleased(Point point) {
    auto row = rowAt(point);
    // The test of row comes first because two empty optionals compare equal, and a release off the
    // rows would otherwise count as a click.
    bool clicked = row && row == pressed_;
    // Cleared before the action runs, as this menu may be gone afterwards.
    pressed_.reset();
    if (!clicked) return false;
    // A copy: the action may replace this menu.
    auto action = actionOf(*row);
    if (action) action();
    return true;
}

}  // namespace qvt
