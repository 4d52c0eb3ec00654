/*
 * Keeps laid-out Pango lines in a map and draws from it. follow brings the shared context in line
 * with the target, which raises the context's serial when something changed; layoutFor then finds
 * or makes a line's layout and refreshes one whose stored serial is behind. show and prepare both
 * go through layoutFor, so a prepared line is ready when it is shown. The map owns one reference
 * to each layout, dropped on eviction or in forgetAll.
 */
#include "platform/linux/CairoTextLayouts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

namespace qvt::host {

namespace {

// Enough for the lines of the taskbar's menus of a desktop's applications, each window's title
// among them; beyond it the lines used longest ago are laid out anew.
constexpr std::size_t kKeptLayouts = 512;

PangoWeight pangoWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::medium: return PANGO_WEIGHT_MEDIUM;
        case FontWeight::semibold: return PANGO_WEIGHT_SEMIBOLD;
        case FontWeight::bold: return PANGO_WEIGHT_BOLD;
        // Regular and any weight not named above draw as normal.
        default: return PANGO_WEIGHT_NORMAL;
    }
}

}  // namespace

CairoTextLayouts& CairoTextLayouts::forThisThread() {
    thread_local CairoTextLayouts layouts;
    return layouts;
}

CairoTextLayouts::CairoTextLayouts()
    : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {}

CairoTextLayouts::~CairoTextLayouts() {
    forgetAll();
    g_object_unref(context_);
    if (fontOptions_) cairo_font_options_destroy(fontOptions_);
}

void CairoTextLayouts::forgetAll() {
    for (auto& [key, kept] : layouts_) g_object_unref(kept.layout);
    layouts_.clear();
}

// Pango marks the context changed on every update, which lays every kept line out again, so the
// context is updated only when the transform (its moves aside) or the font options differ.
void CairoTextLayouts::follow(cairo_t* cr) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(options, own);
    cairo_font_options_destroy(own);
    // The offsets x0 and y0 are left out, so drawing the same lines at another place keeps the
    // layouts.
    const double transform[4] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy};
    // fontOptions_ is null until the first follow, so followed_ has to be tested first.
    if (followed_ && std::equal(transform, transform + 4, transform_) &&
        cairo_font_options_equal(options, fontOptions_)) {
        cairo_font_options_destroy(options);
        return;
    }
    pango_cairo_update_context(cr, context_);
    std::copy(transform, transform + 4, transform_);
    if (fontOptions_) cairo_font_options_destroy(fontOptions_);
    // The member takes over the new options, which is why only the early return above destroys
    // them.
    fontOptions_ = options;
    followed_ = true;
}

void CairoTextLayouts::followUnlessFollowing(cairo_t* cr) {
    // An earlier follow wins even if this target differs; switching back and forth would make the
    // kept lines stale each time.
    if (!followed_) follow(cr);
}

void CairoTextLayouts::prepare(const TextLine& line) {
    int width = 0, height = 0;
    // Pango lays out lazily, so asking for the size is what forces the work; the numbers
    // themselves are not used.
    pango_layout_get_pixel_size(layoutFor(line), &width, &height);
}

void CairoTextLayouts::show(cairo_t* cr, const TextLine& line) {
    PangoLayout* layout = layoutFor(line);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_save(cr);
    cairo_set_source_rgba(cr, line.color.red, line.color.green, line.color.blue, line.color.alpha);
    cairo_move_to(cr, line.frame.minX(), line.frame.midY() - height / 2.0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

PangoLayout* CairoTextLayouts::layoutFor(const TextLine& line) {
    // Colour and position are not part of the key, so a line that only changes colour or moves
    // reuses its layout. The width is in whole Pango units: 120.5 becomes 123392.
    Key key{line.text, line.size, line.weight, int(line.frame.width() * PANGO_SCALE), line.isCentred};
    const guint serial = pango_context_get_serial(context_);
    auto it = layouts_.find(key);
    if (it == layouts_.end()) {
        // Evicting before the insertion keeps the new entry, whose lastUse is still 0, from being
        // the first to go.
        if (layouts_.size() >= kKeptLayouts) forgetLeastUsed();
        it = layouts_.emplace(std::move(key), Kept{makeLayout(line), serial, 0}).first;
    } else if (it->second.contextSerial != serial) {
        pango_layout_context_changed(it->second.layout);
        it->second.contextSerial = serial;
    }
    it->second.lastUse = ++uses_;
    return it->second.layout;
}

PangoLayout* CairoTextLayouts::makeLayout(const TextLine& line) const {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // An absolute size is in device units rather than points, so the font map's resolution does
    // not scale it.
    pango_font_description_set_absolute_size(font, line.size * PANGO_SCALE);
    pango_font_description_set_weight(font, pangoWeight(line.weight));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, line.text.c_str(), int(line.text.size()));
    pango_layout_set_width(layout, int(line.frame.width() * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (line.isCentred) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    return layout;
}

// Drops the less recently used half in one pass, so the scan is not repeated for each new line.
// The values of lastUse are distinct because uses_ grows on each lookup: with 512 entries the
// middle is index 256, so 256 go and 256 stay. The map must not be empty, as the middle element is
// read.
void CairoTextLayouts::forgetLeastUsed() {
    std::vector<std::uint64_t> uses;
    uses.reserve(layouts_.size());
    for (const auto& [key, kept] : layouts_) uses.push_back(kept.lastUse);
    auto middle = uses.begin() + std::ptrdiff_t(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const std::uint64_t oldestKept = *middle;
    std::erase_if(layouts_, [&](auto& entry) {
        if (entry.second.lastUse >= oldestKept) return false;
        g_object_unref(entry.second.layout);
        return true;
    });
}

}  // namespace qvt::host
