#include "platform/linux/CairoGlass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/GlassNoise.h"
#include "platform/linux/OverlayBlend.h"
#include "platform/linux/PixelLoops.h"


namespace qvt::host {

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Pixman's coordinates and gradient positions are fixed point with 16 bits of fraction.
constexpr std::int64_t kFixedOne = 65536;

bool isWhole(double value) {
    return std::abs(value - std::round(value)) < 1e-9;
}

std::int64_t toFixed(double value) {
    return std::llround(value * double(kFixedOne));
}

// The layers of a glass: solid fills, then at most a gradient and a repeated grey picture blended
// in the overlay mode, each over the whole clip.
struct GlassLayers {
    const PushClip* clip = nullptr;
    std::vector<const DrawShape*> solids;
    const DrawShape* gradient = nullptr;
    const DrawShape* picture = nullptr;
};

bool coversClip(const DrawShape& shape, const PushClip& clip) {
    return shape.fill && !shape.stroke && !(shape.shadow && shape.shadow->color.alpha > 0) &&
           shape.frame == clip.frame && shape.cornerRadius <= clip.cornerRadius;
}

std::optional<GlassLayers> glassLayers(std::span<const DrawItem> group) {
    GlassLayers layers;
    layers.clip = &std::get<PushClip>(group.front());
    for (std::size_t i = 1; i + 1 < group.size(); ++i) {
        const auto& shape = std::get<DrawShape>(group[i]);
        if (!coversClip(shape, *layers.clip) || shape.opacity <= 0) return std::nullopt;
        const Paint& fill = *shape.fill;
        if (shape.blendMode == BlendMode::normal) {
            const bool solid = std::holds_alternative<Color>(fill) || std::holds_alternative<MaterialPaint>(fill);
            if (!solid || layers.gradient || layers.picture) return std::nullopt;
            layers.solids.push_back(&shape);
        } else if (const auto* gradient = std::get_if<LinearGradient>(&fill)) {
            // Cairo paints a gradient of one stop, or of one colour, as a plain colour.
            const bool varies = gradient->stops.size() >= 2 &&
                                std::adjacent_find(gradient->stops.begin(), gradient->stops.end(),
                                                   std::not_equal_to<>()) != gradient->stops.end();
            if (!varies || layers.gradient || layers.picture) return std::nullopt;
            layers.gradient = &shape;
        } else if (const auto* picture = std::get_if<ImagePattern>(&fill)) {
            if (!picture->image || picture->image->width <= 0 || picture->image->height <= 0 ||
                picture->scale <= 0 || layers.picture || !isGreyPicture(picture->image)) {
                return std::nullopt;
            }
            layers.picture = &shape;
        } else {
            return std::nullopt;
        }
    }
    return layers;
}

// The pixel cairo paints at the clip's centre for these layers, into one clear pixel.
std::uint32_t centrePixel(const PushClip& clip, std::span<const DrawShape* const> shapes, double scaleX, double scaleY,
                          const PaintItems& paintItems) {
    SurfacePtr pixel(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(pixel.get());
    cairo_translate(cr, 0.5, 0.5);
    cairo_scale(cr, scaleX, scaleY);
    cairo_translate(cr, -clip.frame.midX(), -clip.frame.midY());
    for (const DrawShape* shape : shapes) {
        const DrawItem items[] = {clip, *shape, PopClip{}};
        paintItems(cr, items);
    }
    cairo_destroy(cr);
    cairo_surface_flush(pixel.get());
    std::uint32_t colour;
    std::memcpy(&colour, cairo_image_surface_get_data(pixel.get()), sizeof colour);
    return colour;
}

// The solid layers' own colours as cairo hands them to pixman: each painted whole on a clear pixel.
std::vector<std::uint32_t> solidSources(const GlassLayers& layers, double scaleX, double scaleY,
                                        const PaintItems& paintItems) {
    std::vector<std::uint32_t> sources;
    for (const DrawShape* shape : layers.solids) {
        DrawShape whole = *shape;
        whole.opacity = 1;
        const DrawShape* one[] = {&whole};
        sources.push_back(centrePixel(*layers.clip, one, scaleX, scaleY, paintItems));
    }
    return sources;
}

// The mask a layer is seen through where the clip covers a pixel by `coverage`: the coverage, and
// the layer's opacity when it is painted translucent.
std::uint32_t layerMask(const DrawShape& shape, std::uint32_t coverage) {
    return shape.opacity >= 1 ? coverage : coverageThrough(coverage, maskByte(shape.opacity));
}

// The colours of positions [first, first + count) of one stretch between stops, each channel
// slope * y + base in single precision (alpha in [0, 1], the colours in [0, 1 / 255] of alpha).
QVT_PIXEL_LOOP void colourSpan(const std::array<float, 4>& slope, const std::array<float, 4>& base,
                               std::int32_t first, int count, std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const float y = float(first + i) * (1.0f / 65536.0f);
        const float a = 255.0f * (slope[0] * y + base[0]);
        const float red = a * (slope[1] * y + base[1]);
        const float green = a * (slope[2] * y + base[2]);
        const float blue = a * (slope[3] * y + base[3]);
        out[i] = (std::uint32_t(std::int32_t(a + 0.5f)) << 24 & 0xff000000) |
                 (std::uint32_t(std::int32_t(red + 0.5f)) << 16 & 0x00ff0000) |
                 (std::uint32_t(std::int32_t(green + 0.5f)) << 8 & 0x0000ff00) |
                 (std::uint32_t(std::int32_t(blue + 0.5f)) & 0x000000ff);
    }
}

// A linear gradient as pixman walks it: positions along the gradient in fixed point (1.0 at the
// last stop), stops padded at both ends, each channel interpolated in single precision between the
// neighbouring stops and multiplied by the interpolated alpha.
class GradientColours {
public:
    explicit GradientColours(const LinearGradient& gradient) {
        const std::size_t n = gradient.stops.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Color& c = gradient.stops[i];
            // Cairo hands pixman sixteen bits a channel; pixman scales them to [0, 255].
            auto level = [](double value) { return float(std::lround(std::clamp(value, 0.0, 1.0) * 65535)) * (1.0f / 257.0f); };
            stops_.push_back({toFixed(double(i) / double(n - 1)), {level(c.alpha), level(c.red), level(c.green), level(c.blue)}});
        }
    }

