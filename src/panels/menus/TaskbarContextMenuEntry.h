// TaskbarContextMenuEntry: the rows and dividers of the taskbar's native menu, as the application
// controller builds them and the menu view shows them.
//
//   std::vector<TaskbarContextMenuEntry> entries{
//       TaskbarContextMenuItem{.id = "quit", .title = "Quit", .systemImageName = "power",
//                              .action = [] { ... },
//                              .alternate = TaskbarContextMenuItemAlternate{
//                                  .title = "Force Quit", .systemImageName = "bolt.fill",
//                                  .isDestructive = true, .action = [] { ... }}},
//       TaskbarContextMenuDivider{"divider-closing"},
//   };
//
// An alternate replaces the row's title, symbol, weight and action while Option is held; the
// row's id and enabled flag stay. Thread affinity: values; the actions run on the main queue.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvt {

struct TaskbarContextMenuItemAlternate {
    std::string title;
    std::string systemImageName;
    bool isDestructive = false;
    std::function<void()> action;
};

struct TaskbarContextMenuItem {
    std::string id;
    std::string title;
    std::string systemImageName;
    // Drawn bold.
    bool isDestructive = false;
    // A disabled row is dimmed, never highlights and does nothing when clicked.
    bool isEnabled = true;
    std::function<void()> action;
    std::optional<TaskbarContextMenuItemAlternate> alternate;
};

struct TaskbarContextMenuDivider {
    std::string id;
};

using TaskbarContextMenuEntry = std::variant<TaskbarContextMenuItem, TaskbarContextMenuDivider>;

inline const std::string& entryId(const TaskbarContextMenuEntry& entry) {
    return std::visit([](const auto& e) -> const std::string& { return e.id; }, entry);
}

}  // namespace qvt
