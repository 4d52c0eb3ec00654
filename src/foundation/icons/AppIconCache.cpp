/*
 * A lookup answers from the cache or with the placeholder, and queues a render for a bundle path
 * not seen before. The render runs on the serial queue without the lock, reads the bundle's icon
 * file, draws it and stores the outcome, success or not, before the update callback is posted to
 * the main queue. The cache map, the in-flight set and the set of paths without an icon change
 * together under one lock, so a lookup sees them in agreement.
 */
#include "foundation/icons/AppIconCache.h"

#include "foundation/encoding/Base64.h"
#include "platform/ApplicationBundlePath.h"

namespace qvt {

namespace {

// Makes "/Applications/Safari.app/" and the same path without the slash share one entry. A lone
// "/" is kept.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::shared_ptr<AppIconCache> AppIconCache::create(Ports ports) {
    // The constructor is private, which rules out std::make_shared. The object must be owned by a
    // shared_ptr, because scheduling a render calls weak_from_this.
    return std::shared_ptr<AppIconCache>(new AppIconCache(ports));
}

AppIconCache::AppIconCache(Ports ports)
    : ports_(ports),
      renderQueue_(ports.runtime.makeSerialQueue(std::string(renderQueueLabel), QualityOfService::utility)) {}

void AppIconCache::setOnIconUpdated(IconUpdated callback) {
    std::lock_guard guard(lock_);
    onIconUpdated_ = std::move(callback);
}

std::string AppIconCache::iconBase64(std::string_view path) {
    return lookupIcon(path).base64;
}

AppIconCache::IconLookup AppIconCache::lookupIcon(std::string_view path) {
    auto key = withoutTrailingSlashes(path);
    std::unique_lock guard(lock_);
    if (auto it = cache_.find(key); it != cache_.end()) {
        // The text alone cannot tell a finished icon from a lasting placeholder; membership in the
        // second set does.
        return {it->second, withoutOwnIcon_.contains(key) ? IconState::none : IconState::own};
    }
    if (!hasApplicationExtension(key)) {
        cache_.emplace(std::string(key), std::string(placeholderBase64));
        withoutOwnIcon_.emplace(key);
        return {std::string(placeholderBase64), IconState::none};
    }
    // Only the request that adds the key schedules a render; later ones find it in flight and just
    // get the placeholder.
    bool isNew = inFlight_.emplace(key).second;
    // Released before the queue is called, so no work is handed over while the lock is held.
    guard.unlock();
    if (isNew) scheduleRender(std::string(key));
    return {std::string(placeholderBase64), IconState::rendering};
}

std::string AppIconCache::genericAppIconBase64() {
    std::lock_guard guard(lock_);
    // The generic icon lives in the same map under a reserved key, marked as having no icon of its
    // own.
    auto [it, inserted] = cache_.try_emplace(std::string(genericAppKey), std::string(placeholderBase64));
    if (inserted) withoutOwnIcon_.emplace(genericAppKey);
    return it->second;
}

void AppIconCache::scheduleRender(const std::string& path) {
    // The weak reference keeps a waiting render from prolonging the cache's life; if the cache is
    // gone, the render does nothing.
    renderQueue_->async([weak = weak_from_this(), path] {
        if (auto self = weak.lock()) self->renderIcon(path);
    });
}

void AppIconCache::renderIcon(const std::string& path) {
    std::optional<std::string> png;
    if (auto iconFile = loadBundleIcon(path)) png = drawPNG(*iconFile);
    // An empty result is stored as well. Otherwise the path would stay in flight and answer
    // "rendering" forever.
    storeIcon(path, std::move(png));
}

std::optional<std::string> AppIconCache::loadBundleIcon(const std::string& path) {
    if (!hasApplicationExtension(path)) return std::nullopt;
    auto bundle = ports_.bundles.bundleAt(path);
    if (!bundle) return std::nullopt;
    auto name = bundle->infoString("CFBundleIconFile");
    // Some applications leave the file entry empty and name their icon only in the other entry.
    if (!name || name->empty()) name = bundle->infoString("CFBundleIconName");
    // The name comes from a file anyone can write; it must name a file of the bundle, not a path.
    if (!name || name->empty() || name->find('/') != std::string::npos) return std::nullopt;
    // The bundle may name its icon with or without the extension: "AppIcon" becomes
    // "AppIcon.icns".
    if (!endsWith(*name, ".icns")) *name += ".icns";
    if (auto resource = ports_.bundles.pathForResource(*bundle, *name);
        resource && ports_.fileSystem.fileExists(*resource))
        return resource;
    // Second try, directly in the resource folder, when the bundle lookup gives no existing file.
    auto direct = bundle->resourcePath + "/" + *name;
    if (ports_.fileSystem.fileExists(direct)) return direct;
    return std::nullopt;
}

std::optional<std::string> AppIconCache::drawPNG(const std::string& iconFile) {
    auto image = ports_.images.loadImage(iconFile);
    if (!image) return std::nullopt;
    auto png = ports_.images.drawPNG(**image, iconSize);
    if (!png || png->empty()) return std::nullopt;
    return encodeBase64(*png);
}

void AppIconCache::storeIcon(const std::string& key, std::optional<std::string> ownIcon) {
    IconUpdated callback;
    {
        std::lock_guard guard(lock_);
        // Leaving the in-flight set and entering the cache happen under one lock; a lookup between
        // them would queue a second render.
        inFlight_.erase(key);
        if (ownIcon) {
            withoutOwnIcon_.erase(key);
        } else {
            withoutOwnIcon_.insert(key);
        }
        cache_.insert_or_assign(key, ownIcon ? std::move(*ownIcon) : std::string(placeholderBase64));
        // Copied under the lock and called outside it, so the callback may look up icons itself.
        // One replaced after this point can still be called for this key.
        callback = onIconUpdated_;
    }
    if (callback) ports_.runtime.mainQueue().async([callback, key] { callback(key); });
}

}  // namespace qvt