    // The colours at positions [from, to], one a position.
    void colours(std::int64_t from, std::int64_t to, std::uint32_t* out) const {
        for (std::int64_t at = from; at <= to;) {
            std::size_t right = 0;
            while (right < stops_.size() && at >= stops_[right].position) ++right;
            const bool padded = right == 0 || right == stops_.size();
            const Stop& l = stops_[right == 0 ? 0 : right - 1];
            const Stop& r = stops_[right == stops_.size() ? right - 1 : right];
            const std::int64_t end = right == stops_.size() ? to : std::min(to, r.position - 1);
            // Each channel is slope * y + base, alpha in [0, 1] and colours in [0, 1 / 255].
            std::array<float, 4> slope{}, base{};
            const float lx = float(l.position) * (1.0f / 65536.0f), rx = float(r.position) * (1.0f / 65536.0f);
            if (padded || std::abs(rx - lx) < std::numeric_limits<float>::min()) {
                for (int k = 0; k < 4; ++k) base[k] = (l.levels[k] + r.levels[k]) / 510.0f;
            } else {
                const float reciprocal = 1.0f / (rx - lx);
                for (int k = 0; k < 4; ++k) {
                    base[k] = (l.levels[k] * rx - r.levels[k] * lx) * reciprocal * (1.0f / 255.0f);
                    slope[k] = (r.levels[k] - l.levels[k]) * reciprocal * (1.0f / 255.0f);
                }
            }
            colourSpan(slope, base, std::int32_t(at), int(end - at + 1), out + (at - from));
            at = end + 1;
        }
    }

private:
    struct Stop {
        std::int64_t position;
        std::array<float, 4> levels;  // alpha, red, green, blue in [0, 255]
    };
    std::vector<Stop> stops_;
};

