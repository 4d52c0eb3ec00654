/*
 * Builds snapshots of the enabled keyboard sources plus the current one, and reports when they
 * change. Platform notifications and successful selections both end in handleSourcesChanged, which
 * takes a fresh snapshot and compares it with lastSnapshot_. startObserving sets that baseline, so
 * the callback hears of later differences and not of the initial state.
 */
#include "services/input/LanguageInputSourceProvider.h"

#include <fmt/format.h>

#include <map>

namespace qvt {

std::shared_ptr<LanguageInputSourceProvider> LanguageInputSourceProvider::create(
    InputSources& inputSources, Runtime& runtime, LogSink& log, const std::string& localeIdentifier) {
    // The private constructor is out of make_shared's reach; shared ownership is needed for
    // weak_from_this in startObserving.
    return std::shared_ptr<LanguageInputSourceProvider>(
        new LanguageInputSourceProvider(inputSources, runtime, log, localeIdentifier));
}

LanguageInputSourceProvider::LanguageInputSourceProvider(InputSources& inputSources, Runtime& runtime,
                                                         LogSink& log, const std::string& localeIdentifier)
    : inputSources_(inputSources),
      runtime_(runtime),
      logger_(log, "LanguageInputSourceProvider"),
      naming_(localeIdentifier) {}

std::vector<LanguageInputSource> LanguageInputSourceProvider::keyboardSources() const {
    // Keyed by id so that a source reported twice appears once, with the later record winning.
    std::map<std::string, LanguageInputSource> byId;
    for (const auto& record : inputSources_.enabledKeyboardSources()) {
        if (auto source = naming_.makeSource(record)) byId[source->id] = std::move(*source);
    }
    std::vector<LanguageInputSource> sources;
    sources.reserve(byId.size());
    for (auto& [id, source] : byId) sources.push_back(std::move(source));
    naming_.sort(sources);
    return sources;
}

std::optional<std::string> LanguageInputSourceProvider::currentSourceId() const {
    if (auto id = inputSources_.currentKeyboardSourceId()) return id;
    return inputSources_.currentKeyboardLayoutSourceId();
}

LanguageInputSourceSnapshot LanguageInputSourceProvider::snapshot() const {
    LanguageInputSourceSnapshot snapshot{keyboardSources(), currentSourceId()};
    if (!snapshot.currentId) return snapshot;
    for (const auto& source : snapshot.sources)
        if (source.id == *snapshot.currentId) return snapshot;
    // The current source may be one the list leaves out (not select-capable); it is shown anyway.
    if (auto record = inputSources_.sourceWithId(*snapshot.currentId)) {
        // When no entry can be made, currentId stays set although the list has no source with that
        // id.
        if (auto source = naming_.makeSource(*record)) {
            snapshot.sources.push_back(std::move(*source));
            naming_.sort(snapshot.sources);
        }
    }
    return snapshot;
}

bool LanguageInputSourceProvider::selectSource(const std::string& id) {
    if (!inputSources_.sourceWithId(id)) {
        logger_.debug(fmt::format("Input source not found: {}", id));
        return false;
    }
    auto status = inputSources_.selectSource(id);
    if (status != 0) {
        logger_.error(fmt::format("Failed to select input source {} (status: {})", id, status));
        return false;
    }
    // Reports the change before returning; a platform notification that follows with the same
    // state is then dropped as equal.
    handleSourcesChanged();
    return true;
}

void LanguageInputSourceProvider::startObserving(ChangeCallback onChange) {
    stopObserving();
    onChange_ = std::move(onChange);
    lastSnapshot_ = snapshot();
    // Held weakly so that the registered callback does not keep the provider alive; once it is
    // gone, lock() yields null and nothing runs.
    std::weak_ptr<LanguageInputSourceProvider> weak = weak_from_this();
    observer_ = inputSources_.observeChanges(runtime_.mainQueue(), [weak] {
        if (auto self = weak.lock()) self->handleSourcesChanged();
    });
}

void LanguageInputSourceProvider::stopObserving() {
    observer_.reset();
    onChange_ = nullptr;
}

void LanguageInputSourceProvider::handleSourcesChanged() {
    auto current = snapshot();
    if (lastSnapshot_ && *lastSnapshot_ == current) return;
    // Stored before the callback runs, so a selection made inside the callback is compared with
    // this snapshot.
    lastSnapshot_ = current;
    if (onChange_) onChange_(current);
}

}  // namespace qvt
