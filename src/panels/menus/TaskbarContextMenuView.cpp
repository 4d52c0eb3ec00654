#include "panels/menus/TaskbarContextMenuView.h"

#include "platform/Panels.h"

namespace qvt {

namespace {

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

}  // namespace

TaskbarContextMenuView::TaskbarContextMenuView(std::vector<TaskbarContextMenuEntry> entries,
                                               std::function<void()> onClose, std::uint64_t modifierFlags)
    : entries_(std::move(entries)),
      onClose_(std::move(onClose)),
      modifierFlags_(modifierFlags),
      states_(entries_.size()) {}

Size TaskbarContextMenuView::menuSize(const std::vector<TaskbarContextMenuEntry>& entries) {
    double height = 2 * kVerticalPadding;
    for (const auto& entry : entries) height += isDivider(entry) ? kDividerHeight : kRowHeight;
    return {kWidth, height};
}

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

double TaskbarContextMenuView::entryTop(std::size_t index) const {
    double top = kVerticalPadding;
    for (std::size_t i = 0; i < index; ++i) top += isDivider(entries_[i]) ? kDividerHeight : kRowHeight;
    return top;
}

Rect TaskbarContextMenuView::rowFrame(std::size_t index) const {
    double inset = kHorizontalPadding + kHighlightInset;
    return {{inset, entryTop(index)}, {kWidth - 2 * inset, kRowHeight}};
}

bool TaskbarContextMenuView::showsAlternate(const TaskbarContextMenuItem& item) const {
    return item.alternate && (modifierFlags_ & ModifierFlag::option);
}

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
                      .isPressed = states_[i].isPressed};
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
        dividers.push_back(
            {entryId(entries_[i]), {{inset, entryTop(i) + kDividerPadding}, {kWidth - 2 * inset, 1}}});
    }
    return dividers;
}

Drawing TaskbarContextMenuView::render(ColorScheme scheme) const {
    Drawing drawing{size(), {}};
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
    const Highlight& h = row.highlight;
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
    drawing.items.push_back(
        DrawSymbol{.frame = {{symbolLeft, middle - kSymbolSide / 2}, {kSymbolSide, kSymbolSide}},
                   .name = row.systemImageName,
                   .pointSize = 15,
                   .weight = FontWeight::semibold,
                   .color = primary(scheme, (dark ? 0.86 : 0.7) * row.contentOpacity)});
    double textLeft = symbolLeft + kSymbolSide + kSpacing;
    drawing.items.push_back(DrawText{
        .frame = {{textLeft, row.frame.minY()}, {row.frame.maxX() - kContentPadding - textLeft, kRowHeight}},
        .text = row.title,
        .fontSize = 13,
        .weight = row.isDestructive ? FontWeight::bold : FontWeight::medium,
        .color = primary(scheme, (dark ? 0.92 : 0.78) * row.contentOpacity)});
}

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

bool TaskbarContextMenuView::pointerMoved(Point point) {
    auto hovered = rowAt(point);
    bool changed = false;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        bool isHovered = hovered == i;
        if (states_[i].isHovered == isHovered) continue;
        states_[i].isHovered = isHovered;
        // Leaving a row also lets go of its press.
        if (!isHovered) states_[i].isPressed = false;
        changed = true;
    }
    return changed;
}

bool TaskbarContextMenuView::pointerExited() {
    bool changed = false;
    for (auto& state : states_) {
        changed = changed || state.isHovered || state.isPressed;
        state = {};
    }
    return changed;
}

bool TaskbarContextMenuView::pointerPressed(Point point) {
    pointerMoved(point);
    auto row = rowAt(point);
    if (!row) return false;
    states_[*row].isPressed = true;
    return true;
}

bool TaskbarContextMenuView::pointerReleased(Point point) {
    auto row = rowAt(point);
    bool wasPressed = row && states_[*row].isPressed;
    for (auto& state : states_) state.isPressed = false;
    if (!wasPressed) return true;
    const auto& item = std::get<TaskbarContextMenuItem>(entries_[*row]);
    if (!item.isEnabled) return true;
    // Copies: closing may replace this menu and its entries.
    auto action = showsAlternate(item) ? item.alternate->action : item.action;
    auto onClose = onClose_;
    if (onClose) onClose();
    if (action) action();
    return true;
}

}  // namespace qvt
