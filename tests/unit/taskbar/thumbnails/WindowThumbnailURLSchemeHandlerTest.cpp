// The thumbnail scheme as a web view's request sees it: the cached picture, the placeholder, or a
// failure for a URL that names no thumbnail.
#include <gtest/gtest.h>

#include "platform/sim/SimImages.h"
#include "platform/sim/SimURLSchemeTask.h"
#include "platform/sim/SimWebView.h"
#include "taskbar/thumbnails/ThumbnailURL.h"
#include "taskbar/thumbnails/WindowThumbnailURLSchemeHandler.h"
#include "unit/taskbar/thumbnails/ThumbnailFixture.h"

namespace qvt {
namespace {

// Loads are answered synchronously, so a test can read the task's result straight after load
// without running the simulated queue.
class ThumbnailScheme : public ThumbnailFixture {
protected:
    // Passing no value makes a task whose request has no URL at all.
    std::shared_ptr<sim::SimURLSchemeTask> load(std::optional<std::string> url) {
        auto task = std::make_shared<sim::SimURLSchemeTask>(std::move(url));
        handler->startURLSchemeTask(*view, task);
        EXPECT_TRUE(task->isDone()) << "answered before start returns";
        return task;
    }

    // Initialized after the base fixture's members and before SetUp, so the handler works on the
    // same service that request fills with pictures.
    std::shared_ptr<WindowThumbnailURLSchemeHandler> handler =
        std::make_shared<WindowThumbnailURLSchemeHandler>(service);
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>(WebViewConfiguration{});
};

// Revision 999 was never handed out, yet the picture is served: the revision only makes the URL
// differ and plays no part in the lookup. The announced length has to equal the bytes sent.
TEST_F(ThumbnailScheme, ServesTheCachedPictureWithItsExactLength) {
    auto notes = open("Notes");
    request({notes});
    mac.runtime.runUntilIdle();
    const auto png = picture(notes);
    ASSERT_TRUE(png);
    // Any revision gets what is held now.
    auto task = load(thumbnailURL(notes, 640, 400, 999));
    ASSERT_TRUE(task->finished);
    ASSERT_TRUE(task->response);
    EXPECT_EQ(task->response->mimeType, "image/png");
    EXPECT_EQ(task->response->expectedContentLength, static_cast<std::int64_t>(png->size()));
    EXPECT_FALSE(task->response->textEncodingName);
    EXPECT_EQ(task->dataPieces.size(), 1u);
    EXPECT_EQ(task->data(), std::string(png->begin(), png->end()));
}

// Neither window was ever requested. The load finishes normally instead of failing, and the size
// in the URL, 640x400 or 2x3, does not change the one-pixel answer. The response repeats the URL
// exactly as it was asked.
TEST_F(ThumbnailScheme, ServesTheOnePixelPlaceholderWhileNothingIsHeld) {
    for (const std::string& url : {thumbnailURL(77, 640, 400, 0), thumbnailURL(1, 2, 3, 4)}) {
        auto task = load(url);
        ASSERT_TRUE(task->finished) << url;
        const auto& placeholder = WindowThumbnailURLSchemeHandler::placeholderPNG();
        EXPECT_EQ(task->response->expectedContentLength, static_cast<std::int64_t>(placeholder.size()));
        EXPECT_EQ(task->response->url, url);
        auto decoded = sim::SimImages::decodePNG(placeholder);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(std::pair(decoded->width, decoded->height), std::pair(1, 1));
    }
}

// The cases are no URL, no size, a zero width, a negative height and a host other than window.
// Each ends in the bad-URL error of NSURLErrorDomain.
TEST_F(ThumbnailScheme, FailsURLsThatNameNoThumbnail) {
    const std::optional<std::string> urls[] = {
        std::nullopt,
        "rodorovodidodezi://window/42",
        "rodorovodidodezi://window/42?w=0&h=100",
        "rodorovodidodezi://window/42?w=10&h=-5",
        "rodorovodidodezi://tab/42?w=1&h=1",
    };
    for (const auto& url : urls) {
        auto task = load(url);
        ASSERT_TRUE(task->failure) << url.value_or("(none)");
        EXPECT_EQ(*task->failure, (WebError{"NSURLErrorDomain", -1000, ""}));
        // The failure must be the task's only call; a response or data sent before it would also
        // be counted.
        EXPECT_EQ(task->callCount, 1) << "nothing else is sent";
    }
}

}  // namespace
}  // namespace qvt
