#include "imaging/dib_section.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_set>

namespace platform {
namespace {

// Past this many drawings a section counts as drawn all over: clearing and
// comparing it whole is then as cheap as following each one.
constexpr std::size_t kMaxDrawnRects = 4096;

// The sections that hold pictures not yet painted. Never destroyed, like
// the pictures that may outlive the program's statics.
std::unordered_set<DibSection*>& unpainted() {
    static auto* sections = new std::unordered_set<DibSection*>;
    return *sections;
}

// `r` cut to a section of `width` x `height`; false when nothing of it is left.
bool clip(int width, int height, RECT& r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, width);
    r.bottom = std::min<LONG>(r.bottom, height);
    return r.left < r.right && r.top < r.bottom;
}

void addArea(DrawnArea& drawn, const RECT& r) {
    if (drawn.whole) return;
    if (drawn.rects.size() == kMaxDrawnRects) {
        drawn.whole = true;
        drawn.rects.clear();
        return;
    }
    drawn.rects.push_back(r);
}

}  // namespace

void DibSection::Free::operator()(std::uint32_t* p) const { std::free(p); }

DibSection::DibSection(int width, int height, bool held, bool bottomUp)
    : m_width(width), m_height(height), m_held(held), m_bottomUp(held && bottomUp) {
    // A new section is all zeros, and no pictures at all, unless the
    // program holds its memory and may have written anything there.
    m_drawn.whole = held;
    m_drawn.onlyPictures = !held;
}

DibSection::~DibSection() { unpainted().erase(this); }

std::unique_ptr<DibSection> DibSection::make(int width, int height, bool held, bool bottomUp) {
    std::unique_ptr<DibSection> dib(new (std::nothrow) DibSection(width, height, held, bottomUp));
    if (dib && held && !dib->makeBits()) return nullptr;
    return dib;
}

// calloc: the zeros of fresh pages cost nothing until a pixel is written.
bool DibSection::makeBits() {
    if (!m_bits) m_bits.reset(static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(m_width) * m_height, 4)));
    return m_bits != nullptr;
}

std::size_t DibSection::bytes() const { return m_bits ? static_cast<std::size_t>(m_width) * m_height * 4 : 0; }

bool DibSection::recordPicture(RECT r, const PlacedPicture& placed) {
    if (!m_recordsPictures || !m_drawn.onlyPictures || m_drawn.pictures.size() == kMaxDrawnRects) return false;
    if (!clip(m_width, m_height, r)) return true;  // wholly outside: painting it would change nothing
    m_drawn.pictures.push_back(placed);
    addArea(m_drawn, r);
    if (m_drawn.pictures.size() == m_painted + 1) unpainted().insert(this);
    return true;
}

// Sections that hold pictures are the ones whose memory the program was
// never given, and those store rows top-down: no flip. Without memory to
// make a picture again, its place stays blank.
void DibSection::paintPictures() {
    if (m_painted == m_drawn.pictures.size()) return;
    cairo_surface_t* pixels = surface();
    if (!pixels) return;
    for (; m_painted < m_drawn.pictures.size(); ++m_painted) {
        const PlacedPicture& p = m_drawn.pictures[m_painted];
        p.source->drawOn(pixels, p.rect.left, p.rect.top);
    }
    unpainted().erase(this);
}

SurfaceView DibSection::view() const {
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(m_width) * sizeof(std::uint32_t);
    if (!m_bottomUp) return {m_bits.get(), rowBytes, m_width, m_height, m_scale};
    return {m_bits.get() + static_cast<std::ptrdiff_t>(m_height - 1) * m_width, -rowBytes, m_width, m_height, m_scale};
}

cairo_surface_t* DibSection::surface() {
    if (!m_surface && makeBits()) {
        cairo_surface_t* made = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_bits.get()),
                                                                    CAIRO_FORMAT_ARGB32, m_width, m_height,
                                                                    m_width * static_cast<int>(sizeof(std::uint32_t)));
        if (cairo_surface_status(made) == CAIRO_STATUS_SUCCESS)
            m_surface.reset(made);
        else
            cairo_surface_destroy(made);  // tried again next time
    }
    return m_surface.get();
}

SurfaceView DibSection::pixelsToRead() {
    paintPictures();
    if (!makeBits()) return {nullptr, 0, m_width, m_height, m_scale};
    return view();
}

cairo_surface_t* DibSection::pixelsToWrite(RECT r) {
    paintPictures();
    cairo_surface_t* pixels = surface();
    if (!pixels) return nullptr;
    if (clip(m_width, m_height, r)) {  // otherwise nothing on the section changes
        forgetPictures();
        addArea(m_drawn, r);
    }
    return cairo_surface_reference(pixels);
}

bool DibSection::holdsOnlyUnchangedPictures() const {
    return m_drawn.onlyPictures && std::all_of(m_drawn.pictures.begin(), m_drawn.pictures.end(),
                                               [](const PlacedPicture& p) { return p.source->unchanged(); });
}

// What was drawn stays recorded as areas; only the pictures go.
void DibSection::forgetPictures() {
    m_drawn.onlyPictures = false;
    m_drawn.pictures.clear();
    m_painted = 0;
    unpainted().erase(this);
}

void DibSection::clearForReuse() {
    if (m_bits && !(m_drawn.onlyPictures && m_painted == 0)) {
        if (m_drawn.whole) {
            std::fill_n(m_bits.get(), static_cast<std::size_t>(m_width) * m_height, 0u);
        } else {
            const SurfaceView pixels = view();
            for (const RECT& r : m_drawn.rects)
                for (LONG y = r.top; y < r.bottom; ++y)
                    std::fill_n(const_cast<std::uint32_t*>(pixels.row(y)) + r.left, r.right - r.left, 0u);
        }
    }
    forgetPictures();
    // A section reused every tick fills its lists again with about as many.
    m_drawn.whole = m_held;
    m_drawn.rects.clear();
    m_drawn.onlyPictures = !m_held;
}

void DibSection::paintAll() {
    while (!unpainted().empty()) (*unpainted().begin())->paintPictures();
}

}  // namespace platform