// Where each pixel falls along a linear gradient, as pixman works it out for a span of a row that
// cairo hands it: the position of the span's first pixel, then a step a pixel, each truncated to
// fixed point.
class GradientPositions {
public:
    GradientPositions(const LinearGradient& gradient, const Rect& frame, std::int64_t pixelX, std::int64_t pixelY) {
        const std::int64_t x1 = toFixed(frame.minX() + gradient.start.x * frame.width());
        const std::int64_t y1 = toFixed(frame.minY() + gradient.start.y * frame.height());
        dx_ = toFixed(frame.minX() + gradient.end.x * frame.width()) - x1;
        dy_ = toFixed(frame.minY() + gradient.end.y * frame.height()) - y1;
        pixelX_ = pixelX;
        pixelY_ = pixelY;
        originX_ = toFixed(frame.minX());
        originY_ = toFixed(frame.minY());
        const std::int64_t length = dx_ * dx_ + dy_ * dy_;
        if (length == 0) return;
        perLength_ = double(kFixedOne) * double(kFixedOne) / (double(length) * double(kFixedOne));
        start_ = double(dx_ * x1 + dy_ * y1);
        step_ = double(dx_ * pixelX) * perLength_;
    }

    // The position of the first pixel of a span starting at that column.
    std::int64_t spanStart(int row, int column) const {
        if (perLength_ == 0) return 0;
        const std::int64_t x = pointOf(column, pixelX_) + originX_;
        const std::int64_t y = pointOf(row, pixelY_) + originY_;
        return std::int64_t((double(dx_ * x + dy_ * y) - start_) * perLength_);
    }
    // The position of the pixel that many columns into a span.
    std::int64_t at(std::int64_t spanStart, int columns) const { return spanStart + std::int64_t(step_ * columns); }
    double step() const { return step_; }

private:
    // A pixel's centre in points from the frame's origin, as pixman transforms it.
    static std::int64_t pointOf(int pixel, std::int64_t pixelSize) {
        return (pixelSize * (std::int64_t(pixel) * kFixedOne + kFixedOne / 2) + kFixedOne / 2) >> 16;
    }

    std::int64_t dx_ = 0, dy_ = 0, pixelX_ = 0, pixelY_ = 0, originX_ = 0, originY_ = 0;
    double perLength_ = 0, start_ = 0, step_ = 0;
};

// Runs of gradient positions with one colour: `starts` ascending, `colour` the index of each run's
// colour among the distinct ones.
struct ColourRuns {
    std::vector<std::int64_t> starts;
    std::vector<std::uint32_t> colourIndex;
    std::vector<std::uint32_t> colours;

    std::size_t runAt(std::int64_t position) const {
        auto it = std::upper_bound(starts.begin(), starts.end(), position);
        return it == starts.begin() ? 0 : std::size_t(it - starts.begin()) - 1;
    }
    std::int64_t runEnd(std::size_t run) const {
        return run + 1 < starts.size() ? starts[run + 1] : std::numeric_limits<std::int64_t>::max();
    }
};

// Whether any of values[1, count] differs from the one before it.
QVT_PIXEL_LOOP bool changesWithin(const std::uint32_t* values, std::size_t count) {
    std::uint32_t differences = 0;
    for (std::size_t i = 0; i < count; ++i) differences |= values[i + 1] ^ values[i];
    return differences != 0;
}

ColourRuns colourRuns(const GradientColours& gradient, std::int64_t from, std::int64_t to) {
    const auto count = std::size_t(to - from + 1);
    std::unique_ptr<std::uint32_t[]> along(new std::uint32_t[count]);
    gradient.colours(from, to, along.get());
    ColourRuns runs;
    constexpr std::size_t kChunk = 256;
    for (std::size_t i = 0; i < count;) {
        // Runs are long: a chunk without a change is passed over whole.
        if (i > 0 && i + kChunk <= count && !changesWithin(&along[i - 1], kChunk)) {
            i += kChunk;
            continue;
        }
        for (const std::size_t end = std::min(count, i + kChunk); i < end; ++i) {
            if (i > 0 && along[i] == along[i - 1]) continue;
            auto known = std::find(runs.colours.begin(), runs.colours.end(), along[i]);
            if (known == runs.colours.end()) known = runs.colours.insert(known, along[i]);
            runs.starts.push_back(from + std::int64_t(i));
            runs.colourIndex.push_back(std::uint32_t(known - runs.colours.begin()));
        }
    }
    return runs;
}

// A grey level s blended over one colour gives, in each channel, base + s * slope in units of
// 1 / (255 * 255): the overlay of grey is linear in the grey (OverlayBlend.h's channel with s = sa).
struct LevelBlend {
    std::array<std::uint16_t, 4> base;   // blue, green, red, alpha: as in a pixel word
    std::array<std::uint16_t, 4> slope;
};

