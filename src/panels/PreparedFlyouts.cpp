/*
 * Keeps at most one unshown panel per prepared kind and moves it through three stages: a scheduled
 * task, an entry whose page is loading, and a loaded entry that take gives away. The main queue
 * runs prepare, make_ builds the panel, and the load callback marks the entry. After take the kind
 * is empty again until prepare or prepareLater is called.
 */
#include "panels/PreparedFlyouts.h"

#include <algorithm>
#include <utility>

namespace qvt {

PreparedFlyouts::PreparedFlyouts(Runtime& runtime, Make make, Loaded loaded)
    : runtime_(runtime), make_(std::move(make)), loaded_(std::move(loaded)) {}

bool PreparedFlyouts::isPrepared(WindowCase windowCase) {
    return windowCase == WindowCase::start || windowCase == WindowCase::search ||
           windowCase == WindowCase::quickSettings;
}

void PreparedFlyouts::prepareLater(WindowCase windowCase, double delay) {
    if (!isPrepared(windowCase) || entries_.contains(windowCase)) return;
    // Assigning over an earlier task for the kind calls that one off, so the newest delay counts.
    scheduled_[windowCase] = prepareAfter(windowCase, delay);
}

void PreparedFlyouts::holdOff(double delay) {
    for (auto& [windowCase, task] : scheduled_) {
        // Tasks that already ran are left alone, or they would be started afresh. A making due at
        // 1.0 s, held off by 1.0 at 0.6 s, comes at 1.6 s.
        if (task.isPending()) task = prepareAfter(windowCase, delay);
    }
}

ScopedTask PreparedFlyouts::prepareAfter(WindowCase windowCase, double delay) {
    return runtime_.mainQueue().asyncAfter(delay, [this, windowCase] { prepare(windowCase); });
}

void PreparedFlyouts::prepare(WindowCase windowCase) {
    if (!isPrepared(windowCase) || entries_.contains(windowCase)) return;
    // When prepare is called directly, this also calls off the making still waiting for the kind.
    scheduled_.erase(windowCase);
    auto made = make_(windowCase, livingWebView(),
                      [weak = weakFactory_.weakPtr(), windowCase](const std::shared_ptr<WebView>& webView) {
                          if (auto self = weak.lock()) self->pageDidLoad(windowCase, webView);
                      });
    // A panel that could not be made is tried again at the next opening or closing.
    if (!made) return;
    madeWebViews_.push_back(made->webView);
    // pageDidLoad ignores a kind without an entry, so make_ must report the load only after this
    // line has run.
    entries_[windowCase] = Entry{*made, false};
}

void PreparedFlyouts::pageDidLoad(WindowCase windowCase, const std::shared_ptr<WebView>& webView) {
    auto entry = entries_.find(windowCase);
    // A page whose panel was taken may report late, when a newer panel holds the entry; comparing
    // web views keeps it from marking that one as loaded.
    if (entry == entries_.end() || entry->second.made.webView != webView) return;
    entry->second.isLoaded = true;
    if (loaded_) loaded_(windowCase, webView);
}

bool PreparedFlyouts::isLoaded(WindowCase windowCase) const {
    auto entry = entries_.find(windowCase);
    return entry != entries_.end() && entry->second.isLoaded;
}

std::optional<PreparedFlyouts::Made> PreparedFlyouts::take(WindowCase windowCase) {
    auto entry = entries_.find(windowCase);
    if (entry == entries_.end() || !entry->second.isLoaded) return std::nullopt;
    Made made = std::move(entry->second.made);
    entries_.erase(entry);
    return made;
}

std::shared_ptr<WebView> PreparedFlyouts::livingWebView() {
    // Expired pages go first, so whatever is left at the front can be locked.
    std::erase_if(madeWebViews_, [](const std::weak_ptr<WebView>& view) { return view.expired(); });
    return madeWebViews_.empty() ? nullptr : madeWebViews_.front().lock();
}

}  // namespace qvt
