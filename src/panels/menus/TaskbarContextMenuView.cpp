/*
 * Lays out a column of entries, tracks hover and press, and draws the result. Geometry is
 * recomputed from entries_ on demand, while states_ holds one slot per entry, dividers included,
 * so the same index serves both. Pointer methods change a row's flags and then call stateChanged,
 * which starts an easing or sets the highlight at once. advanceTransitions moves the shown
 * highlight frame by frame, and render draws whatever is shown at that moment without changing any
 * state.
 */
#include "panels/menus/TaskbarContextMenuView.h"

#include <cmath>

#include "platform/Panels.h"
#include "platform/TimingCurve.h"

namespace qvt {

namespace {

// Rows react to the pointer from 8 points off the menu's sides. The highlight begins
// kHighlightInset further in, at 14, and the symbol kContentPadding beyond that, at 26.
constexpr double kHorizontalPadding = 8;
constexpr double kHighlightInset = 6;
constexpr double kContentPadding = 12;
constexpr double kSymbolSide = 22;
constexpr double kSpacing = 12;
constexpr double kDividerInset = 14;
constexpr double kDividerPadding = 6;

Color primary(ColorScheme scheme, double alpha) {
    return scheme == ColorScheme::dark ? Color{1, 1, 1, alpha} : Color{0, 0, 0, alpha};
}

bool isDivider(const TaskbarContextMenuEntry& entry) {
    return std::holds_alternative<TaskbarContextMenuDivider>(entry);
}

// The inner calls are qualified because a plain interpolate would find this overload, which takes
// highlights and not numbers.
TaskbarContextMenuView::Highlight interpolate(const TaskbarContextMenuView::Highlight& from,
                                              const TaskbarContextMenuView::Highlight& to, double progress) {
    return {qvt::interpolate(from.fill, to.fill, progress),
            qvt::interpolate(from.stroke, to.stroke, progress),
            qvt::interpolate(from.shadow, to.shadow, progress)};
}

}  // namespace

// states_ is sized from the member entries_, since the parameter has been moved from by then. This
// relies on entries_ being declared before states_ in the class.
TaskbarContextMenuView::TaskbarContextMenuView(std::vector<TaskbarContextMenuEntry> entries,
                                               std::function<void()> onClose, std::uint64_t modifierFlags)
    : entries_(std::move(entries)),
      onClose_(std::move(onClose)),
      modifierFlags_(modifierFlags),
      states_(entries_.size()) {}

// Five rows and one divider give 16 + 5 * 36 + 13 = 209 points.
Size TaskbarContextMenuView::menuSize(const std::vector<TaskbarContextMenuEntry>& entries) {
    double height = 2 * kVerticalPadding;
    for (const auto& entry : entries) height += isDivider(entry) ? kDividerHeight : kRowHeight;
    return {kWidth, height};
}

// The order of the tests sets the precedence: disabled beats pressed, and pressed beats hovered,
// as a pressed row is normally hovered too.
TaskbarContextMenuView::Highlight TaskbarContextMenuView::highlightFor(bool isEnabled, bool isHovered,
                                                                       bool isPressed) {
    if (!isEnabled) return {};
    if (isPressed) return {0.2, 0.18, 0.16};
    if (isHovered) return {0.12, 0.12, 0.12};
    return {};
}

LiquidGlassBackground TaskbarContextMenuView::background(ColorScheme scheme) {
    bool dark = scheme == ColorScheme::dark;
    return {.cornerRadius = 12,
            .material = 13,
            .borderOpacity = dark ? 0.2 : 0.12,
            .noiseOpacity = dark ? 0.05 : 0.04,
            .tintOpacity = dark ? 0.2 : 0.12,
            .highlightOpacity = dark ? 0.18 : 0.1};
}

// Sums the heights of the entries before the index: with a row and a divider ahead of it, the
// third entry starts at 8 + 36 + 13 = 57.
double TaskbarContextMenuView::entryTop(std::size_t index) const {
    double top = kVerticalPadding;
    for (std::size_t i = 0; i < index; ++i) top += isDivider(entries_[i]) ? kDividerHeight : kRowHeight;
    return top;
}

// Spans x from 14 to 226, a width of 212. It takes the full row height, so the frames of
// neighbouring rows touch.
Rect TaskbarContextMenuView::rowFrame(std::size_t index) const {
    double inset = kHorizontalPadding + kHighlightInset;
    return {{inset, entryTop(index)}, {kWidth - 2 * inset, kRowHeight}};
}

// Tests the Option bit alone, so Option held together with other modifiers still swaps the row.
bool TaskbarContextMenuView::showsAlternate(const TaskbarContextMenuItem& item) const {
    return item.alternate && (modifierFlags_ & ModifierFlag::option);
}

// Dividers are skipped, so a position in the result is not an entry index. Frames and states are
// therefore looked up with i, the entry's own index.
std::vector<TaskbarContextMenuView::RowLayout> TaskbarContextMenuView::rows() const {
    std::vector<RowLayout> rows;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto* item = std::get_if<TaskbarContextMenuItem>(&entries_[i]);
        if (!item) continue;
        bool alternate = showsAlternate(*item);
        RowLayout row{.id = item->id,
                      .frame = rowFrame(i),
                      .title = alternate ? item->alternate->title : item->title,
                      .systemImageName = alternate ? item->alternate->systemImageName : item->systemImageName,
                      .isDestructive = alternate ? item->alternate->isDestructive : item->isDestructive,
                      .isEnabled = item->isEnabled,
                      .showsAlternate = alternate,
                      .isHovered = states_[i].isHovered,
                      .isPressed = states_[i].isPressed,
                      .shownHighlight = states_[i].shown};
        // This is the settled highlight for the current flags; drawRow paints shownHighlight,
        // which may still be easing towards it.
        row.highlight = highlightFor(row.isEnabled, row.isHovered, row.isPressed);
        row.contentOpacity = item->isEnabled ? 1.0 : kDisabledOpacity;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TaskbarContextMenuView::DividerLayout> TaskbarContextMenuView::dividers() const {
    std::vector<DividerLayout> dividers;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!isDivider(entries_[i])) continue;
        double inset = kHorizontalPadding + kDividerInset;
        // The one-point line sits in the middle of its 13-point entry, with 6 points above and 6
        // below, and runs from x 22 to 218.
        dividers.push_back(
            {entryId(entries_[i]), {{inset, entryTop(i) + kDividerPadding}, {kWidth - 2 * inset, 1}}});
    }
    return dividers;
}

