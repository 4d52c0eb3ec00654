/*
 * Answers a web view's thumbnail request in a single synchronous call: the URL is parsed into a
 * window and size, the service's cache is asked for them, and the bytes go back through the task.
 * It starts no capture itself, so a missing picture yields the placeholder.
 */
#include "taskbar/thumbnails/WindowThumbnailURLSchemeHandler.h"

#include <string>
#include <string_view>
#include <utility>

#include "foundation/encoding/Base64.h"
#include "platform/Check.h"
#include "taskbar/thumbnails/ThumbnailURL.h"

namespace qvt {

namespace {

// A 1 x 1 PNG, 8-bit grey with alpha, fully transparent.
constexpr std::string_view kPlaceholderBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNgYAAAAAMAASsJTYQAAAAASUVORK5CYII=";

}  // namespace

WindowThumbnailURLSchemeHandler::WindowThumbnailURLSchemeHandler(
    std::shared_ptr<WindowThumbnailService> service)
    : service_(std::move(service)) {
    QVT_CHECK(service_ != nullptr);
}

const std::vector<std::uint8_t>& WindowThumbnailURLSchemeHandler::placeholderPNG() {
    // Decoded on the first call and kept for the life of the program, which makes returning a
    // reference valid.
    static const std::vector<std::uint8_t> bytes =
        decodeBase64(kPlaceholderBase64).value_or(std::vector<std::uint8_t>{});
    return bytes;
}

void WindowThumbnailURLSchemeHandler::startURLSchemeTask(WebView&,
                                                         const std::shared_ptr<URLSchemeTask>& task) {
    auto url = task->requestURL();
    auto target = url ? parseThumbnailURL(*url) : std::nullopt;
    if (!target) {
        task->didFailWithError(WebError{std::string(kURLErrorDomain), kURLErrorBadURL, {}});
        return;
    }
    auto cached = service_->cachedData(target->windowId, target->pixelWidth, target->pixelHeight);
    // Refers to the bytes without copying them, so `cached` must live until the data has been
    // handed over.
    const std::vector<std::uint8_t>& bytes = cached ? *cached : placeholderPNG();
    // The response goes first because it announces the length of the data that follows.
    task->didReceiveResponse(
        URLResponse{*url, "image/png", static_cast<std::int64_t>(bytes.size()), std::nullopt});
    task->didReceiveData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    task->didFinish();
}

void WindowThumbnailURLSchemeHandler::stopURLSchemeTask(WebView&, URLSchemeTask&) {
    // Every task has been answered by the time start returns.
}

}  // namespace qvt
