// TaskbarContextMenuView: the native menu of a taskbar button or of the taskbar's empty area, as a
// view model: a column of rows and dividers on a glass background, 240 points wide. It lays its
// entries out, tracks hover and press per row and the modifier keys, and draws itself.
//
//   TaskbarContextMenuView menu(entries, [&] { menus.closeTaskbarContextMenu(); }, flags);
//   menu.pointerMoved({40, 30});                  // points from the menu's top left
//   Drawing drawing = menu.render(ColorScheme::light);
//
// A row shows its alternate while Option is held. Clicking an enabled row calls `onClose` and then
// the shown variant's action; a disabled row stays dim (0.45 of its usual opacity), never
// highlights and does nothing. Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panels/menus/LiquidGlassBackground.h"
#include "panels/menus/MenuContent.h"
#include "panels/menus/TaskbarContextMenuEntry.h"
#include "platform/Panels.h"

namespace qvt {

class TaskbarContextMenuView final : public MenuContent {
public:
    static constexpr double kWidth = 240;
    static constexpr double kRowHeight = 36;
    static constexpr double kDividerHeight = 13;
    static constexpr double kVerticalPadding = 8;
    static constexpr double kDisabledOpacity = 0.45;
    static constexpr Color kTint{0.2, 0.58, 0.98, 1};
    static constexpr double kHighlightDuration = 0.16;
    static constexpr TimingFunction kHighlightTiming{0, 0, 0.58, 1};

    // Fill, stroke and shadow strengths of a row's highlight.
    struct Highlight {
        double fill = 0;
        double stroke = 0;
        double shadow = 0;
        bool operator==(const Highlight&) const = default;
    };
    struct RowLayout {
        std::string id;
        // The highlight's rounded rectangle; the row's content lies inside it.
        Rect frame;
        std::string title;
        std::string systemImageName;
        bool isDestructive = false;
        bool isEnabled = true;
        bool showsAlternate = false;
        bool isHovered = false;
        bool isPressed = false;
        // What the row settles at in its state, and what it shows now, part-way through its
        // 0.16 s ease-out transition.
        Highlight highlight;
        Highlight shownHighlight;
        // What the symbol's and title's opacities are multiplied by.
        double contentOpacity = 1;
    };
    struct DividerLayout {
        std::string id;
        Rect line;
    };

    TaskbarContextMenuView(std::vector<TaskbarContextMenuEntry> entries, std::function<void()> onClose,
                           std::uint64_t modifierFlags);

    // 240 x (16 + 36 per row + 13 per divider).
    static Size menuSize(const std::vector<TaskbarContextMenuEntry>& entries);
    static Highlight highlightFor(bool isEnabled, bool isHovered, bool isPressed);

    std::vector<RowLayout> rows() const;
    std::vector<DividerLayout> dividers() const;
    std::uint64_t modifierFlags() const { return modifierFlags_; }
    static LiquidGlassBackground background(ColorScheme scheme);

    // ---- MenuContent ----
    Size size() const override { return menuSize(entries_); }
    Drawing render(ColorScheme scheme) const override;
    bool setModifierFlags(std::uint64_t flags) override;
    bool pointerMoved(Point point) override;
    bool pointerExited() override;
    bool pointerPressed(Point point) override;
    bool pointerReleased(Point point) override;
    bool advanceTransitions(double seconds) override;
    bool hasRunningTransitions() const override;

private:
    struct RowState {
        bool isHovered = false;
        bool isPressed = false;
        // The highlight shown, easing from `from` to the state's highlight; a change between
        // hovered and pressed alone is not eased. No start yet: the next frame starts it.
        Highlight from;
        Highlight shown;
        std::optional<double> startedAt;
        bool isEasing = false;
    };
    // After a row's state changed: eases its highlight from what it shows when the row turned
    // highlighted or plain, else shows the new one at once.
    void stateChanged(std::size_t index, bool wasActive);
    Highlight targetOf(std::size_t index) const;
    bool isEnabledRow(std::size_t index) const;
    bool showsAlternate(const TaskbarContextMenuItem& item) const;
    // The index of the entry whose row contains the point, when it is a row.
    std::optional<std::size_t> rowAt(Point point) const;
    Rect rowFrame(std::size_t index) const;
    double entryTop(std::size_t index) const;
    void drawRow(Drawing& drawing, const RowLayout& row, ColorScheme scheme) const;

    std::vector<TaskbarContextMenuEntry> entries_;
    std::function<void()> onClose_;
    std::uint64_t modifierFlags_;
    std::vector<RowState> states_;
};

}  // namespace qvt
