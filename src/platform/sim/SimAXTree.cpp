/*
 * Keeps a scripted element tree in one map from identity to node and child list, plus a list of
 * top-level windows per process. An element is only a key into that map, so each call looks it up
 * again under the mutex, and one whose entry is gone gets an error, an empty list or no effect.
 * Nodes are added first and linked afterwards with setChildren and setWindows.
 */
#include "platform/sim/SimAXTree.h"

#include <algorithm>

namespace qvt::sim {

AXElement SimAXTree::add(SimAXNode node) {
    std::lock_guard lock(mutex_);
    // With next_ starting at 1, the identities are base|1, base|2 and so on. Numbers aren't
    // reused, so a removed element can't come to mean a newer one.
    AXElement element{identityBase_ | next_++};
    entries_[element.identity] = Entry{std::move(node), {}};
    return element;
}

void SimAXTree::setChildren(AXElement parent, const std::vector<AXElement>& children) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(parent.identity); it != entries_.end()) it->second.children = children;
}

void SimAXTree::setAttribute(AXElement element, const std::string& attribute, AXValue value) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(element.identity); it != entries_.end())
        it->second.node.attributes[attribute] = std::move(value);
}

void SimAXTree::setFrame(AXElement element, const Rect& frame) {
    // Takes no lock here: setAttribute locks the non-recursive mutex itself.
    setAttribute(element, kAXPosition, AXValue{frame.origin});
    setAttribute(element, kAXSize, AXValue{frame.size});
}

void SimAXTree::remove(AXElement element) {
    std::lock_guard lock(mutex_);
    removeLocked(element);
    for (auto& [identity, entry] : entries_) std::erase(entry.children, element);
    for (auto& [pid, windows] : windows_) std::erase(windows, element);
}

// Needs the mutex held. The entry is erased before the recursion, so a cycle of children still
// ends.
void SimAXTree::removeLocked(AXElement element) {
    auto it = entries_.find(element.identity);
    if (it == entries_.end()) return;
    auto children = std::move(it->second.children);
    entries_.erase(it);
    for (AXElement child : children) removeLocked(child);
}

void SimAXTree::setWindows(int processIdentifier, std::vector<AXElement> windows) {
    std::lock_guard lock(mutex_);
    windows_[processIdentifier] = std::move(windows);
}

std::optional<std::vector<AXElement>> SimAXTree::windowsOf(int processIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(processIdentifier);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

AXRead SimAXTree::read(AXElement element, const std::string& attribute) const {
    std::lock_guard lock(mutex_);
    ++reads_;
    auto it = entries_.find(element.identity);
    if (it == entries_.end()) return {std::nullopt, kAXErrorInvalidUIElement};
    // Children come from the entry's list, so a leaf answers an empty list and an "AXChildren" in
    // the node's attributes is ignored.
    if (attribute == kAXChildren) return {AXValue{it->second.children}};
    auto value = it->second.node.attributes.find(attribute);
    if (value == it->second.node.attributes.end()) return {std::nullopt, kAXErrorAttributeUnsupported};
    return {value->second};
}

std::vector<std::string> SimAXTree::actionNames(AXElement element) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(element.identity);
    return it == entries_.end() ? std::vector<std::string>{} : it->second.node.actions;
}

int SimAXTree::perform(AXElement element, const std::string& action) {
    std::function<int()> onPress;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(element.identity);
        if (it == entries_.end()) return kAXErrorInvalidUIElement;
        const auto& actions = it->second.node.actions;
        if (action != kAXPress || std::find(actions.begin(), actions.end(), action) == actions.end())
            return kAXErrorActionUnsupported;
        // The handler is copied out and run after the lock is released, so it may call back into
        // the tree, for example to remove its own banner.
        onPress = it->second.node.onPress;
    }
    return onPress ? onPress() : kAXErrorSuccess;
}

int SimAXTree::readCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace qvt::sim
