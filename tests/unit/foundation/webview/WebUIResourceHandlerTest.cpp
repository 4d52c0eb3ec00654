/*
 * Runs URL scheme requests against a real folder on disk and checks what the simulated task
 * receives: a response, one piece of data and a finish, or a single failure. Each fixture test
 * works on its own temporary copy of the resources, to which links are added that try to lead out
 * of the served folder. A request passes through URL parsing, path decoding and trimming, and the
 * check that the file lies inside the folder. The last tests look at path trimming and MIME types
 * without any files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/webview/WebUIResourceHandler.h"
#include "platform/DiskFileSystem.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimURLSchemeTask.h"
#include "platform/sim/SimWebView.h"

namespace qvt {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that the size and bytes can be compared with what was served. A file
// that can't be opened yields an empty string rather than an error.
std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A copy of the fixture bundle's resources in a fresh folder, with symbolic links added: one that
// stays inside WebUI and two that lead out of it.
class WebUIResourceHandlerTest : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so tests running in parallel
    // processes don't share a folder. Anything left under the same name by an aborted run is
    // removed before copying, because creating a link fails if its name already exists.
    void SetUp() override {
        resources_ =
            fs::temp_directory_path() / ("qvt-webui-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(resources_);
        fs::create_directories(resources_);
        fs::copy(fs::path(QVT_TEST_DATA) / "webui-bundle/Resources", resources_, fs::copy_options::recursive);
        // Link targets are resolved from the folder that holds the link, so "../outside.txt"
        // inside WebUI means outside.txt directly under resources_.
        fs::create_symlink("index.html", webUI() / "link-in.html");
        fs::create_symlink("../outside.txt", webUI() / "link-out.txt");
        fs::create_directory_symlink("../WebUI-old", webUI() / "old");
    }
    void TearDown() override { fs::remove_all(resources_); }

    fs::path webUI() const { return resources_ / "WebUI"; }

    // The handler lives only for this call and the tests inspect the task as soon as it returns,
    // so a request has to be answered before startURLSchemeTask returns. Passing nullopt makes a
    // task without a URL.
    std::shared_ptr<sim::SimURLSchemeTask> serve(std::optional<std::string> url) {
        WebUIResourceHandler handler{std::optional<fs::path>(webUI()), disk_};
        auto task = std::make_shared<sim::SimURLSchemeTask>(std::move(url));
        handler.startURLSchemeTask(view_, task);
        return task;
    }

    fs::path resources_;
    DiskFileSystem disk_;
    sim::SimWebView view_;
};

TEST_F(WebUIResourceHandlerTest, ServesFilesInsideTheFolder) {
    struct Case {
        const char* url;
        const char* file;  // relative to WebUI
        const char* mimeType;
    };
    // The host plays no part in finding the file, and neither do the query and fragment. Dot
    // segments are allowed as long as the result stays inside the folder, a trailing slash after a
    // file name is dropped, and a link is followed when its target is inside.
    const Case cases[] = {
        {"quorvantile://webui/", "index.html", "text/html"},
        {"quorvantile://webui", "index.html", "text/html"},
        {"quorvantile://webui/index.html?v=1800000000000#/start", "index.html", "text/html"},
        {"quorvantile://other-host/index.html", "index.html", "text/html"},
        {"quorvantile://webui/app.JS", "app.JS", "application/javascript"},
        {"quorvantile://webui/my%20file.txt", "my file.txt", "application/octet-stream"},
        {"quorvantile://webui/100%25.txt", "100%.txt", "application/octet-stream"},
        {"quorvantile://webui/data.bin", "data.bin", "application/octet-stream"},
        {"quorvantile://webui/assets/style.css/", "assets/style.css", "text/css"},
        {"quorvantile://webui/assets/../assets/./style.css", "assets/style.css", "text/css"},
        {"quorvantile://webui/link-in.html", "index.html", "text/html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto task = serve(c.url);
        ASSERT_FALSE(task->failure) << task->failure->code;
        ASSERT_TRUE(task->response);
        const std::string expected = readFile(webUI() / c.file);
        // The response repeats the requested URL unchanged, with its query and fragment, and not
        // the resolved file name. The length counts bytes, and utf-8 is reported for binary types
        // too.
        EXPECT_EQ(*task->response,
                  (URLResponse{c.url, c.mimeType, static_cast<std::int64_t>(expected.size()), "utf-8"}));
        EXPECT_EQ(task->data(), expected);
        EXPECT_EQ(task->dataPieces.size(), 1u);
        EXPECT_TRUE(task->finished);
    }
}

TEST_F(WebUIResourceHandlerTest, RefusesEverythingOutsideTheFolderAsMissing) {
    // Surplus leading slashes are trimmed, so "//etc/passwd" is looked up as etc/passwd below
    // WebUI and not at the root of the disk. A path of two slashes does not get the index.html
    // that a single slash gets.
    const char* cases[] = {
        "quorvantile://webui/../outside.txt",
        "quorvantile://webui/%2e%2e/outside.txt",
        "quorvantile://webui/%2E%2E%2Foutside.txt",
        "quorvantile://webui/../WebUI-old/secret.txt",  // a sibling whose name starts like the folder's
        "quorvantile://webui/%2e%2e/WebUI-old/secret.txt",
        "quorvantile://webui/assets/../../outside.txt",
        "quorvantile://webui/%252e%252e/outside.txt",  // decoded once: a name, not a step up
        "quorvantile://webui//etc/passwd",
        "quorvantile://webui/link-out.txt",    // a link that leads out
        "quorvantile://webui/old/secret.txt",  // a linked folder outside
        "quorvantile://webui/missing.js",
        "quorvantile://webui/assets",  // folders are not files
        "quorvantile://webui/assets/",
        "quorvantile://webui//",
        "quorvantile://webui/index.html%00.png",  // a NUL must not cut the name short
        "quorvantile://webui/%zz",
    };
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        auto task = serve(url);
        ASSERT_TRUE(task->failure);
        // Paths that lead out and files that don't exist give the same error, so a page can't tell
        // from the answer whether something exists outside the folder.
        EXPECT_EQ(*task->failure, (WebError{"NSURLErrorDomain", -1100, "The requested file does not exist"}));
        EXPECT_FALSE(task->response);
        EXPECT_TRUE(task->dataPieces.empty());
        // One call in total means that the failure is not followed by a finish or by anything else
        // on the task.
        EXPECT_EQ(task->callCount, 1);
    }
}

TEST_F(WebUIResourceHandlerTest, AMissingOrUnreadableURLIsABadURL) {
    // No URL, text that doesn't parse and an empty string all end in -1000, which keeps them apart
    // from the -1100 of a readable URL without a file.
    for (std::optional<std::string> url :
         {std::optional<std::string>(), std::optional<std::string>("not a url"),
          std::optional<std::string>("")}) {
        auto task = serve(url);
        ASSERT_TRUE(task->failure);
        EXPECT_EQ(task->failure->domain, "NSURLErrorDomain");
        EXPECT_EQ(task->failure->code, -1000);
    }
}

TEST_F(WebUIResourceHandlerTest, WithoutAResourceFolderNothingIsServed) {
    sim::SimMac mac;
    sim::SimBundles& bundles = mac.bundles;
    BundleInfo info = bundles.mainBundle();
    // An empty resource path leaves the handler without a root, and then even the index page is
    // answered as a missing file instead of being looked up relative to some other folder.
    info.resourcePath.clear();
    bundles.setMainBundle(info);
    WebUIResourceHandler handler{bundles, mac.bundleFiles};
    EXPECT_FALSE(handler.webUIRoot());
    auto task = std::make_shared<sim::SimURLSchemeTask>("quorvantile://webui/");
    handler.startURLSchemeTask(view_, task);
    ASSERT_TRUE(task->failure);
    EXPECT_EQ(task->failure->code, -1100);

    info.resourcePath = resources_.string();
    bundles.setMainBundle(info);
    // With the path set again, a newly built handler finds its root by adding WebUI to the
    // resource path.
    EXPECT_EQ((WebUIResourceHandler{bundles, mac.bundleFiles}.webUIRoot()), webUI());
}

TEST(WebUIResourceHandler, RelativePathDecodesAndTrims) {
    struct Case {
        const char* url;
        const char* expected;
    };
    // Decoding comes before trimming: "/%2Fa%2F" becomes "//a/" and then "a". Trimming first would
    // leave the decoded slashes in place, and a leading one would turn the result into an absolute
    // path.
    const Case cases[] = {
        {"quorvantile://webui", "index.html"},
        {"quorvantile://webui/", "index.html"},
        {"quorvantile://webui///a/b//", "a/b"},
        {"quorvantile://webui/%2Fa%2F", "a"},
        {"quorvantile://webui/my%20file.txt", "my file.txt"},
        {"quorvantile://webui/%zz", "%zz"},  // undecodable text is kept as it came
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The parse result is dereferenced unchecked, so each row must hold a URL that parses.
        EXPECT_EQ(WebUIResourceHandler::relativePath(*ParsedURL::parse(c.url)), c.expected);
    }
}

TEST(WebUIResourceHandler, MimeTypesFollowTheExtensionInAnyCase) {
    struct Case {
        const char* extension;
        const char* type;
    };
    // Extensions are given without the dot and are matched whole, so "htm" does not count as
    // "html". An extension outside the known set, or none at all, falls back to
    // application/octet-stream.
    const Case cases[] = {
        {"html", "text/html"},
        {"HTML", "text/html"},
        {"js", "application/javascript"},
        {"Js", "application/javascript"},
        {"mjs", "application/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"", "application/octet-stream"},
        {"htm", "application/octet-stream"},
        {"ico", "application/octet-stream"},
        {"map", "application/octet-stream"},
        {"txt", "application/octet-stream"},
        {"bin", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(WebUIResourceHandler::mimeType(c.extension), c.type);
    }
}

}  // namespace
}  // namespace qvt
