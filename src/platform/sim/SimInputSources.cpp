/*
 * Keeps two lists of sources and the current choice behind one mutex. Queries return copies, while
 * changes to the lists or the current source are made under the lock and posted to observers_ only
 * after it is released, so mutex_ is not held while observers are told. setSources leaves the
 * current ids as they are, even when the new lists lack them.
 */
#include "platform/sim/SimInputSources.h"

namespace qvt::sim {

namespace {

constexpr int kParamErr = -50;

}  // namespace

std::vector<InputSourceRecord> SimInputSources::enabledKeyboardSources() const {
    std::lock_guard lock(mutex_);
    return selectable_;
}

std::optional<InputSourceRecord> SimInputSources::sourceWithId(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto* list : {&selectable_, &others_})
        for (const auto& record : *list)
            if (record.id == id && record.isEnabled != false) return record;
    return std::nullopt;
}

std::optional<std::string> SimInputSources::currentKeyboardSourceId() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::optional<std::string> SimInputSources::currentKeyboardLayoutSourceId() const {
    std::lock_guard lock(mutex_);
    // Without a layout of its own, the current source answers as the layout too.
    return currentLayout_ ? currentLayout_ : current_;
}

int SimInputSources::selectSource(const std::string& id) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the checks, so refused attempts count as well.
        ++selections_;
        if (failure_) return *failure_;
        bool known = false;
        for (const auto& record : selectable_) known = known || record.id == id;
        // A source found only in others_ can be looked up by id but not selected.
        if (!known) return kParamErr;
        current_ = id;
        // Drops the layout set for the previous source; otherwise currentKeyboardLayoutSourceId
        // would go on answering with it.
        currentLayout_.reset();
    }
    observers_.post();
    return 0;
}

void SimInputSources::setSources(std::vector<InputSourceRecord> selectable,
                                 std::vector<InputSourceRecord> others) {
    {
        std::lock_guard lock(mutex_);
        selectable_ = std::move(selectable);
        others_ = std::move(others);
    }
    observers_.post();
}

void SimInputSources::setCurrent(std::optional<std::string> id, std::optional<std::string> layoutId) {
    {
        std::lock_guard lock(mutex_);
        current_ = std::move(id);
        currentLayout_ = std::move(layoutId);
    }
    observers_.post();
}

void SimInputSources::failSelection(std::optional<int> status) {
    std::lock_guard lock(mutex_);
    failure_ = status;
}

int SimInputSources::selections() const {
    std::lock_guard lock(mutex_);
    return selections_;
}

}  // namespace qvt::sim
