/*
 * Serves a drawing's leading clipped group from a small per-thread store of finished images. A
 * request first checks that the group lands on whole target pixels, then looks for an image with
 * equal items and equal scale, and only on a miss renders one, by the glass tables or else by
 * cairo. Painting copies that image and reports how many items it covered, while preparing stops
 * once the image is kept. Large images live in mapped memory that returns to a single spare slot,
 * shared by all threads under a lock, when cairo drops the surface.
 */
#include "platform/linux/CairoBackdrops.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/linux/CairoGlass.h"
#include "platform/linux/CairoOverlays.h"

namespace qvt::host {

namespace {

// A few menus, each in the light and the dark look; a tall menu's glass at two pixels a point
// takes a few megabytes.
constexpr std::size_t kKeptBackdrops = 4;

bool isWholePixel(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

int pixelsAcross(double points, double pixelsPerPoint) {
    // The small allowance stops rounding noise from adding a pixel: 100 points at 1.1 come out
    // just above 110 in floating point and must give 110, not 111.
    return int(std::ceil(points * pixelsPerPoint - 1e-6));
}

// A tall menu's glass at two pixels a point takes megabytes, every page of them touched when it is
// painted. The memory is mapped in large pages, a few faults instead of a thousand, and the memory
// of the glass let go last is kept for the next one, whose pages are then in place already.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

// start and length are what munmap needs; data and capacity are what an image may use. The struct
// is owned by one holder at a time: the spare slot, or the surface it is attached to.
struct Mapping {
    void* start;
    std::size_t length;
    unsigned char* data;   // the first large page boundary in it
    std::size_t capacity;  // bytes from `data` to the end
};

void unmapNow(Mapping* mapping) {
    munmap(mapping->start, mapping->length);
    delete mapping;
}

Mapping* mapLargePages(std::size_t bytes) {
    // Whole large pages, with one more to align on.
    const std::size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    // Rounds up to a large page boundary. For 3 MiB the length is 4 + 2 = 6 MiB; if start lies 1
    // MiB past a boundary, data is 1 MiB in and 5 MiB remain. The extra page means capacity never
    // falls below the bytes asked for.
    auto* data = reinterpret_cast<unsigned char*>((address + kLargePage - 1) / kLargePage * kLargePage);
    const std::size_t capacity = length - std::size_t(data - static_cast<unsigned char*>(start));
    // Only a hint, so its result is ignored: with ordinary pages the memory works just the same.
    madvise(data, capacity, MADV_HUGEPAGE);
    return new Mapping{start, length, data, capacity};
}

// The one mapping kept between glasses, shared by the threads that paint.
class SpareMapping {
public:
    static SpareMapping& shared() {
        static SpareMapping spare;
        return spare;
    }
    ~SpareMapping() { release(); }

    // The kept mapping when it holds that many bytes; nothing otherwise.
    Mapping* take(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        if (!mapping_ || mapping_->capacity < bytes) return nullptr;
        // Emptying the slot hands ownership to the caller, so two threads can't paint into the
        // same memory.
        return std::exchange(mapping_, nullptr);
    }
    // Keeps the larger of the two.
    void give(Mapping* mapping) {
        std::lock_guard lock(mutex_);
        if (mapping_ && mapping_->capacity >= mapping->capacity) return unmapNow(mapping);
        if (mapping_) unmapNow(mapping_);
        mapping_ = mapping;
    }
    void release() {
        std::lock_guard lock(mutex_);
        if (mapping_) unmapNow(std::exchange(mapping_, nullptr));
    }

private:
    std::mutex mutex_;
    Mapping* mapping_ = nullptr;
};

// Cairo calls this when the surface holding the mapping is destroyed, on whichever thread drops
// the last reference.
void giveBack(void* mapping) {
    SpareMapping::shared().give(static_cast<Mapping*>(mapping));
}

// An image of that size, and whether it is clear: memory kept from an earlier glass is not.
cairo_surface_t* imageOfSize(int width, int height, bool& isClear) {
    isClear = true;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const std::size_t bytes = std::size_t(stride) * std::size_t(height);
    // Cairo reports a width it can't handle as a negative stride. Below one large page cairo
    // allocates the pixels itself: 600 by 800 is 1,920,000 bytes and stays with cairo, 600 by 900
    // is 2,160,000 and is mapped.
    if (stride <= 0 || bytes < kLargePage)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    Mapping* mapping = SpareMapping::shared().take(bytes);
    isClear = mapping == nullptr;
    if (!mapping) mapping = mapLargePages(bytes);
    if (!mapping) {
        isClear = true;
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(mapping->data, CAIRO_FORMAT_ARGB32, width, height, stride);
    // Cairo identifies user data by the key's address, so it has to be static.
    static cairo_user_data_key_t key;
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(image, &key, mapping, &giveBack) != CAIRO_STATUS_SUCCESS) {
        // The image goes first because it points into the mapping. giveBack was not attached, so
        // the mapping is still owned here.
        cairo_surface_destroy(image);
        unmapNow(mapping);
        isClear = true;
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return image;
}

}  // namespace

// Clip, shape, shape, pop gives 4. A text, a symbol or a nested clip before the pop gives 0, as
// does a clip that is never popped.
std::size_t backdropGroupLength(const Drawing& drawing) {
    const auto& items = drawing.items;
    if (items.empty() || !std::holds_alternative<PushClip>(items.front())) return 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (std::holds_alternative<PopClip>(items[i])) return i + 1;
        if (!std::holds_alternative<DrawShape>(items[i])) return 0;
    }
    return 0;
}

CairoBackdrops& CairoBackdrops::forThisThread() {
    thread_local CairoBackdrops backdrops;
    return backdrops;
}

CairoBackdrops::~CairoBackdrops() {
    forgetAll();
}

void CairoBackdrops::releaseSpareMemory() {
    SpareMapping::shared().release();
}

void CairoBackdrops::forgetAll() {
    for (auto& kept : kept_) cairo_surface_destroy(kept.pixels);
    kept_.clear();
}

std::optional<CairoBackdrops::Placement> CairoBackdrops::placementOn(cairo_t* cr, const Drawing& drawing) {
    const std::size_t length = backdropGroupLength(drawing);
    if (length == 0) return std::nullopt;
    const Rect& frame = std::get<PushClip>(drawing.items.front()).frame;

    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Kept pixels can only be copied straight, so rotation, skew and mirroring are refused.
    if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx <= 0 || matrix.yy <= 0) return std::nullopt;
    cairo_surface_t* target = cairo_get_target(cr);
    Placement placement{{drawing.items.data(), length}};
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &placement.deviceScaleX, &placement.deviceScaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    placement.x = frame.minX();
    placement.y = frame.minY();
    cairo_user_to_device(cr, &placement.x, &placement.y);
    // The position is in device units, before the surface's own scale and offset. With no offset,
    // 10.5 at a device scale of 2 is pixel 21 and passes; at a scale of 1 it is refused.
    if (!isWholePixel(placement.x * placement.deviceScaleX + offsetX) ||
        !isWholePixel(placement.y * placement.deviceScaleY + offsetY)) {
        return std::nullopt;
    }
    placement.scaleX = matrix.xx * placement.deviceScaleX;
    placement.scaleY = matrix.yy * placement.deviceScaleY;
    return placement;
}

std::size_t CairoBackdrops::paint(cairo_t* cr, const Drawing& drawing, const PaintItems& paintItems) {
    const auto placed = placementOn(cr, drawing);
    if (!placed) return 0;
    cairo_surface_t* pixels = pixelsFor(placed->group, placed->scaleX, placed->scaleY, paintItems);
    if (!pixels) return 0;
    // Set on every paint because the lookup knows only the combined scale: 2 may come from the
    // matrix on one target and from the device scale on another.
    cairo_surface_set_device_scale(pixels, placed->deviceScaleX, placed->deviceScaleY);
    cairo_save(cr);
    // The origin is already in device units, so the user matrix must not be applied to it again.
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, pixels, placed->x, placed->y);
    cairo_paint(cr);
    cairo_restore(cr);
    return placed->group.size();
}

