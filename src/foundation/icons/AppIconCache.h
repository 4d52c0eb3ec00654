// AppIconCache: application icons as base64 text of 32 x 32 pixel PNGs, answered at once.
//
//   auto icons = AppIconCache::create({runtime, log, bundles, fileSystem, images});
//   icons->setOnIconUpdated([weak](const std::string& path) { republishListsShowing(path); });
//   app.iconBase64 = icons->iconBase64("/Applications/Safari.app");   // placeholder at first
//
// The first request for an application bundle answers the grey placeholder and queues one render
// on the cache's own queue; when the render lands, the icon is kept for the life of the process and
// the owner is told the bundle's path on the main queue, so it can publish the real icon. A bundle
// without a usable icon keeps the placeholder, and is reported all the same. Paths that are not
// application bundles are never rendered: they answer the placeholder.
//
// Callers that must not mistake an icon still being drawn for a bundle without one (the tray leaves
// the latter out) ask `lookupIcon`, which answers the same text and says which it is.
//
// Thread affinity: any thread; a lock of the cache guards its maps. Rendering runs one icon at a
// time on "com.quorvantile.macos.appicon.render"; the update callback is never called under the
// lock and always on the main queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace qvt {

class AppIconCache : public std::enable_shared_from_this<AppIconCache> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Bundles& bundles;
        FileSystem& fileSystem;
        Images& images;
    };
    using IconUpdated = std::function<void(const std::string& bundlePath)>;

    // What an answered icon stands for.
    enum class IconState {
        rendering,  // the placeholder, while the bundle's icon is being drawn
        own,        // the bundle's own icon
        none,       // the placeholder for good: no usable icon, or not an application bundle
    };
    struct IconLookup {
        std::string base64;
        IconState state = IconState::none;
    };

    static constexpr int iconSize = 32;
    static constexpr std::string_view genericAppKey = "__generic_app__";
    static constexpr std::string_view renderQueueLabel = "com.quorvantile.macos.appicon.render";
    // A 32 x 32 light grey square with a grey border.
    static constexpr std::string_view placeholderBase64 =
        "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAANUlEQVR42u3OsQ0AMAzDsPwPX5lHWvQKd+"
        "AgzZwkp9m87W4lAAAAAAAAAAAAAAAAAIB/"
        "AM0ufHUX21wxP5UAAAAASUVORK5CYII=";

    static std::shared_ptr<AppIconCache> create(Ports ports);

    // The icon of the bundle or file at the path (a trailing slash is ignored). Never blocks on
    // rendering.
    std::string iconBase64(std::string_view path);
    // The same answer (and the same render queued), with what it stands for.
    IconLookup lookupIcon(std::string_view path);

    // The icon used for an application without one of its own.
    std::string genericAppIconBase64();

    void setOnIconUpdated(IconUpdated callback);

private:
    explicit AppIconCache(Ports ports);

    void scheduleRender(const std::string& path);
    void renderIcon(const std::string& path);
    // The icon file named by the bundle's Info.plist, when the bundle has one.
    std::optional<std::string> loadBundleIcon(const std::string& path);
    std::optional<std::string> drawPNG(const std::string& iconFile);
    void storeIcon(const std::string& key, std::optional<std::string> ownIcon);

    Ports ports_;
    std::shared_ptr<DispatchQueue> renderQueue_;
    std::mutex lock_;
    std::map<std::string, std::string, std::less<>> cache_;
    std::set<std::string, std::less<>> inFlight_;
    // Cached paths whose value is the placeholder because they have no icon of their own.
    std::set<std::string, std::less<>> withoutOwnIcon_;
    IconUpdated onIconUpdated_;
};

}  // namespace qvt