LevelBlend levelBlendOver(std::uint32_t colour) {
    const std::uint32_t da = colour >> 24;
    LevelBlend blend{};
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t d = colour >> (8 * channel) & 0xff;
        const std::uint32_t lit = 2 * d < da ? 2 * d : da;
        blend.base[std::size_t(channel)] = std::uint16_t(255 * d);
        blend.slope[std::size_t(channel)] = std::uint16_t(255 + lit - da - d);
    }
    blend.base[3] = std::uint16_t(255 * da);
    blend.slope[3] = std::uint16_t(255 - da);
    return blend;
}

void blendLevelsPlain(const std::uint8_t* levels, const LevelBlend& blend, int from, int count, std::uint32_t* out) {
    for (int x = from; x < count; ++x) {
        std::uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const auto c = std::size_t(channel);
            pixel |= byteOfUnits(blend.base[c] + std::uint32_t(levels[x]) * blend.slope[c]) << (8 * channel);
        }
        out[x] = pixel;
    }
}

#ifdef QVT_AVX2_KERNELS
__attribute__((target("avx2"))) void blendLevelsAvx2(const std::uint8_t* levels, const LevelBlend& blend,
                                                      int count, std::uint32_t* out) {
    const auto& b = blend.base;
    const auto& k = blend.slope;
    const __m256i base = _mm256_setr_epi16(short(b[0]), short(b[1]), short(b[2]), short(b[3]), short(b[0]),
                                           short(b[1]), short(b[2]), short(b[3]), short(b[0]), short(b[1]),
                                           short(b[2]), short(b[3]), short(b[0]), short(b[1]), short(b[2]),
                                           short(b[3]));
    const __m256i slope = _mm256_setr_epi16(short(k[0]), short(k[1]), short(k[2]), short(k[3]), short(k[0]),
                                            short(k[1]), short(k[2]), short(k[3]), short(k[0]), short(k[1]),
                                            short(k[2]), short(k[3]), short(k[0]), short(k[1]), short(k[2]),
                                            short(k[3]));
    // Each pixel's level in its four channels: pixels 0 to 3, then 4 to 7.
    const __m128i firstFour = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i nextFour = _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + x));
        const __m256i first = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(eight, firstFour));
        const __m256i next = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(eight, nextFour));
        const __m256i firstBytes = bytesOfUnits(_mm256_add_epi16(base, _mm256_mullo_epi16(first, slope)));
        const __m256i nextBytes = bytesOfUnits(_mm256_add_epi16(base, _mm256_mullo_epi16(next, slope)));
        const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi16(firstBytes, nextBytes), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        // The last few pixels of a run of eight or more: its last eight again.
        if (x + 8 < count && x + 16 > count) x = count - 16;
    }
    blendLevelsPlain(levels, blend, x, count, out);
}
#endif

void blendLevels(const std::uint8_t* levels, const LevelBlend& blend, int count, std::uint32_t* out) {
#ifdef QVT_AVX2_KERNELS
    if (hasAvx2()) return blendLevelsAvx2(levels, blend, count, out);
#endif
    blendLevelsPlain(levels, blend, 0, count, out);
}

// The clip's coverage of the four corner squares, as cairo works it out: top left, top right,
// bottom left, bottom right, each a square of bytes a row at a time.
struct CornerCoverage {
    int side = 0;
    std::array<std::vector<std::uint8_t>, 4> squares;

    std::uint8_t at(int square, int x, int y) const {
        return squares[std::size_t(square)][std::size_t(y) * std::size_t(side) + std::size_t(x)];
    }
};