void CairoBackdrops::prepare(cairo_t* cr, const Drawing& drawing, const PaintItems& paintItems) {
    if (const auto placed = placementOn(cr, drawing)) {
        pixelsFor(placed->group, placed->scaleX, placed->scaleY, paintItems);
    }
}

cairo_surface_t* CairoBackdrops::pixelsFor(std::span<const DrawItem> group, double scaleX, double scaleY,
                                           const PaintItems& paintItems) {
    for (auto& kept : kept_) {
        // The scales are compared exactly, since an image made for a slightly different one would
        // have to be resampled. The clip is among the items, so its frame is part of the key.
        if (kept.pixelsPerPointX == scaleX && kept.pixelsPerPointY == scaleY &&
            std::equal(group.begin(), group.end(), kept.items.begin(), kept.items.end())) {
            kept.lastUse = ++uses_;
            return kept.pixels;
        }
    }
    const Rect& frame = std::get<PushClip>(group.front()).frame;
    const int width = pixelsAcross(frame.width(), scaleX);
    const int height = pixelsAcross(frame.height(), scaleY);
    // An empty frame has no pixels to keep; paint then returns 0 and the caller paints the items
    // itself.
    if (width <= 0 || height <= 0) return nullptr;
    bool isClear = true;
    cairo_surface_t* pixels = imageOfSize(width, height, isClear);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pixels);
        return nullptr;
    }
    // A glass from tables sets every pixel; cairo paints onto clear ones.
    if (!paintGlass(pixels, group, scaleX, scaleY, paintItems)) {
        if (!isClear) {
            // Writing to the bytes behind cairo's back needs a flush before and a dirty mark
            // after.
            cairo_surface_flush(pixels);
            std::memset(cairo_image_surface_get_data(pixels), 0,
                        std::size_t(cairo_image_surface_get_stride(pixels)) * std::size_t(height));
            cairo_surface_mark_dirty(pixels);
        }
        cairo_t* cr = cairo_create(pixels);
        cairo_scale(cr, scaleX, scaleY);
        // Moves the frame's corner to pixel 0, 0: with minX 10 and a scale of 2, x = 10 lands on 0
        // and x = 15 on 10.
        cairo_translate(cr, -frame.minX(), -frame.minY());
        paintGroupWithOverlays(cr, pixels, group, scaleX, scaleY, paintItems);
        cairo_destroy(cr);
    }
    cairo_surface_flush(pixels);
    // The store now owns the surface. The returned pointer is borrowed and lasts until the entry
    // is evicted or forgotten.
    keep({{group.begin(), group.end()}, scaleX, scaleY, pixels, ++uses_});
    return pixels;
}

void CairoBackdrops::keep(Kept kept) {
    // Room is made before the new entry goes in, so the image about to be returned can't be the
    // one evicted. With last uses 5, 9, 7 and 8, the entry with 5 goes.
    if (kept_.size() >= kKeptBackdrops) {
        auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                       [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
        cairo_surface_destroy(oldest->pixels);
        kept_.erase(oldest);
    }
    kept_.push_back(std::move(kept));
}

}  // namespace qvt::host
