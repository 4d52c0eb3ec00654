// The bundle the build assembles: its Info.plist and the web application under Resources/WebUI,
// served as the web views will ask for it.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/webview/WebUIResourceHandler.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimURLSchemeTask.h"
#include "platform/sim/SimWebView.h"

namespace qvt {
namespace {

namespace fs = std::filesystem;

const fs::path kBundle = QVT_BUNDLE_DIR;

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string
// instead of an error, so a missing copy shows up as a mismatch with its non-empty source.
std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Absent keys and values of another type both come back as "<missing>", so a failed comparison
// prints something readable. The node still belongs to the dictionary and must not be freed here.
std::string stringEntry(plist_t dictionary, const char* key) {
    plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return "<missing>";
    // libplist allocates this string for the caller, so it is copied into text before being freed.
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

TEST(BuiltBundle, InfoPlistNamesTheApplicationItsVersionAndBuild) {
    const std::string xml = readFile(kBundle / "Contents" / "Info.plist");
    // Stays null when the file is missing or does not parse, which the assertion below turns into
    // a failure.
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    ASSERT_TRUE(root);
    // Takes ownership only once root is known to be non-null, and frees the whole tree even when
    // the next assertion returns early.
    std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    ASSERT_EQ(plist_get_node_type(root), PLIST_DICT);
    EXPECT_EQ(stringEntry(root, "CFBundleIdentifier"), "com.quorvantile.macos");
    EXPECT_EQ(stringEntry(root, "CFBundleShortVersionString"), QVT_PROJECT_VERSION);
    EXPECT_EQ(stringEntry(root, "CFBundleVersion"), QVT_BUILD_NUMBER);
    EXPECT_EQ(stringEntry(root, "CFBundleExecutable"), "quorvantile");
    EXPECT_EQ(stringEntry(root, "CFBundlePackageType"), "APPL");
    EXPECT_TRUE(fs::is_directory(kBundle / "Contents" / "MacOS"));
}

TEST(BuiltBundle, ResourcesHoldTheWebApplicationAsInTheSourceTree) {
    const fs::path source = fs::path(QVT_SOURCE_DIR) / "webui";
    const fs::path copy = kBundle / "Contents" / "Resources" / "WebUI";
    std::size_t files = 0;
    // The walk follows the source tree and looks up each relative path in the bundle, so
    // js/main.js in the source must have the same bytes at WebUI/js/main.js.
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path relative = fs::relative(entry.path(), source);
        SCOPED_TRACE(relative.string());
        EXPECT_EQ(readFile(copy / relative), readFile(entry.path()));
    }
    // An empty source directory would run no comparison at all, and this keeps the test from
    // passing that way.
    EXPECT_GT(files, 0u);
}

TEST(BuiltBundle, TheResourceSchemeServesThePageAndItsModules) {
    sim::SimMac mac;
    sim::SimBundles& bundles = mac.bundles;
    // A copy of the simulated bundle's record: only its two paths are pointed at the built bundle,
    // and it takes effect once set back.
    BundleInfo info = bundles.mainBundle();
    info.path = kBundle.string();
    info.resourcePath = (kBundle / "Contents" / "Resources").string();
    bundles.setMainBundle(info);
    WebUIResourceHandler handler{bundles, mac.bundleFiles};
    sim::SimWebView view;

    struct Case {
        const char* url;
        const char* mimeType;
    };
    // The first address carries a query and a fragment, which must play no part in finding
    // index.html or its type.
    for (const Case& c : {Case{"quorvantile://webui/index.html?v=1#/taskbar", "text/html"},
                          Case{"quorvantile://webui/js/main.js", "application/javascript"},
                          Case{"quorvantile://webui/js/bridge.js", "application/javascript"},
                          Case{"quorvantile://webui/styles/base.css", "text/css"}}) {
        SCOPED_TRACE(c.url);
        auto task = std::make_shared<sim::SimURLSchemeTask>(c.url);
        handler.startURLSchemeTask(view, task);
        // Checked right after the start with no waiting, so the handler has to answer within the
        // call. It also guards the reads of the response below.
        ASSERT_TRUE(task->finished);
        EXPECT_EQ(task->response->mimeType, c.mimeType);
        EXPECT_FALSE(task->data().empty());
    }
}

}  // namespace
}  // namespace qvt
