#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdlib>

namespace qvt::test {

// Whether two image surfaces hold the same picture within one step per channel: in the rows of its
// rounded corners the kept menu glass walks its gradient from other pixels than cairo does, which
// may round a channel the other way.
inline bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    const int height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    if (height != cairo_image_surface_get_height(b) || stride != cairo_image_surface_get_stride(b))
        return false;
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (std::size_t i = 0; i < std::size_t(height) * stride; ++i) {
        if (std::abs(int(pa[i]) - int(pb[i])) > 1) return false;
    }
    return true;
}

}  // namespace qvt::test
