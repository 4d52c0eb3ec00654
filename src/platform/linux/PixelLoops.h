// PixelLoops: the attributes of the few loops that touch every pixel of a menu's glass, so that the
// compiler makes an AVX2 copy of each beside the plain one and the processor's best is taken.
//
//   QVT_PIXEL_LOOP void blendRow(std::uint32_t* pixels, int count);
//
// The AVX2 copy is chosen by an ifunc resolver while the program loads, before ThreadSanitizer's
// runtime is ready, so that build keeps the plain loop only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QVT_PIXEL_LOOP __attribute__((optimize("tree-vectorize")))
#else
#define QVT_PIXEL_LOOP __attribute__((optimize("tree-vectorize"), target_clones("avx2", "default")))
#endif
