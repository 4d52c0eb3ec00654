// PixelLoops: the attributes of the few loops that touch every pixel of a menu's glass, so that the
// compiler makes an AVX2 copy of each beside the plain one and the processor's best is taken.
//
//   QVT_PIXEL_LOOP void blendRow(std::uint32_t* pixels, int count);
//
// Loops written for AVX2 by hand stand where QVT_AVX2_KERNELS is defined and run where `hasAvx2()`;
// the plain loop beside each runs elsewhere.
//
// The AVX2 copy is chosen by an ifunc resolver while the program loads, before ThreadSanitizer's
// runtime is ready, so that build keeps the plain loop only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QVT_PIXEL_LOOP __attribute__((optimize("tree-vectorize")))
#else
#define QVT_PIXEL_LOOP __attribute__((optimize("tree-vectorize"), target_clones("avx2", "default")))
#endif

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define QVT_AVX2_KERNELS 1

#include <immintrin.h>

namespace qvt::host {

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// A value in units of 1 / (255 * 255), in each sixteen-bit lane, as a byte rounded to the nearest.
__attribute__((target("avx2"))) inline __m256i bytesOfUnits(__m256i units) {
    const __m256i rounded = _mm256_add_epi16(units, _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(_mm256_add_epi16(rounded, _mm256_srli_epi16(rounded, 8)), 8);
}

}  // namespace qvt::host
#endif
