// ThumbnailImage: what happens to a captured window picture before it is served: its transparent
// margins are cut, it is made smaller to fit the requested size, and it is encoded as PNG.
//
//   CapturedImage image = ...;                              // premultiplied RGBA from the capture port
//   if (auto trimmed = trimTransparentBorders(image)) image = std::move(*trimmed);
//   image = scaledToFit(std::move(image), 640, 400);
//   auto png = pngData(image);
//
// Pictures are only ever made smaller. Scaling averages the source pixels under each target pixel
// (in premultiplied form, so transparent pixels add no colour), which is exact for solid colours.
// An image whose buffer does not match its size is refused everywhere rather than read past its end.
// No state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ScreenCapture.h"

namespace qvt {

// A pixel counts as content when its alpha is above this.
inline constexpr int kTrimAlphaThreshold = 8;

// True when the size is positive and the buffer holds exactly width x height x 4 bytes.
bool isWellFormed(const CapturedImage& image);

// The smallest box holding every pixel with alpha above the threshold, shrunk by one pixel on every
// side when it is at least 4 x 4, copied out. Nothing when no pixel counts, when the box is the whole
// image, or when the image is not well formed.
std::optional<CapturedImage> trimTransparentBorders(const CapturedImage& image,
                                                    int alphaThreshold = kTrimAlphaThreshold);

// The image scaled by min(maxWidth / width, maxHeight / height, 1), each side floored and at least
// 1. Unchanged when a bound or a side is not positive, when the size would not change, or when the
// image is not well formed.
CapturedImage scaledToFit(CapturedImage image, std::int64_t maxWidth, std::int64_t maxHeight);

// The image as an 8-bit RGBA PNG (straight alpha, as PNG stores it); nothing when the image is not
// well formed or encoding fails.
std::optional<std::vector<std::uint8_t>> pngData(const CapturedImage& image);

}  // namespace qvt
