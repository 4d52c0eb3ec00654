/*
 * Turns requests for user folders and file icons into paths and PNG bytes. An icon request goes
 * from the path to a guessed content type, then to a list of icon names, then to the first
 * matching file in the theme folder, which is loaded and drawn at the wanted pixel size. A folder
 * the system does not know is left out, and a failure on the icon path becomes an error result.
 */
#include "platform/linux/HostFileCatalog.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

namespace qvt::host {

namespace {

template <typename T>
struct GFreeDeleter {
    void operator()(T* p) const { g_free(p); }
};

std::optional<std::string> specialFolder(GUserDirectory directory) {
    // GLib owns this string, so it is copied and must not be freed.
    const char* path = g_get_user_special_dir(directory);
    if (!path) return std::nullopt;
    return std::string(path);
}

}  // namespace

std::vector<std::string> HostFileCatalog::userFolders(const std::vector<UserFolder>& folders) const {
    std::vector<std::string> paths;
    for (auto folder : folders) {
        std::optional<std::string> path;
        switch (folder) {
            case UserFolder::documents: path = specialFolder(G_USER_DIRECTORY_DOCUMENTS); break;
            case UserFolder::desktop: path = specialFolder(G_USER_DIRECTORY_DESKTOP); break;
            case UserFolder::downloads: path = specialFolder(G_USER_DIRECTORY_DOWNLOAD); break;
        }
        // Skipped folders leave no gap, so the result can be shorter than the request and
        // positions need not match.
        if (path) paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<std::string> HostFileCatalog::iconFileFor(const std::string& path) const {
    // With no data passed, the guess rests on the name and the file is not opened.
    std::unique_ptr<char, GFreeDeleter<char>> type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
    if (!type) return std::nullopt;
    std::vector<std::string> names;
    if (std::unique_ptr<char, GFreeDeleter<char>> mime{g_content_type_get_mime_type(type.get())}) {
        std::string name = mime.get();
        for (auto& c : name) {
            // Icon themes name their files this way: "text/plain" is looked up as "text-plain".
            if (c == '/') c = '-';
        }
        names.push_back(std::move(name));
    }
    if (std::unique_ptr<char, GFreeDeleter<char>> generic{g_content_type_get_generic_icon_name(type.get())}) {
        names.emplace_back(generic.get());
    }
    names.emplace_back("text-x-generic");
    for (const auto& name : names) {
        // Names are the outer loop, so a specific icon at 256x256 wins over a generic one at
        // 32x32.
        for (const char* size : {"32x32", "48x48", "64x64", "256x256"}) {
            auto file = iconThemeFolder_ + "/" + size + "/mimetypes/" + name + ".png";
            // The error_code overload makes an unreadable or missing folder count as no match
            // instead of throwing.
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error)) return file;
        }
    }
    return std::nullopt;
}

Result<std::vector<std::uint8_t>> HostFileCatalog::iconPNG(const std::string& path, int pixelSize) const {
    auto file = iconFileFor(path);
    if (!file) return makeError("icon_unavailable", "No icon for " + path);
    auto image = images_.loadImage(*file);
    if (!image.ok()) return makeError("icon_unavailable", image.error().message);
    auto png = images_.drawPNG(*image.value(), pixelSize);
    if (!png.ok()) return makeError("icon_unavailable", png.error().message);
    return png;
}

}  // namespace qvt::host
