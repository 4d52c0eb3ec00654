/*
 * Walks a folder tree on disk and hands a visitor each entry whose name doesn't start with a dot,
 * together with its stat values and a uniform type. The type comes from the extension, the file
 * kind and the execute bits; file contents are not opened. One table is keyed by extension, and a
 * second, keyed by identifier, is built from it, so knownType accepts whatever type the walk
 * reports. Both are built on first use and then only read.
 */
#include "platform/DiskFileCatalog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

namespace qvt {

namespace fs = std::filesystem;

namespace {

// An empty category set means the type is known but conforms is false for each category, as for
// plain text.
struct TypeEntry {
    const char* identifier;
    std::set<TypeCategory> categories;
};

// Extension (lower case) to type, for the types the system tells apart.
const std::map<std::string, TypeEntry>& typesByExtension() {
    using enum TypeCategory;
    // Rows that share an identifier, such as jpg and jpeg, need equal categories, because
    // categoriesByType keeps only the set it reads last. Parent types are not looked up, so a row
    // lists each category it should match, as mp4 does with movie and video.
    static const std::map<std::string, TypeEntry> table{
        {"txt", {"public.plain-text", {}}},
        {"md", {"net.daringfireball.markdown", {}}},
        {"csv", {"public.comma-separated-values-text", {}}},
        {"rtf", {"public.rtf", {}}},
        {"html", {"public.html", {}}},
        {"json", {"public.json", {}}},
        {"pdf", {"com.adobe.pdf", {}}},
        {"doc", {"com.microsoft.word.doc", {}}},
        {"docx", {"org.openxmlformats.wordprocessingml.document", {}}},
        {"xlsx", {"org.openxmlformats.spreadsheetml.sheet", {}}},
        {"pptx", {"org.openxmlformats.presentationml.presentation", {}}},
        {"pages", {"com.apple.iwork.pages.sffpages", {}}},
        {"numbers", {"com.apple.iwork.numbers.sffnumbers", {}}},
        {"key", {"com.apple.iwork.keynote.sffkey", {}}},
        {"png", {"public.png", {}}},
        {"jpg", {"public.jpeg", {}}},
        {"jpeg", {"public.jpeg", {}}},
        {"gif", {"com.compuserve.gif", {}}},
        {"heic", {"public.heic", {}}},
        {"svg", {"public.svg-image", {}}},
        {"sh", {"public.shell-script", {executable}}},
        {"command", {"com.apple.terminal.shell-script", {executable}}},
        {"exe", {"com.microsoft.windows-executable", {executable}}},
        {"app", {"com.apple.application-bundle", {application, directory}}},
        {"zip", {"public.zip-archive", {archive}}},
        {"tar", {"public.tar-archive", {archive}}},
        {"gz", {"org.gnu.gnu-zip-archive", {archive}}},
        {"tgz", {"org.gnu.gnu-zip-tar-archive", {archive}}},
        {"bz2", {"public.bzip2-archive", {archive}}},
        {"xz", {"org.tukaani.xz-archive", {archive}}},
        {"7z", {"org.7-zip.7-zip-archive", {archive}}},
        {"rar", {"com.rarlab.rar-archive", {archive}}},
        {"dmg", {"com.apple.disk-image-udif", {diskImage}}},
        {"iso", {"public.iso-image", {diskImage}}},
        {"mp3", {"public.mp3", {audio}}},
        {"wav", {"com.microsoft.waveform-audio", {audio}}},
        {"aiff", {"public.aiff-audio", {audio}}},
        {"m4a", {"com.apple.m4a-audio", {audio}}},
        {"flac", {"org.xiph.flac", {audio}}},
        {"ogg", {"org.xiph.ogg-audio", {audio}}},
        {"mp4", {"public.mpeg-4", {movie, video}}},
        {"mov", {"com.apple.quicktime-movie", {movie, video}}},
        {"avi", {"public.avi", {movie, video}}},
        {"mkv", {"org.matroska.mkv", {movie, video}}},
        {"webm", {"org.webmproject.webm", {movie, video}}},
    };
    return table;
}

// Turns the extension table around to answer by identifier. The seeded identifiers have no
// extension: typeForFile derives public.folder and public.unix-executable from the file's kind, so
// they are added by hand.
const std::map<std::string, std::set<TypeCategory>>& categoriesByType() {
    static const std::map<std::string, std::set<TypeCategory>> table = [] {
        std::map<std::string, std::set<TypeCategory>> byType{
            {"public.folder", {TypeCategory::directory}},
            {"public.directory", {TypeCategory::directory}},
            {"public.unix-executable", {TypeCategory::executable}},
            {"public.executable", {TypeCategory::executable}},
        };
        for (const auto& [extension, entry] : typesByExtension()) byType[entry.identifier] = entry.categories;
        return byType;
    }();
    return table;
}

// Gives what follows the last dot, in lower case: "Notes.TXT" gives "txt" and "a.tar.gz" gives
// "gz". A name with no dot, with its only dot in front (".profile") or with a dot at the end has
// no extension.
std::string extensionOf(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, and a plain char from a UTF-8 name
    // may be negative, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

Result<FileResourceValues> resourceValues(const fs::directory_entry& entry) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder reports isDirectory, and a link that
    // leads nowhere fails here as unreadable.
    if (::stat(entry.path().c_str(), &info) != 0) {
        return makeError("unreadable", "Could not read the resource values of " + entry.path().string());
    }
    FileResourceValues values;
    values.name = entry.path().filename().string();
    values.isDirectory = S_ISDIR(info.st_mode);
    values.isRegularFile = S_ISREG(info.st_mode);
    values.isPackage = values.isDirectory && DiskFileCatalog::isPackageName(*values.name);
    values.contentModificationDate =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    // One execute bit of owner, group or others is enough. Folders are kept out because their
    // execute bits mean permission to search.
    values.contentType = DiskFileCatalog::typeForFile(*values.name, values.isDirectory,
                                                      values.isRegularFile && (info.st_mode & 0111));
    if (values.isRegularFile) values.fileSize = static_cast<std::int64_t>(info.st_size);
    return values;
}

}  // namespace

// The extension table is asked first, so "Mail.app" gets the application type, while
// "Kit.framework", which has no row, falls through to the general package type. The execute bit
// decides only for names without an extension: an executable "build" gets a type, an executable
// "build.xyz" gets none.
std::optional<std::string> DiskFileCatalog::typeForFile(const std::string& name, bool isDirectory,
                                                        bool isExecutable) {
    auto extension = extensionOf(name);
    if (auto it = typesByExtension().find(extension); it != typesByExtension().end())
        return it->second.identifier;
    if (isDirectory)
        return isPackageName(name) ? std::optional<std::string>("com.apple.package") : "public.folder";
    if (extension.empty() && isExecutable) return "public.unix-executable";
    return std::nullopt;
}

bool DiskFileCatalog::isPackageName(const std::string& name) {
    static const std::set<std::string> packages{
        "app", "bundle", "framework", "plugin",      "kext",      "pages",        "numbers",
        "key", "rtfd",   "xcodeproj", "xcworkspace", "xcarchive", "photoslibrary"};
    return packages.contains(extensionOf(name));
}

bool DiskFileCatalog::mayRead(const std::string&) const {
    return true;
}

// Returns true also when the visitor stops the walk or an error breaks it off; false means that it
// never started.
bool DiskFileCatalog::enumerate(const std::string& root, const Visitor& visit) const {
    std::error_code error;
    if (!mayRead(root)) return false;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    if (error) return false;
    for (auto end = fs::recursive_directory_iterator(); walk != end;) {
        const auto& entry = *walk;
        // Copied because the entry reference goes stale once the iterator advances, and the error
        // report after the increment still needs the path.
        auto path = entry.path().string();
        bool hidden = entry.path().filename().string().starts_with('.');
        bool descend = !hidden;
        if (!hidden) {
            auto values = mayRead(path)
                              ? resourceValues(entry)
                              : Result<FileResourceValues>(makeError("unreadable", "Not permitted: " + path));
            if (values.ok() && values->isPackage) descend = false;
            switch (visit(path, values)) {
                case EnumerationStep::stop: return true;
                case EnumerationStep::skipDescendants: descend = false; break;
                case EnumerationStep::next: break;
            }
            if (values.ok() && values->isDirectory && descend && !mayRead(path)) {
                visit(path, makeError("enumeration_error", "Permission denied"));
                descend = false;
            }
        }
        // Has to come before the increment, since that step is what enters a folder. Links to
        // folders are not entered in any case, as the iterator isn't told to follow them.
        if (!descend) walk.disable_recursion_pending();
        walk.increment(error);
        if (error) {
            // The iterator can't go on past a failed step; what was walked so far stands.
            visit(path, makeError("enumeration_error", error.message()));
            break;
        }
    }
    return true;
}

// No table row carries com.apple.package, though typeForFile returns it, so it is accepted by
// name.
std::optional<std::string> DiskFileCatalog::knownType(const std::string& identifier) const {
    if (categoriesByType().contains(identifier) || identifier == "com.apple.package") return identifier;
    return std::nullopt;
}

// Looks only in the type's own set: "public.mpeg-4" matches movie and video but not audio, and an
// unknown identifier matches nothing.
bool DiskFileCatalog::conforms(const std::string& type, TypeCategory category) const {
    auto it = categoriesByType().find(type);
    return it != categoriesByType().end() && it->second.contains(category);
}

}  // namespace qvt
