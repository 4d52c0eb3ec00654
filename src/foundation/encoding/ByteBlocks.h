// ByteBlocks: tests over sixteen bytes of text at once, for the writers that copy long runs of
// characters that need nothing and stop only where one does.
//
//   while (end - p >= kBlockSize) {
//       Block bytes = loadBlock(p);
//       if (any((bytes == splat('"')) | (bytes < splat(0x20)))) break;   // look closer, byte by byte
//       p += kBlockSize;
//   }
//
// The compiler's vector extension turns these into the machine's vector instructions (SSE2 on
// x86-64, NEON on arm64). Bytes are signed, so every byte at or above 0x80 is below 0x20 too.
// Plain functions; no thread affinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvt::bytes {

using Block = std::int8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlockSize = sizeof(Block);

inline Block loadBlock(const char* at) {
    Block block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// A block of sixteen copies of `byte`.
inline Block splat(unsigned char byte) {
    return Block{} + static_cast<std::int8_t>(byte);
}

// True when a comparison's result holds a match in any byte.
inline bool any(Block matches) {
    std::uint64_t halves[2];
    std::memcpy(halves, &matches, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

}  // namespace qvt::bytes
