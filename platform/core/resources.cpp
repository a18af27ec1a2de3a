// Resources compiled into the program: each embedded table registers itself
// during static initialisation, and FindResourceW searches them all.
#include <functional>
#include <vector>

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

}  // namespace

ResourceTableRegistration::ResourceTableRegistration(const EmbeddedResource* table, std::size_t count) {
    resourceTables().push_back({table, count});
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
