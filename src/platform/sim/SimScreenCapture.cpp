#include "platform/sim/SimScreenCapture.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace qvt::sim {

namespace {

constexpr int kMaxSide = 8192;

struct RGB {
    double red, green, blue;
};

// A stable colour per application, so every window of one application looks alike.
RGB colourOf(std::string_view bundleIdentifier) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : bundleIdentifier) hash = (hash ^ c) * 16777619u;
    const double hue = (hash % 360) / 60.0;
    const double x = 1 - std::fabs(std::fmod(hue, 2.0) - 1);
    RGB pure{};
    switch (static_cast<int>(hue)) {
        case 0: pure = {1, x, 0}; break;
        case 1: pure = {x, 1, 0}; break;
        case 2: pure = {0, 1, x}; break;
        case 3: pure = {0, x, 1}; break;
        case 4: pure = {x, 0, 1}; break;
        default: pure = {1, 0, x}; break;
    }
    // Muted rather than saturated, like a window's content.
    return {0.25 + 0.55 * pure.red, 0.25 + 0.55 * pure.green, 0.25 + 0.55 * pure.blue};
}

// Adds the area outside a rounded corner: from the corner along one edge to where the quarter
// circle centred at (cx, cy) starts, around it from angle `from` (radians), and back.
void cornerOutside(cairo_t* cr, double x, double y, double cx, double cy, double radius, double from) {
    cairo_move_to(cr, x, y);
    cairo_arc(cr, cx, cy, radius, from, from + M_PI / 2);
    cairo_close_path(cr);
}

// Cairo keeps premultiplied ARGB in native-endian 32-bit words, which on this little-endian
// machine are the bytes blue, green, red, alpha; the port speaks red, green, blue, alpha. Drawing
// with red and blue exchanged leaves the bytes in the port's order without another pass over them.
static_assert(std::endian::native == std::endian::little);
void setColour(cairo_t* cr, RGB colour) {
    cairo_set_source_rgb(cr, colour.blue, colour.green, colour.red);
}

// Grey antialiasing treats the three colours alike, so text comes out the same in either order.
void setPlainText(cairo_t* cr) {
    std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
        cairo_font_options_create(), cairo_font_options_destroy);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options.get());
}

void drawPicture(cairo_t* cr, int width, int height, RGB colour, const std::string& title) {
    // The first paint replaces every pixel, so nothing of the buffer needs reading.
    setColour(cr, colour);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const double bar = std::min(28.0, height / 4.0);
    setColour(cr, {colour.red * 0.6, colour.green * 0.6, colour.blue * 0.6});
    cairo_rectangle(cr, 0, 0, width, bar);
    cairo_fill(cr);
    if (bar >= 6 && !title.empty()) {
        setColour(cr, {1, 1, 1});
        setPlainText(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, bar * 0.55);
        cairo_move_to(cr, std::min(12.0, width / 8.0), bar * 0.72);
        cairo_show_text(cr, title.c_str());
    }
    const double radius = std::min({10.0, width / 4.0, height / 4.0});
    if (radius < 1) return;
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // Clearing the four small corners costs far less than clipping the whole picture to a shape.
    cornerOutside(cr, 0, 0, radius, radius, radius, M_PI);
    cornerOutside(cr, width, 0, width - radius, radius, radius, 3 * M_PI / 2);
    cornerOutside(cr, width, height, width - radius, height - radius, radius, 0);
    cornerOutside(cr, 0, height, radius, height - radius, radius, M_PI / 2);
    cairo_fill(cr);
}

}  // namespace

void SimScreenCapture::shareableWindows(ShareableContentOptions options,
                                        ShareableWindowsCompletion completion) {
    double delay = 0;
    bool fail = false;
    {
        std::lock_guard lock(mutex_);
        ++shareableContentCount_;
        delay = shareableContentDelay_;
        fail = failShareableContent_;
    }
    Result<std::vector<ShareableWindow>> answer =
        makeError("capture_failed", "The shareable content is unavailable");
    if (!fail && !preflightAccess()) {
        answer = makeError("permission_denied", "The user declined Screen Recording");
    } else if (!fail) {
        std::vector<ShareableWindow> windows;
        for (const SimWindow& window : desktop_.windows()) {
            if (options.onScreenWindowsOnly && !window.isOnScreen) continue;
            windows.push_back({window.number, window.title, window.ownerPID});
        }
        answer = std::move(windows);
    }
    runtime_.globalQueue(QualityOfService::userInitiated)
        .asyncAfter(delay, [completion = std::move(completion), answer = std::move(answer)]() mutable {
            completion(std::move(answer));
        });
}

void SimScreenCapture::captureWindowImage(const ShareableWindow& window,
                                          const CaptureConfiguration& configuration,
                                          ImageCompletion completion) {
    double delay = 0;
    bool fail = false;
    {
        std::lock_guard lock(mutex_);
        ++captureCount_;
        lastConfiguration_ = configuration;
        delay = captureDelay_;
        fail = failingWindows_.count(window.windowID) > 0;
    }
    Result<CapturedImage> answer = makeError("capture_failed", "The screenshot failed");
    if (!preflightAccess()) {
        answer = makeError("permission_denied", "The user declined Screen Recording");
    } else if (!fail) {
        answer = drawWindow(window.windowID);
    }
    runtime_.globalQueue(QualityOfService::userInitiated)
        .asyncAfter(delay, [completion = std::move(completion), answer = std::move(answer)]() mutable {
            completion(std::move(answer));
        });
}

Result<CapturedImage> SimScreenCapture::drawWindow(std::uint32_t windowID) const {
    auto window = desktop_.window(windowID);
    if (!window) return makeError("window_not_found", "The window is gone");
    const int width = std::clamp(static_cast<int>(std::lround(window->frame.size.width)), 1, kMaxSide);
    const int height = std::clamp(static_cast<int>(std::lround(window->frame.size.height)), 1, kMaxSide);
    std::string bundleIdentifier;
    for (const auto& app : workspace_.runningApplications()) {
        if (app.processIdentifier == window->ownerPID) bundleIdentifier = app.bundleIdentifier.value_or("");
    }
    // Cairo draws straight into the picture's own buffer: its rows are exactly width x 4 bytes.
    CapturedImage image{width, height,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_for_data(image.rgba.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4),
        cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return makeError("capture_failed", "No memory for the picture");
    cairo_t* cr = cairo_create(surface.get());
    drawPicture(cr, width, height, colourOf(bundleIdentifier), window->title);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    surface.reset();
    return image;
}

void SimScreenCapture::setShareableContentDelay(double seconds) {
    std::lock_guard lock(mutex_);
    shareableContentDelay_ = seconds;
}

void SimScreenCapture::setCaptureDelay(double seconds) {
    std::lock_guard lock(mutex_);
    captureDelay_ = seconds;
}

void SimScreenCapture::failShareableContent(bool fail) {
    std::lock_guard lock(mutex_);
    failShareableContent_ = fail;
}

void SimScreenCapture::failCapture(std::uint32_t windowID, bool fail) {
    std::lock_guard lock(mutex_);
    if (fail)
        failingWindows_.insert(windowID);
    else
        failingWindows_.erase(windowID);
}

int SimScreenCapture::shareableContentCount() const {
    std::lock_guard lock(mutex_);
    return shareableContentCount_;
}

int SimScreenCapture::captureCount() const {
    std::lock_guard lock(mutex_);
    return captureCount_;
}

CaptureConfiguration SimScreenCapture::lastConfiguration() const {
    std::lock_guard lock(mutex_);
    return lastConfiguration_;
}

}  // namespace qvt::sim
