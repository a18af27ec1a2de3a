#pragma once
// Resources compiled into the program. The build turns each file under res/
// into an entry of a table (see cmake/EmbedResources.cmake); the table
// registers itself at start-up and FindResourceW searches every table.
#include <cstddef>

namespace platform {

struct EmbeddedResource {
    const wchar_t* name;  // upper-case file name, e.g. L"BACK.PNG"
    const wchar_t* type;  // L"PNG"
    const unsigned char* data;
    std::size_t size;
};

struct ResourceTableRegistration {
    ResourceTableRegistration(const EmbeddedResource* table, std::size_t count);
};

}  // namespace platform
