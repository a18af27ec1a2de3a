#pragma once
// Decoding PNGs into pictures, and the one decoding that all images of the
// same embedded bytes share. The program loads some pictures more than once
// (the rabbits' sequence names several twice), and each load is an image of
// its own; the denser drawings of the same bytes are only ever drawn from,
// never on, so one decoding of them serves every image that carries them.
#include <cairo.h>

#include <cstddef>

namespace platform {

// The PNG read by `read` as an ARGB32 surface (possibly a Cairo error
// surface): opaque and grey PNGs, which Cairo decodes to other formats, are
// painted onto one.
cairo_surface_t* decodePng(cairo_read_func_t read, void* closure);

// A new reference to the picture that these bytes, held for the whole run,
// decode to (possibly a Cairo error surface): decoded while no one holds
// it, kept while anyone does.
cairo_surface_t* sharedDecoding(const unsigned char* png, std::size_t size);

}  // namespace platform
