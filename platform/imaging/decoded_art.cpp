#include "imaging/decoded_art.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "imaging/picture_state.h"

namespace platform {
namespace {

// A PNG in memory, read from the front.
struct MemoryPng {
    const unsigned char* at;
    std::size_t left;
};

cairo_status_t readMemory(void* closure, unsigned char* data, unsigned int length) {
    auto* png = static_cast<MemoryPng*>(closure);
    if (length > png->left) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, png->at, length);
    png->at += length;
    png->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

// The decodings someone holds, by their bytes. A decoding leaves the map as
// its last reference goes (the surface's user data tells when), which may
// be after static destruction: the map is never destroyed.
std::unordered_map<const unsigned char*, cairo_surface_t*>& held() {
    static auto* decodings = new std::unordered_map<const unsigned char*, cairo_surface_t*>;
    return *decodings;
}

const cairo_user_data_key_t kBytesKey{};

void forget(void* bytes) { held().erase(static_cast<const unsigned char*>(bytes)); }

}  // namespace

cairo_surface_t* decodePng(cairo_read_func_t read, void* closure) {
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(read, closure);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32) {
        return decoded;
    }
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(decoded),
                                                       cairo_image_surface_get_height(decoded));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    return argb;
}

cairo_surface_t* sharedDecoding(const unsigned char* png, std::size_t size) {
    const auto found = held().find(png);
    if (found != held().end()) return cairo_surface_reference(found->second);
    MemoryPng reader{png, size};
    cairo_surface_t* decoded = decodePng(readMemory, &reader);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) return decoded;
    renewPictureState(decoded, false);
    // Unshared when it cannot be listed: the same pixels, decoded once more
    // by the next image that asks.
    try {
        held().emplace(png, decoded);
    } catch (const std::bad_alloc&) {
        return decoded;
    }
    if (cairo_surface_set_user_data(decoded, &kBytesKey, const_cast<unsigned char*>(png), forget) !=
        CAIRO_STATUS_SUCCESS)
        held().erase(png);
    return decoded;
}

}  // namespace platform
