#pragma once
// The pixels of a DIB section: premultiplied ARGB32, made only when someone
// needs them. A section made for a window that the desktop shows from
// pictures records the pictures drawn upright on it instead of painting
// them (see README.md); they are painted only when its pixels are asked for.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/drawn_area.h"
#include "imaging/surface_view.h"

namespace platform {

class DibSection {
public:
    // A blank section; with `held` its memory is made now and given to the
    // program, rows bottom-up when `bottomUp`. Null without memory.
    static std::unique_ptr<DibSection> make(int width, int height, bool held, bool bottomUp);
    ~DibSection();
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    // Its size in device pixels, and how many of them a program pixel
    // takes there (device_pixels.h): set by whoever makes the section, from
    // the window it is for; 1 for memory the program holds, which it
    // writes pixel by pixel.
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setScale(double scale) { m_scale = m_held ? 1 : scale; }
    double scale() const { return m_scale; }
    bool bitsHeld() const { return m_held; }
    // The memory given to the program; null unless held. The program may
    // write anywhere in it, so a held section counts as drawn all over.
    std::uint32_t* heldBits() const { return m_held ? m_bits.get() : nullptr; }
    // Display row 0 lies at the bottom of memory: drawing goes through a flip.
    bool bottomUp() const { return m_bottomUp; }
    // The bytes of memory its pixels take now.
    std::size_t bytes() const;

    // Whether pictures drawn upright at whole-pixel places are recorded
    // rather than painted while the section holds only pictures. Set by
    // whoever makes the section, from the window it is for.
    void setRecordsPictures(bool records) { m_recordsPictures = records && !m_held; }
    bool recordsPictures() const { return m_recordsPictures; }
    // Records the picture placed within `r` (display coordinates; clipped
    // here) without painting it; false when the section does not record
    // pictures, holds something else, or has no room for one more, and then
    // nothing is recorded.
    bool recordPicture(RECT r, const PlacedPicture& placed);

    // The pixels to read, pictures painted first; topRow is null without
    // memory for them.
    SurfaceView pixelsToRead();
    // A Cairo surface over the pixels, rows in memory order, to draw within
    // `r` (display coordinates): pictures painted first, `r` recorded as
    // drawn. A reference of the caller's; null without memory.
    cairo_surface_t* pixelsToWrite(RECT r);

    const DrawnArea& drawn() const { return m_drawn; }
    // Whether the section is exactly its recorded pictures, each still as it
    // was when drawn: then they may stand for its pixels.
    bool holdsOnlyUnchangedPictures() const;

    // Zeroes what was drawn and lets go of the pictures: reads as new.
    void clearForReuse();
    // Paints the recorded pictures of every section: before a picture that
    // they draw from changes.
    static void paintAll();

private:
    DibSection(int width, int height, bool held, bool bottomUp);
    bool makeBits();  // false without memory
    SurfaceView view() const;
    cairo_surface_t* surface();  // over the pixels, made with them; null without memory
    void paintPictures();
    void forgetPictures();

    struct Free {
        void operator()(std::uint32_t* p) const;
    };
    struct SurfaceRelease {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };

    int m_width;
    int m_height;
    bool m_held;
    bool m_bottomUp;
    bool m_recordsPictures = false;
    double m_scale = 1;
    std::unique_ptr<std::uint32_t, Free> m_bits;  // zeroed when made; null until needed
    // Made at the first write and kept while the section lives: a tick of
    // snow draws hundreds of flakes onto the same section.
    std::unique_ptr<cairo_surface_t, SurfaceRelease> m_surface;
    // Where something was drawn since the section was new, in display
    // coordinates: everything else is still zero.
    DrawnArea m_drawn;
    std::size_t m_painted = 0;  // how many of m_drawn.pictures are in the pixels
};

}  // namespace platform
