// CairoTextLayouts: the Pango layouts of the lines a drawing shows, kept between frames. A menu
// repaints on every hover and press with the same texts, and laying a line out (finding its font,
// shaping it) costs far more than drawing its glyphs, so each line is laid out once and reused.
//
//   CairoTextLayouts& layouts = CairoTextLayouts::forThisThread();
//   layouts.follow(cr);                      // once per paint: the target's transform and font options
//   layouts.show(cr, {frame, "Quit", 13, FontWeight::medium, color, false});
//
// One Pango context serves every layout; a change of the target's transform or font options lays
// the kept lines out again. Thread affinity: each thread has its own (Pango's font map is per thread).
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/Drawing.h"

namespace qvt::host {

struct TextLine {
    Rect frame;
    std::string text;
    double size = 13;
    FontWeight weight = FontWeight::regular;
    Color color;
    bool isCentred = false;
};

class CairoTextLayouts {
public:
    static CairoTextLayouts& forThisThread();

    CairoTextLayouts();
    ~CairoTextLayouts();
    CairoTextLayouts(const CairoTextLayouts&) = delete;
    CairoTextLayouts& operator=(const CairoTextLayouts&) = delete;

    // Takes the transform and font options of the target; call it before showing lines on it.
    void follow(cairo_t* cr);
    // Like `follow`, for a target that only stands in for the real one: taken when no target was
    // followed yet, as the lines are best laid out for the target they were last shown on.
    void followUnlessFollowing(cairo_t* cr);
    // Draws the line vertically centred in its frame, ellipsized at its right edge.
    void show(cairo_t* cr, const TextLine& line);
    // Lays the line out for the target followed, as showing it would, without drawing it.
    void prepare(const TextLine& line);

    void forgetAll();
    std::size_t keptCount() const { return layouts_.size(); }
    // Changes when a target's transform or font options differ from the last one's, and then only.
    guint contextSerial() const { return pango_context_get_serial(context_); }

private:
    using Key = std::tuple<std::string, double, FontWeight, int, bool>;
    struct Kept {
        PangoLayout* layout = nullptr;
        guint contextSerial = 0;
        std::uint64_t lastUse = 0;
    };

    PangoLayout* layoutFor(const TextLine& line);
    PangoLayout* makeLayout(const TextLine& line) const;
    void forgetLeastUsed();

    PangoContext* context_ = nullptr;
    // What the context last followed: Pango lays every line out again after each update.
    bool followed_ = false;
    double transform_[4] = {1, 0, 0, 1};
    cairo_font_options_t* fontOptions_ = nullptr;
    std::map<Key, Kept> layouts_;
    std::uint64_t uses_ = 0;
};

}  // namespace qvt::host