Drawing TaskbarContextMenuView::render(ColorScheme scheme) const {
    Drawing drawing{size(), {}};
    // The glass goes in first because the later items must lie over it.
    background(scheme).draw(drawing, {{0, 0}, drawing.size}, scheme);
    double dividerAlpha = scheme == ColorScheme::dark ? 0.16 : 0.16 * 0.7;
    for (const auto& divider : dividers()) {
        drawing.items.push_back(
            DrawShape{.frame = divider.line, .fill = Paint{primary(scheme, dividerAlpha)}});
    }
    for (const auto& row : rows()) drawRow(drawing, row, scheme);
    return drawing;
}

void TaskbarContextMenuView::drawRow(Drawing& drawing, const RowLayout& row, ColorScheme scheme) const {
    const Highlight& h = row.shownHighlight;
    // A plain row gets no shape at all. One that is easing out keeps its shape until both
    // strengths reach zero.
    if (h.fill > 0 || h.stroke > 0) {
        drawing.items.push_back(DrawShape{
            .frame = row.frame,
            .cornerRadius = 8,
            .fill = Paint{LinearGradient{{primary(scheme, h.fill * 0.9), primary(scheme, h.fill * 0.55)}}},
            .stroke = Paint{LinearGradient{{primary(scheme, h.stroke), primary(scheme, h.stroke * 0.5)}}},
            .lineWidth = 1,
            .shadow = DrawShadow{{0, 0, 0, h.shadow}, 6, {0, 2}}});
    }
    bool dark = scheme == ColorScheme::dark;
    double symbolLeft = row.frame.minX() + kContentPadding;
    double middle = row.frame.midY();
    // The row's opacity multiplies the usual alpha: a disabled row's symbol in the light scheme
    // gets 0.7 * 0.45 = 0.315.
    drawing.items.push_back(
        DrawSymbol{.frame = {{symbolLeft, middle - kSymbolSide / 2}, {kSymbolSide, kSymbolSide}},
                   .name = row.systemImageName,
                   .pointSize = 15,
                   .weight = FontWeight::semibold,
                   .color = primary(scheme, (dark ? 0.86 : 0.7) * row.contentOpacity)});
    // The title starts at 26 + 22 + 12 = 60 and ends 12 points before the highlight's right edge,
    // at 214, which leaves it 154 points.
    double textLeft = symbolLeft + kSymbolSide + kSpacing;
    drawing.items.push_back(DrawText{
        .frame = {{textLeft, row.frame.minY()}, {row.frame.maxX() - kContentPadding - textLeft, kRowHeight}},
        .text = row.title,
        .fontSize = 13,
        .weight = row.isDestructive ? FontWeight::bold : FontWeight::medium,
        .color = primary(scheme, (dark ? 0.92 : 0.78) * row.contentOpacity)});
}

// The area tested runs from x 8 to 232, wider than the drawn highlight. The lower edge is
// excluded, so a point on the border of two rows belongs to the lower one. Disabled rows are found
// too; callers must check isEnabled themselves.
std::optional<std::size_t> TaskbarContextMenuView::rowAt(Point point) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (isDivider(entries_[i])) continue;
        double top = entryTop(i);
        bool inside = point.y >= top && point.y < top + kRowHeight && point.x >= kHorizontalPadding &&
                      point.x < kWidth - kHorizontalPadding;
        if (inside) return i;
    }
    return std::nullopt;
}