CornerCoverage cornerCoverage(const PushClip& clip, double scaleX, double scaleY, int width, int height, int corner,
                              const PaintItems& paintItems) {
    CornerCoverage coverage;
    coverage.side = corner;
    SurfacePtr square(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, corner, corner), &cairo_surface_destroy);
    const DrawItem items[] = {clip, DrawShape{.frame = clip.frame, .fill = Paint{Color{1, 1, 1, 1}}}, PopClip{}};
    std::size_t index = 0;
    for (int top : {0, height - corner}) {
        for (int left : {0, width - corner}) {
            cairo_t* cr = cairo_create(square.get());
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_translate(cr, -left, -top);
            cairo_scale(cr, scaleX, scaleY);
            cairo_translate(cr, -clip.frame.minX(), -clip.frame.minY());
            paintItems(cr, items);
            cairo_destroy(cr);
            cairo_surface_flush(square.get());
            const unsigned char* data = cairo_image_surface_get_data(square.get());
            const int stride = cairo_image_surface_get_stride(square.get());
            auto& bytes = coverage.squares[index++];
            for (int y = 0; y < corner; ++y) {
                for (int x = 0; x < corner; ++x) bytes.push_back(data[std::size_t(y) * std::size_t(stride) + 4 * std::size_t(x) + 3]);
            }
        }
    }
    return coverage;
}

// Pixman walks a gradient from the first pixel of each span cairo hands it, and in the rows of the
// rounded corners cairo's spans start where the clip's coverage does. Taking the first pixel the
// clip covers whole when the covered run is long (256 pixels or more, which cairo composites on its
// own) and the row's start otherwise comes within a step of cairo's pixels in those rows; the rows
// between the corners are walked from their start, as cairo does. For the top rows then the bottom
// ones of the corners, the column each is walked from.
std::vector<int> wholeSpanFirsts(const CornerCoverage& coverage, int width) {
    constexpr int kOwnSpanLength = 256;
    std::vector<int> firsts;
    for (int square : {0, 2}) {
        for (int row = 0; row < coverage.side; ++row) {
            int whole = 0;
            while (whole < coverage.side && coverage.at(square, whole, row) != 255) ++whole;
            firsts.push_back(width - 2 * whole >= kOwnSpanLength ? whole : 0);
        }
    }
    return firsts;
}

// Everything the glass's pixels are worked out from, made once per glass.
struct GlassPlan {
    GlassLayers layers;
    int width = 0;
    int height = 0;
    // The gradient's colours over the positions the pixels reach, as runs, each colour also
    // blended over the solid layers' one (the only colour, without a gradient).
    ColourRuns runs;
    std::vector<std::uint32_t> gradientColours;
    std::optional<GradientPositions> positions;
    double perStep = 0;
    // The picture's rows as the glass sees them, how they are sampled down, and each colour's blend
    // with a level seen through the picture's mask; no noise without a picture.
    GlassNoise* noise = nullptr;
    PictureSampling down;
    std::vector<LevelBlend> blends;
    // The rounded corners: their squares' side, the clip's coverage of them, and where the
    // gradient is walked from in their rows.
    int corner = 0;
    CornerCoverage coverage;
    std::vector<int> spanFirsts;

    // The column the gradient is walked from in that row.
    int spanFirst(int row) const {
        if (row >= corner && row < height - corner) return 0;
        return spanFirsts[std::size_t(row < corner ? row : row - (height - 2 * corner))];
    }
    std::uint32_t levelAt(int row, int column) const { return noise->levelAt(down.at(row), column); }
};

// Whether the glass's frame at that scale is whole pixels of that size, and a point a whole number
// of fixed-point steps in pixels, which keeps pixman's sampling free of rounding.
bool fitsPixels(const Rect& frame, double scaleX, double scaleY, int width, int height) {
    return isWhole(frame.width() * scaleX) && isWhole(frame.height() * scaleY) &&
           isWhole(double(kFixedOne) / scaleX) && isWhole(double(kFixedOne) / scaleY) &&
           std::lround(frame.width() * scaleX) == width && std::lround(frame.height() * scaleY) == height;
}

// How the glass's picture is sampled across and down its pixels, and the mask it is seen
// through; nothing when pixman's sampling of it would round.
struct NoiseSampling {
    std::shared_ptr<const Bitmap> picture;
    PictureSampling across;
    PictureSampling down;
    std::uint32_t mask = 0;
};

