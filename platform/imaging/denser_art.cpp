#include "imaging/denser_art.h"

namespace platform {
namespace {
// Constant-initialised, so a lookup set during static initialisation holds
// whatever the order of the program's translation units.
DenserArtLookup g_lookup = nullptr;
}  // namespace

void setDenserArtLookup(DenserArtLookup lookup) { g_lookup = lookup; }

std::vector<DenserPng> denserArtOf(const unsigned char* png, std::size_t size) {
    return g_lookup ? g_lookup(png, size) : std::vector<DenserPng>{};
}

}  // namespace platform
