// Resources compiled into the program: each embedded table registers itself
// during static initialisation, and FindResourceW searches them all. A
// picture "NAME.PNG" may have denser drawings beside it, "NAME@2X.PNG" and
// the like, which images decoded from its bytes draw from on denser
// screens (imaging/denser_art.h).
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/denser_art.h"
#include "platform/resources.h"
#include "platform/win32.h"

namespace platform {
namespace {

struct ResourceTable {
    const EmbeddedResource* entries;
    std::size_t count;
};

// Function-local, so it exists before the first registration whatever the
// order in which the tables' translation units are initialised.
std::vector<ResourceTable>& resourceTables() {
    static std::vector<ResourceTable> tables;
    return tables;
}

// The one module there is: the program itself.
char programModule;

HMODULE programHandle() { return reinterpret_cast<HMODULE>(&programModule); }

wchar_t foldCase(wchar_t c) { return (c >= L'a' && c <= L'z') ? c - L'a' + L'A' : c; }

bool sameName(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b) {
        if (foldCase(*a) != foldCase(*b)) return false;
    }
    return *a == *b;
}

// The entry behind a handle, or null when the handle is not one of ours, so
// a stray handle gives an error instead of a wild read.
const EmbeddedResource* entryOf(HRSRC handle) {
    auto* entry = reinterpret_cast<const EmbeddedResource*>(handle);
    std::less<const EmbeddedResource*> before;
    for (const ResourceTable& table : resourceTables()) {
        if (!before(entry, table.entries) && before(entry, table.entries + table.count)) return entry;
    }
    return nullptr;
}

// The density a picture's name gives after its stem, "@2X.PNG" -> 2 and
// "@1.5X.PNG" -> 1.5, or 0 when the name is not a denser drawing of `stem`.
double densityOf(const std::wstring& name, const std::wstring& stem) {
    constexpr std::wstring_view kExtension = L".PNG";
    if (name.size() < stem.size() + 3 + kExtension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != L'@' ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0 ||
        name[name.size() - kExtension.size() - 1] != L'X')
        return 0;
    // Read by hand: the C library's reading of a decimal point follows the locale.
    const std::wstring number = name.substr(stem.size() + 1, name.size() - stem.size() - 2 - kExtension.size());
    double density = 0, unit = 1;
    bool point = false;
    for (wchar_t c : number) {
        if (c == L'.' && !point) {
            point = true;
        } else if (c >= L'0' && c <= L'9' && number.size() <= 6) {
            if (point) {
                unit /= 10;
                density += (c - L'0') * unit;
            } else {
                density = density * 10 + (c - L'0');
            }
        } else {
            return 0;
        }
    }
    return density > 1 ? density : 0;
}

std::wstring upperCase(const wchar_t* name) {
    std::wstring s(name);
    std::transform(s.begin(), s.end(), s.begin(), foldCase);
    return s;
}

// The denser drawings of the embedded picture whose bytes these are.
std::vector<DenserPng> denserPictures(const unsigned char* png, std::size_t size) {
    std::wstring stem;
    for (const ResourceTable& table : resourceTables()) {
        for (std::size_t i = 0; i < table.count && stem.empty(); ++i) {
            const EmbeddedResource& e = table.entries[i];
            if (e.size == size && std::memcmp(e.data, png, size) == 0 && sameName(e.type, L"PNG")) {
                const std::wstring name = upperCase(e.name);
                if (name.size() > 4 && name.compare(name.size() - 4, 4, L".PNG") == 0)
                    stem = name.substr(0, name.size() - 4);
            }
        }
    }
    std::vector<DenserPng> found;
    if (stem.empty()) return found;
    for (const ResourceTable& table : resourceTables()) {
        for (std::size_t i = 0; i < table.count; ++i) {
            const EmbeddedResource& e = table.entries[i];
            const double density = sameName(e.type, L"PNG") ? densityOf(upperCase(e.name), stem) : 0;
            if (density > 0) found.push_back({density, e.data, e.size});
        }
    }
    std::sort(found.begin(), found.end(), [](const DenserPng& a, const DenserPng& b) { return a.density < b.density; });
    return found;
}

}  // namespace

ResourceTableRegistration::ResourceTableRegistration(const EmbeddedResource* table, std::size_t count) {
    resourceTables().push_back({table, count});
    setDenserArtLookup(denserPictures);
}

}  // namespace platform

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) { return lpModuleName == nullptr ? platform::programHandle() : nullptr; }

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    if (hModule != nullptr && hModule != platform::programHandle()) return nullptr;
    // Every embedded resource has a string name and type; numbered ones never match.
    if (IS_INTRESOURCE(lpName) || IS_INTRESOURCE(lpType)) return nullptr;
    for (const platform::ResourceTable& table : platform::resourceTables()) {
        for (std::size_t i = 0; i < table.count; ++i) {
            const platform::EmbeddedResource& entry = table.entries[i];
            if (platform::sameName(entry.name, lpName) && platform::sameName(entry.type, lpType)) {
                return reinterpret_cast<HRSRC>(const_cast<platform::EmbeddedResource*>(&entry));
            }
        }
    }
    return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    const platform::EmbeddedResource* entry = platform::entryOf(hResInfo);
    return entry ? static_cast<DWORD>(entry->size) : 0;
}

// The bytes are part of the program image, so "loading" is handing out their address.
HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    const platform::EmbeddedResource* entry = platform::entryOf(hResInfo);
    return entry ? const_cast<unsigned char*>(entry->data) : nullptr;
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }
