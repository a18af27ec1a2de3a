#pragma once
// The program's art at higher densities. Next to each picture the program
// names ("Rabbit01.png") the build may embed the same art drawn for denser
// screens ("Rabbit01@2x.png"). The program decodes a picture from its bytes
// and knows nothing of that; the image that decodes them asks here for the
// denser drawings of those very bytes. Whoever holds the embedded pictures
// (the core's resources) sets the lookup; without one there are none.
#include <cstddef>
#include <vector>

namespace platform {

struct DenserPng {
    double density;              // device pixels per program pixel it is drawn at
    const unsigned char* bytes;  // held for the whole run
    std::size_t size;
};

using DenserArtLookup = std::vector<DenserPng> (*)(const unsigned char* png, std::size_t size);
void setDenserArtLookup(DenserArtLookup lookup);
// The denser drawings of the picture whose PNG is these bytes, densest last.
std::vector<DenserPng> denserArtOf(const unsigned char* png, std::size_t size);

}  // namespace platform