std::optional<NoiseSampling> noiseSampling(const DrawShape& layer, const Rect& frame, double scaleX, double scaleY) {
    const auto& pattern = std::get<ImagePattern>(*layer.fill);
    const double cellsPerPixelX = double(kFixedOne) / (pattern.scale * scaleX);
    const double cellsPerPixelY = double(kFixedOne) / (pattern.scale * scaleY);
    if (!isWhole(cellsPerPixelX) || !isWhole(cellsPerPixelY)) return std::nullopt;
    return NoiseSampling{
        pattern.image,
        {toFixed((frame.minX() + 0.5 / scaleX) / pattern.scale) - kFixedOne / 2, std::llround(cellsPerPixelX)},
        {toFixed((frame.minY() + 0.5 / scaleY) / pattern.scale) - kFixedOne / 2, std::llround(cellsPerPixelY)},
        maskByte(layer.opacity)};
}

std::optional<GlassPlan> planGlass(std::span<const DrawItem> group, int width, int height, double scaleX,
                                   double scaleY, const PaintItems& paintItems) {
    auto layers = glassLayers(group);
    if (!layers) return std::nullopt;
    const Rect& frame = layers->clip->frame;
    // Whole-pixel edges leave every pixel between the corners inside the clip.
    if (!fitsPixels(frame, scaleX, scaleY, width, height)) return std::nullopt;
    const double pointsPerPixelX = double(kFixedOne) / scaleX, pointsPerPixelY = double(kFixedOne) / scaleY;
    GlassPlan plan;
    plan.layers = std::move(*layers);
    plan.width = width;
    plan.height = height;
    std::optional<NoiseSampling> sampling;
    if (plan.layers.picture) {
        sampling = noiseSampling(*plan.layers.picture, frame, scaleX, scaleY);
        if (!sampling) return std::nullopt;
        plan.noise = &GlassNoise::forThisThread();
        if (!plan.noise->use(sampling->picture, sampling->across, sampling->mask, width)) return std::nullopt;
        plan.down = sampling->down;
    }

    const std::uint32_t solid = centrePixel(*plan.layers.clip, plan.layers.solids, scaleX, scaleY, paintItems);
    plan.runs = ColourRuns{{0}, {0}, {solid}};
    if (const DrawShape* layer = plan.layers.gradient) {
        const auto& gradient = std::get<LinearGradient>(*layer->fill);
        auto& positions = plan.positions.emplace(gradient, frame, std::llround(pointsPerPixelX),
                                                 std::llround(pointsPerPixelY));
        std::int64_t from = std::numeric_limits<std::int64_t>::max(), to = std::numeric_limits<std::int64_t>::min();
        for (int row : {0, height - 1}) {
            for (int column : {0, width - 1}) {
                const std::int64_t at = positions.at(positions.spanStart(row, 0), column);
                from = std::min(from, at);
                to = std::max(to, at);
            }
        }
        // Positions truncate towards zero, a step either way of the corners' own.
        from -= 2;
        to += 2;
        if (to - from > 16 * kFixedOne) return std::nullopt;
        plan.runs = colourRuns(GradientColours(gradient), from, to);
        plan.gradientColours = plan.runs.colours;
        const std::uint32_t mask = maskByte(layer->opacity);
        for (auto& colour : plan.runs.colours) colour = overlayPixel(colour, solid, mask);
        plan.perStep = positions.step() != 0 ? 1 / positions.step() : 0;
    }

    if (plan.noise) {
        for (std::uint32_t colour : plan.runs.colours) plan.blends.push_back(levelBlendOver(colour));
    }

    const PushClip& clip = *plan.layers.clip;
    const double radius = std::max(0.0, std::min({clip.cornerRadius, frame.width() / 2, frame.height() / 2}));
    plan.corner = std::min({width / 2, height / 2, int(std::ceil(radius * std::max(scaleX, scaleY) - 1e-6))});
    plan.coverage = cornerCoverage(clip, scaleX, scaleY, width, height, plan.corner, paintItems);
    plan.spanFirsts = wholeSpanFirsts(plan.coverage, width);
    return plan;
}

