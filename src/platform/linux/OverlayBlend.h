// OverlayBlend: the overlay blend of one premultiplied pixel over another, each step rounded as
// pixman rounds it when cairo paints in the overlay mode, so that loops of our own give cairo's
// very pixels.
//
//   destination[i] = overlayPixel(source[i], destination[i], maskByte(opacity));
//
// Thread affinity: none (values only).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qvt::host {

// A byte times a byte, in bytes, rounded to the nearest.
[[gnu::always_inline]] inline std::uint32_t multiplyBytes(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

// A value in units of 1 / (255 * 255), clamped, as a byte rounded to the nearest.
[[gnu::always_inline]] inline std::uint32_t byteOfUnits(std::uint32_t x) {
    x = std::min<std::uint32_t>(x, 255 * 255) + 0x80;
    return (x + (x >> 8)) >> 8;
}

// The mask byte cairo hands pixman for a paint at this opacity: its sixteen bits' top eight.
inline std::uint32_t maskByte(double opacity) {
    return std::uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * 65535)) >> 8;
}

// The separable overlay of premultiplied channels: the backdrop decides between multiply and
// screen. In units of 1 / (255 * 255), never below 0 for premultiplied values.
[[gnu::always_inline]] inline std::uint32_t overlayChannel(std::uint32_t s, std::uint32_t sa, std::uint32_t d,
                                                           std::uint32_t da) {
    const std::uint32_t blend = 2 * d < da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    return (255 - sa) * d + (255 - da) * s + blend;
}

// `source` seen through `mask` (255: none) blended over `backdrop`.
[[gnu::always_inline]] inline std::uint32_t overlayPixel(std::uint32_t source, std::uint32_t backdrop,
                                                         std::uint32_t mask = 255) {
    const std::uint32_t s[4] = {multiplyBytes(source & 0xff, mask), multiplyBytes(source >> 8 & 0xff, mask),
                                multiplyBytes(source >> 16 & 0xff, mask), multiplyBytes(source >> 24, mask)};
    const std::uint32_t d[4] = {backdrop & 0xff, backdrop >> 8 & 0xff, backdrop >> 16 & 0xff, backdrop >> 24};
    const std::uint32_t alpha = byteOfUnits(d[3] * 255 + s[3] * 255 - s[3] * d[3]);
    return alpha << 24 | byteOfUnits(overlayChannel(s[2], s[3], d[2], d[3])) << 16 |
           byteOfUnits(overlayChannel(s[1], s[3], d[1], d[3])) << 8 | byteOfUnits(overlayChannel(s[0], s[3], d[0], d[3]));
}

// `source` seen through `mask` painted over `backdrop` in the normal mode.
[[gnu::always_inline]] inline std::uint32_t overPixel(std::uint32_t source, std::uint32_t backdrop,
                                                      std::uint32_t mask = 255) {
    std::uint32_t seen = 0;
    for (int shift = 0; shift < 32; shift += 8) seen |= multiplyBytes(source >> shift & 0xff, mask) << shift;
    const std::uint32_t through = 255 - (seen >> 24);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t channel = multiplyBytes(backdrop >> shift & 0xff, through) + (seen >> shift & 0xff);
        result |= std::min<std::uint32_t>(channel, 255) << shift;
    }
    return result;
}

// A clip's coverage of a pixel seen through a paint's mask byte, as cairo combines them.
inline std::uint32_t coverageThrough(std::uint32_t coverage, std::uint32_t mask) {
    const std::uint32_t t = coverage * mask + 0x7f;
    return ((t >> 8) + t) >> 8;
}

}  // namespace qvt::host
