#pragma once
// Sections freed whose memory the program never held, kept for the next
// section of their size. A window updated every tick makes and frees a
// section of its size each time: reusing the memory saves mapping and
// zeroing megabytes, since only what was drawn on it needs clearing.
#include <cstddef>
#include <memory>
#include <vector>

#include "imaging/dib_section.h"

namespace platform {

class SpareSections {
public:
    static SpareSections& instance();

    // A kept section of the size, read as new; null when there is none.
    std::unique_ptr<DibSection> take(int width, int height);
    // Keeps the section, the last one of its size, within the budget: the
    // oldest go first. Its pictures' sources go now, not at its reuse.
    void keep(std::unique_ptr<DibSection> dib);
    // Lets go of all: after a screen change none has a size that comes again.
    void clear();

private:
    // One section the size of a 3840 x 2160 screen (31.6 MiB) and a few
    // mascots: the overlay's and the mascot's are what come back each tick.
    // A section that was never painted costs nothing here.
    static constexpr std::size_t kBudget = 36u << 20;

    std::vector<std::unique_ptr<DibSection>> m_spares;  // the latest last
};

}  // namespace platform