// Every pixel of every row as if the clip covered it whole; the corner squares are set after.
void paintRows(const GlassPlan& plan, unsigned char* data, int stride) {
    const ColourRuns& runs = plan.runs;
    const GradientPositions* positions = plan.positions ? &*plan.positions : nullptr;
    const bool walks = positions && positions->step() != 0;
    const bool rising = walks && positions->step() > 0;
    for (int row = 0; row < plan.height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + std::size_t(row) * std::size_t(stride));
        const std::uint8_t* rowLevels = plan.noise ? plan.noise->row(plan.down.at(row)) : nullptr;
        const int first = plan.spanFirst(row);
        const std::int64_t spanStart = positions ? positions->spanStart(row, first) : 0;
        // The row's positions only rise (or only fall), so each run is the last one or past it.
        std::size_t run = positions ? runs.runAt(positions->at(spanStart, -first)) : 0;
        for (int x = 0; x < plan.width;) {
            // The run of pixels from x whose gradient colour is the same.
            int end = plan.width;
            if (walks) {
                const std::int64_t at = positions->at(spanStart, x - first);
                if (rising) {
                    while (at >= runs.runEnd(run)) ++run;
                } else {
                    while (run > 0 && at < runs.starts[run]) --run;
                }
                const std::int64_t bound = rising ? runs.runEnd(run) : runs.starts[run];
                if (rising ? bound != std::numeric_limits<std::int64_t>::max() : run > 0) {
                    // The first pixel past the run: estimated, then settled on the positions themselves.
                    auto past = [&](int column) {
                        const std::int64_t p = positions->at(spanStart, column - first);
                        return rising ? p >= bound : p < bound;
                    };
                    const double columns = std::clamp(double(bound - spanStart) * plan.perStep, -1.0, double(end));
                    int next = first + int(columns);
                    if (double(next - first) < columns) ++next;
                    next = std::clamp(next, x + 1, end);
                    while (next > x + 1 && past(next - 1)) --next;
                    while (next < end && !past(next)) ++next;
                    end = next;
                }
            }
            const std::uint32_t colour = runs.colourIndex[run];
            if (plan.noise) {
                blendLevels(rowLevels + x, plan.blends[colour], end - x, out + x);
            } else {
                std::fill(out + x, out + end, runs.colours[colour]);
            }
            x = end;
        }
    }
}

// The corner squares: clear where the clip leaves a pixel out, each layer seen through the clip's
// coverage where it covers a pixel in part.
void paintCornerSquares(const GlassPlan& plan, const std::vector<std::uint32_t>& solidSources, unsigned char* data,
                        int stride) {
    const GlassLayers& layers = plan.layers;
    const int corner = plan.corner;
    for (int square = 0; square < 4 && corner > 0; ++square) {
        const int top = square < 2 ? 0 : plan.height - corner, left = square % 2 == 0 ? 0 : plan.width - corner;
        for (int y = 0; y < corner; ++y) {
            const int row = top + y;
            auto* out = reinterpret_cast<std::uint32_t*>(data + std::size_t(row) * std::size_t(stride));
            const int first = plan.spanFirst(row);
            const std::int64_t spanStart = plan.positions ? plan.positions->spanStart(row, first) : 0;
            for (int x = 0; x < corner; ++x) {
                const std::uint32_t covered = plan.coverage.at(square, x, y);
                if (covered == 255) continue;
                const int column = left + x;
                std::uint32_t pixel = 0;
                if (covered > 0) {
                    for (std::size_t k = 0; k < solidSources.size(); ++k) {
                        pixel = overPixel(solidSources[k], pixel, layerMask(*layers.solids[k], covered));
                    }
                    if (plan.positions) {
                        const std::size_t run = plan.runs.runAt(plan.positions->at(spanStart, column - first));
                        pixel = overlayPixel(plan.gradientColours[plan.runs.colourIndex[run]], pixel,
                                             layerMask(*layers.gradient, covered));
                    }
                    if (plan.noise) {
                        pixel = overlayPixel(plan.levelAt(row, column) * 0x01010101u, pixel,
                                             layerMask(*layers.picture, covered));
                    }
                }
                out[column] = pixel;
            }
        }
    }
}

}  // namespace

bool paintGlass(cairo_surface_t* pixels, std::span<const DrawItem> group, double scaleX, double scaleY,
                const PaintItems& paintItems) {
    const auto plan = planGlass(group, cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels),
                                scaleX, scaleY, paintItems);
    if (!plan) return false;
    const std::vector<std::uint32_t> sources = solidSources(plan->layers, scaleX, scaleY, paintItems);
    cairo_surface_flush(pixels);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    paintRows(*plan, data, stride);
    paintCornerSquares(*plan, sources, data, stride);
    cairo_surface_mark_dirty(pixels);
    return true;
}

}  // namespace qvt::host
