// TrayContextMenuView: the native menu of a tray icon, as a view model: the application's name as
// a header, then "Open", "Open at Login", "Reveal in Finder", a line, "Quit" and "Force Quit" on a
// dark rounded background. Only the row under the pointer is highlighted.
//
//   TrayContextMenuView menu("Dropbox", {.onOpen = ..., .onQuit = ...}, {220, 220});
//   menu.pointerMoved({30, 60});
//   menu.pointerPressed({30, 60}); menu.pointerReleased({30, 60});   // runs onOpen once
//
// A row only runs its action; closing the menu afterwards is the owner's wrapper.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panels/menus/MenuContent.h"

namespace qvt {

struct TrayContextMenuActions {
    std::function<void()> onOpen;
    std::function<void()> onOpenAtLogin;
    std::function<void()> onReveal;
    std::function<void()> onQuit;
    std::function<void()> onForceQuit;
};

class TrayContextMenuView final : public MenuContent {
public:
    static constexpr Color kHighlightColor{0.16, 0.46, 0.96, 1};
    static constexpr double kRowHeight = 30;

    struct RowLayout {
        std::string title;
        Rect frame;
        bool isHovered = false;
    };

    // The menu fills `size`, its column centred in it.
    TrayContextMenuView(std::string appName, TrayContextMenuActions actions, Size size);

    const std::string& appName() const { return appName_; }
    std::vector<RowLayout> rows() const;
    Rect headerFrame() const;
    // The column's frame: the rounded background.
    Rect columnFrame() const;
    static double columnHeight();

    Size size() const override { return size_; }
    Drawing render(ColorScheme scheme) const override;
    bool setModifierFlags(std::uint64_t) override { return false; }
    bool pointerMoved(Point point) override;
    bool pointerExited() override;
    bool pointerPressed(Point point) override;
    bool pointerReleased(Point point) override;

private:
    std::optional<std::size_t> rowAt(Point point) const;
    const std::function<void()>& actionOf(std::size_t row) const;

    std::string appName_;
    TrayContextMenuActions actions_;
    Size size_;
    std::optional<std::size_t> hovered_;
    std::optional<std::size_t> pressed_;
};

}  // namespace qvt
