#include "imaging/spare_sections.h"

#include <new>

namespace platform {

SpareSections& SpareSections::instance() {
    static SpareSections spares;
    return spares;
}

std::unique_ptr<DibSection> SpareSections::take(int width, int height) {
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
        if ((*it)->width() == width && (*it)->height() == height) {
            std::unique_ptr<DibSection> dib = std::move(*it);
            m_spares.erase(it);
            return dib;
        }
    }
    return nullptr;
}

void SpareSections::keep(std::unique_ptr<DibSection> dib) {
    if (dib->bitsHeld() || dib->bytes() > kBudget) return;
    dib->clearForReuse();  // cleared once here, so that a kept one is ready
    take(dib->width(), dib->height());  // an older one of that size goes
    std::size_t bytes = dib->bytes();
    for (const auto& spare : m_spares) bytes += spare->bytes();
    for (auto it = m_spares.begin(); bytes > kBudget;) {
        bytes -= (*it)->bytes();
        it = m_spares.erase(it);
    }
    try {
        m_spares.push_back(std::move(dib));
    } catch (const std::bad_alloc&) {
        // Not kept: the section is freed, and the next of its size is made anew.
    }
}

void SpareSections::clear() { m_spares.clear(); }

}  // namespace platform
