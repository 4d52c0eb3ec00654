// Fuzzes the resource scheme's reading of request URLs: whatever the URL, a file it resolves to lies
// inside the web application's folder, and serving never crashes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/webview/ParsedURL.h"
#include "foundation/webview/WebUIResourceHandler.h"
#include "platform/DiskFileSystem.h"

namespace {

namespace fs = std::filesystem;

// A small folder tree made once per process: WebUI with a file and a sub-folder, and a secret next
// to it that must never be served.
const fs::path& resources() {
    static const fs::path root = [] {
        char pattern[] = "/tmp/qvt-fuzz-webui-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        const fs::path base(made);
        fs::create_directories(base / "WebUI" / "js");
        fs::create_directories(base / "WebUI-old");
        std::ofstream(base / "WebUI" / "index.html") << "<!doctype html>";
        std::ofstream(base / "WebUI" / "js" / "app.js") << "export {};";
        std::ofstream(base / "WebUI-old" / "secret.txt") << "secret";
        std::ofstream(base / "secret.txt") << "secret";
        fs::create_symlink("../secret.txt", base / "WebUI" / "link-out");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(resources(), ignored);
        });
        return base;
    }();
    return root;
}

bool isInside(const fs::path& file, const fs::path& root) {
    const std::string prefix = root.string() + "/";
    return file.string().compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const qvt::DiskFileSystem disk;
    static const qvt::WebUIResourceHandler handler{std::optional<fs::path>(resources() / "WebUI"), disk};
    static const fs::path realRoot = fs::canonical(resources() / "WebUI");

    (void)qvt::removingPercentEncoding(text);
    for (const std::string& candidate : {text, "quorvantile://webui/" + text}) {
        const auto url = qvt::ParsedURL::parse(candidate);
        if (!url) continue;
        const std::string relative = qvt::WebUIResourceHandler::relativePath(*url);
        if (auto file = handler.resolveFileURL(relative)) {
            if (!isInside(*file, realRoot) || !fs::is_regular_file(*file)) std::abort();
        }
    }
    return 0;
}
