#include "foundation/webview/WebUIResourceHandler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace qvt {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> rootOf(const Bundles& bundles) {
    const std::string resources = bundles.mainBundle().resourcePath;
    if (resources.empty()) return std::nullopt;
    return fs::path(resources) / "WebUI";
}

// True when `path` is `root` or lies below it, compared by whole components, so a sibling such as
// ".../WebUI-old" is not inside ".../WebUI". Both must be normalised.
bool isWithin(const fs::path& path, const fs::path& root) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

WebError fileDoesNotExist() {
    return {std::string(kURLErrorDomain), kURLErrorFileDoesNotExist, "The requested file does not exist"};
}

// The port's failure, told the way the web view's loader reports a failed file read.
WebError readError(const Error& error) {
    const int code = error.code == "not_found" ? ENOENT : error.code == "permission_denied" ? EACCES : EIO;
    return WebError{"NSPOSIXErrorDomain", code, std::strerror(code)};
}

}  // namespace

WebUIResourceHandler::WebUIResourceHandler(const Bundles& bundles, const FileSystem& files)
    : webUIRoot_(rootOf(bundles)), files_(files) {}

WebUIResourceHandler::WebUIResourceHandler(std::optional<fs::path> webUIRoot, const FileSystem& files)
    : webUIRoot_(std::move(webUIRoot)), files_(files) {}

void WebUIResourceHandler::startURLSchemeTask(WebView&, const std::shared_ptr<URLSchemeTask>& task) {
    serveSchemeTask(*task);
}

std::string WebUIResourceHandler::relativePath(const ParsedURL& url) {
    std::string path = url.path.empty() || url.path == "/" ? "/index.html" : url.path;
    if (auto decoded = removingPercentEncoding(path)) path = std::move(*decoded);
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) return {};
    const auto last = path.find_last_not_of('/');
    return path.substr(first, last - first + 1);
}

std::optional<fs::path> WebUIResourceHandler::resolveFileURL(std::string_view relativePath) const {
    if (!webUIRoot_) return std::nullopt;
    // A NUL would end the name early at the system call and open some other file.
    if (relativePath.find('\0') != std::string_view::npos) return std::nullopt;

    const fs::path root = webUIRoot_->lexically_normal();
    const fs::path candidate = (root / fs::path(relativePath)).lexically_normal();
    if (!isWithin(candidate, root)) return std::nullopt;

    // Links are followed only as far as they stay inside the folder as it really is on disk.
    const std::optional<ResolvedPath> realRoot = files_.resolvedPath(root.string());
    if (!realRoot) return std::nullopt;
    const std::optional<ResolvedPath> realFile = files_.resolvedPath(candidate.string());
    if (!realFile || !isWithin(fs::path(realFile->path), fs::path(realRoot->path))) return std::nullopt;
    if (!realFile->isRegularFile) return std::nullopt;
    return fs::path(realFile->path);
}

void WebUIResourceHandler::serveSchemeTask(URLSchemeTask& task) const {
    const std::optional<std::string> urlText = task.requestURL();
    const std::optional<ParsedURL> url = urlText ? ParsedURL::parse(*urlText) : std::nullopt;
    if (!url) {
        task.didFailWithError({std::string(kURLErrorDomain), kURLErrorBadURL, "The URL is not valid"});
        return;
    }
    const std::string relative = relativePath(*url);
    const std::optional<fs::path> file = resolveFileURL(relative);
    if (!file) {
        task.didFailWithError(fileDoesNotExist());
        return;
    }
    const Result<std::vector<std::uint8_t>> read = files_.readFile(file->string());
    if (!read) {
        task.didFailWithError(readError(read.error()));
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(read->data()), read->size());
    // The type follows the name that was asked for, even when a link inside the folder points at a
    // file of another name.
    std::string extension = fs::path(relative).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    task.didReceiveResponse(
        {*urlText, mimeType(extension), static_cast<std::int64_t>(bytes.size()), "utf-8"});
    task.didReceiveData(bytes);
    task.didFinish();
}

std::string WebUIResourceHandler::mimeType(std::string_view extension) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"html", "text/html"},
        {"js", "application/javascript"},
        {"mjs", "application/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
    };
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kTypes) {
        if (known == lower) return std::string(type);
    }
    return "application/octet-stream";
}

}  // namespace qvt
