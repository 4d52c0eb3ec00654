// SimAXTree: Accessibility elements the simulated Mac's own system processes show, scripted as a
// tree of nodes with attributes, actions and press handlers (Notification Center's banners).
//
//   AXElement window = tree.add({.attributes = {{"AXRole", std::string("AXWindow")}}});
//   AXElement banner = tree.add({.attributes = {...}, .actions = {"AXPress"}, .onPress = [] { return 0; }});
//   tree.setChildren(window, {banner});
//   tree.setWindows(pid, {window});
//   tree.remove(banner);              // later calls on it fail as on a vanished element
//
// The element identities carry SimAccessibility's scripted kind in their top bits.
// Thread affinity: any thread; press handlers run without the tree's lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"

namespace qvt::sim {

struct SimAXNode {
    std::map<std::string, AXValue> attributes;
    std::vector<std::string> actions;
    // Answers the platform's error code of a press.
    std::function<int()> onPress;
};

class SimAXTree {
public:
    explicit SimAXTree(std::uint64_t identityBase) : identityBase_(identityBase) {}

    AXElement add(SimAXNode node);
    void setChildren(AXElement parent, const std::vector<AXElement>& children);
    void setAttribute(AXElement element, const std::string& attribute, AXValue value);
    // "AXPosition" and "AXSize".
    void setFrame(AXElement element, const Rect& frame);
    // Removes the element and everything under it.
    void remove(AXElement element);
    void setWindows(int processIdentifier, std::vector<AXElement> windows);
    std::optional<std::vector<AXElement>> windowsOf(int processIdentifier) const;

    AXRead read(AXElement element, const std::string& attribute) const;
    std::vector<std::string> actionNames(AXElement element) const;
    int perform(AXElement element, const std::string& action);
    // Elements read so far (each attribute read counts).
    int readCount() const;

private:
    struct Entry {
        SimAXNode node;
        std::vector<AXElement> children;
    };
    void removeLocked(AXElement element);

    std::uint64_t identityBase_;
    mutable std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, Entry> entries_;
    std::map<int, std::vector<AXElement>> windows_;
    mutable int reads_ = 0;
};

}  // namespace qvt::sim
