// WindowThumbnailURLSchemeHandler: serves "rodorovodidodezi" URLs to the web views: the PNG bytes
// the thumbnail service holds for the window and size, or a 1 x 1 transparent placeholder while it
// holds none.
//
//   auto handler = std::make_shared<WindowThumbnailURLSchemeHandler>(service);
//   configuration.urlSchemeHandlers.push_back({"rodorovodidodezi", handler});
//
// Every task is answered before start returns: "image/png" with the exact length, then the bytes in
// one piece, then finish; a URL that is not a thumbnail URL fails with NSURLErrorDomain -1000. The
// revision in the URL is not checked: what is served is the picture held now.
// Thread affinity: main queue (as every scheme handler is called).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WebView.h"
#include "taskbar/thumbnails/WindowThumbnailService.h"

namespace qvt {

class WindowThumbnailURLSchemeHandler final : public URLSchemeHandler {
public:
    explicit WindowThumbnailURLSchemeHandler(std::shared_ptr<WindowThumbnailService> service);

    void startURLSchemeTask(WebView& webView, const std::shared_ptr<URLSchemeTask>& task) override;
    void stopURLSchemeTask(WebView& webView, URLSchemeTask& task) override;

    // The placeholder's bytes, decoded once.
    static const std::vector<std::uint8_t>& placeholderPNG();

private:
    std::shared_ptr<WindowThumbnailService> service_;
};

}  // namespace qvt
