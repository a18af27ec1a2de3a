#pragma once
// Copies `count` 32-bit pixels. A flake's rows are a few dozen pixels long,
// too short for a call to memmove to pay: 16 bytes at a time, the last
// block ending where the row does.
#include <cstdint>
#include <cstring>

namespace platform {

inline void copyPixels(const std::uint32_t* from, std::uint32_t* to, int count) {
    if (count >= 4) {
        for (int i = 0; i < count - 4; i += 4) std::memcpy(to + i, from + i, 16);
        std::memcpy(to + count - 4, from + count - 4, 16);
        return;
    }
    switch (count) {
    case 3: to[2] = from[2]; [[fallthrough]];
    case 2: to[1] = from[1]; [[fallthrough]];
    case 1: to[0] = from[0];
    }
}

}  // namespace platform
