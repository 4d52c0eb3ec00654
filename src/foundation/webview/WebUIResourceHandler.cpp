#include "foundation/webview/WebUIResourceHandler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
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

struct ReadOutcome {
    std::string bytes;
    std::optional<WebError> error;
};

ReadOutcome readWholeFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        const int code = errno;
        return {{}, WebError{"NSPOSIXErrorDomain", code, std::strerror(code)}};
    }
    ReadOutcome outcome;
    outcome.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (stream.bad()) outcome.error = WebError{"NSPOSIXErrorDomain", EIO, "The file could not be read"};
    return outcome;
}

}  // namespace

WebUIResourceHandler::WebUIResourceHandler(const Bundles& bundles) : webUIRoot_(rootOf(bundles)) {}

WebUIResourceHandler::WebUIResourceHandler(std::optional<fs::path> webUIRoot)
    : webUIRoot_(std::move(webUIRoot)) {}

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
    std::error_code error;
    const fs::path realRoot = fs::canonical(root, error);
    if (error) return std::nullopt;
    const fs::path realFile = fs::canonical(candidate, error);
    if (error || !isWithin(realFile, realRoot)) return std::nullopt;
    if (!fs::is_regular_file(realFile, error)) return std::nullopt;
    return realFile;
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
    ReadOutcome read = readWholeFile(*file);
    if (read.error) {
        task.didFailWithError(*read.error);
        return;
    }
    // The type follows the name that was asked for, even when a link inside the folder points at a
    // file of another name.
    std::string extension = fs::path(relative).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    task.didReceiveResponse(
        {*urlText, mimeType(extension), static_cast<std::int64_t>(read.bytes.size()), "utf-8"});
    task.didReceiveData(read.bytes);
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
