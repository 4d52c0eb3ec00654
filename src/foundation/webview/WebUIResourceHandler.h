// WebUIResourceHandler: serves the web application's files from the bundle's "WebUI" resource
// folder under the URL scheme "quorvantile" ("quorvantile://webui/index.html").
//
//   auto handler = std::make_shared<WebUIResourceHandler>(platform.bundles, platform.bundleFiles);
//   configuration.urlSchemeHandlers.push_back({"quorvantile", handler});
//
// Only the URL's path counts (host and query are ignored). The path is percent-decoded exactly
// once and must stay inside the folder: ".." components, symbolic links that lead out of it,
// folders and anything that is not a regular file are answered "file does not exist"
// (NSURLErrorDomain -1100). Each file is read whole through the file-system port it is given and
// sent in one piece; nothing is cached.
//
// Thread affinity: main queue; every task is answered completely inside startURLSchemeTask.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/webview/ParsedURL.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/WebView.h"

namespace qvt {

class WebUIResourceHandler final : public URLSchemeHandler {
public:
    static constexpr std::string_view kScheme = "quorvantile";

    // Serves <main bundle resources>/WebUI as `files` holds it; a bundle without a resource folder
    // serves nothing. `files` outlives the handler.
    WebUIResourceHandler(const Bundles& bundles, const FileSystem& files);
    // Serves the given folder (nothing: serves nothing).
    WebUIResourceHandler(std::optional<std::filesystem::path> webUIRoot, const FileSystem& files);

    void startURLSchemeTask(WebView& webView, const std::shared_ptr<URLSchemeTask>& task) override;
    // Every task is already answered when it could be stopped.
    void stopURLSchemeTask(WebView&, URLSchemeTask&) override {}

    void serveSchemeTask(URLSchemeTask& task) const;

    // The file the URL asks for, relative to the folder: the decoded path without leading and
    // trailing "/", "index.html" for an empty path or "/".
    static std::string relativePath(const ParsedURL& url);
    // The regular file inside the folder at that relative path, symbolic links resolved; nothing
    // when there is none or the path leads outside the folder.
    std::optional<std::filesystem::path> resolveFileURL(std::string_view relativePath) const;
    // The MIME type for a file-name extension (any case), "application/octet-stream" when unknown.
    static std::string mimeType(std::string_view extension);

    const std::optional<std::filesystem::path>& webUIRoot() const { return webUIRoot_; }

private:
    std::optional<std::filesystem::path> webUIRoot_;
    const FileSystem& files_;
};

}  // namespace qvt