bool TaskbarContextMenuView::setModifierFlags(std::uint64_t flags) {
    if (flags == modifierFlags_) return false;
    modifierFlags_ = flags;
    return true;
}

// A divider counts as not enabled, so targetOf gives it the empty highlight.
bool TaskbarContextMenuView::isEnabledRow(std::size_t index) const {
    const auto* item = std::get_if<TaskbarContextMenuItem>(&entries_[index]);
    return item && item->isEnabled;
}

TaskbarContextMenuView::Highlight TaskbarContextMenuView::targetOf(std::size_t index) const {
    return highlightFor(isEnabledRow(index), states_[index].isHovered, states_[index].isPressed);
}

// Call this after changing the flags, with wasActive taken before the change. Active means hovered
// or pressed, so going from hovered to pressed is no change of activity.
void TaskbarContextMenuView::stateChanged(std::size_t index, bool wasActive) {
    RowState& state = states_[index];
    const Highlight target = targetOf(index);
    if ((state.isHovered || state.isPressed) != wasActive) {
        // Starting from what is shown lets a row that is left halfway through its easing fade from
        // there instead of jumping.
        state.from = state.shown;
        state.startedAt.reset();
        // A disabled row has the empty highlight before and after, so it starts no easing and asks
        // for no frames.
        state.isEasing = state.shown != target;
    } else if (!state.isEasing) {
        // While an easing runs nothing is set here, because advanceTransitions reads the new
        // target on its next frame.
        state.shown = target;
    }
}

bool TaskbarContextMenuView::advanceTransitions(double seconds) {
    bool changed = false;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        RowState& state = states_[i];
        if (!state.isEasing) continue;
        // The first frame after a change only fixes the start, so its fraction is 0. With a start
        // at 10.00, a frame at 10.08 gives 0.08 / 0.16 = 0.5.
        if (!state.startedAt) state.startedAt = seconds;
        const double fraction =
            std::isfinite(seconds) ? (seconds - *state.startedAt) / kHighlightDuration : 1.0;
        const Highlight target = targetOf(i);
        const Highlight shown =
            fraction >= 1 ? target
                          : interpolate(state.from, target, timingCurveValue(kHighlightTiming, fraction));
        if (fraction >= 1) state.isEasing = false;
        changed = changed || shown != state.shown;
        state.shown = shown;
    }
    return changed;
}

// True from the moment stateChanged starts an easing, before any frame has come, which is how the
// host knows to request frames.
bool TaskbarContextMenuView::hasRunningTransitions() const {
    for (const auto& state : states_) {
        if (state.isEasing) return true;
    }
    return false;
}

bool TaskbarContextMenuView::pointerMoved(Point point) {
    auto hovered = rowAt(point);
    bool changed = false;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        RowState& state = states_[i];
        // An empty optional equals no index, so a point off the rows clears the hover wherever it
        // was set.
        bool isHovered = hovered == i;
        if (state.isHovered == isHovered) continue;
        const bool wasActive = state.isHovered || state.isPressed;
        state.isHovered = isHovered;
        // Leaving a row also lets go of its press.
        if (!isHovered) state.isPressed = false;
        stateChanged(i, wasActive);
        changed = true;
    }
    return changed;
}

bool TaskbarContextMenuView::pointerExited() {
    bool changed = false;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        RowState& state = states_[i];
        const bool wasActive = state.isHovered || state.isPressed;
        if (!wasActive) continue;
        state.isHovered = false;
        state.isPressed = false;
        stateChanged(i, wasActive);
        changed = true;
    }
    return changed;
}

bool TaskbarContextMenuView::pointerPressed(Point point) {
    // Settles the hover first, so a press that arrives without a move before it still lands on a
    // hovered row.
    pointerMoved(point);
    auto row = rowAt(point);
    if (!row) return false;
    const bool wasActive = states_[*row].isHovered || states_[*row].isPressed;
    states_[*row].isPressed = true;
    stateChanged(*row, wasActive);
    return true;
}

bool TaskbarContextMenuView::pointerReleased(Point point) {
    auto row = rowAt(point);
    // Must be read before the loop below clears the presses. Leaving a row has already dropped its
    // press, so a release after dragging to another row runs nothing.
    bool wasPressed = row && states_[*row].isPressed;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (!states_[i].isPressed) continue;
        const bool wasActive = true;
        states_[i].isPressed = false;
        stateChanged(i, wasActive);
    }
    if (!wasPressed) return true;
    const auto& item = std::get<TaskbarContextMenuItem>(entries_[*row]);
    // Disabled rows do take a press, so they are stopped here, before onClose, and the menu is not
    // asked to close.
    if (!item.isEnabled) return true;
    // Copies: closing may replace this menu and its entries.
    auto action = showsAlternate(item) ? item.alternate->action : item.action;
    auto onClose = onClose_;
    // The order is fixed: the menu is closed before the action runs. Past this call only the local
    // copies are used, as item refers into entries_.
    if (onClose) onClose();
    if (action) action();
    return true;
}

}  // namespace qvt
