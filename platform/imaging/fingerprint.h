#pragma once
// Contents identified by how they were made, as one 64-bit number.
#include <cstdint>
#include <initializer_list>

namespace platform {

// A 64-bit mix of `values`: splitmix64's finaliser over each value in turn,
// so that every input bit reaches every output bit. Fingerprints have the
// top bit set; picture versions never do, so the two never meet.
inline std::uint64_t fingerprint(std::initializer_list<std::uint64_t> values) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t v : values) {
        h ^= v;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        h ^= h >> 31;
    }
    return h | (1ull << 63);
}

}  // namespace platform
