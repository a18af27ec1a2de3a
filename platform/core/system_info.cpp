// The screen, the work area, the shell and small helpers.
#include <cctype>
#include <cstring>

#include "core/backend.h"
#include "core/text.h"
#include "platform/win32.h"

BOOL SystemParametersInfoW(UINT uiAction, UINT, void* pvParam, UINT) {
    if (uiAction != SPI_GETWORKAREA || pvParam == nullptr) return FALSE;
    *static_cast<RECT*>(pvParam) = platform::backend().workArea();
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    SIZE screen = platform::backend().screenSize();
    switch (nIndex) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    default: return 0;
    }
}

// Opens web addresses (http and https) in the desktop's browser. Anything
// else is refused: the program only ever opens its maker's site, and a
// local path or another scheme would let the browser launcher run things.
HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory, INT) {
    constexpr std::uintptr_t kFileNotFound = 2;
    constexpr std::uintptr_t kOpened = 33;  // results above 32 mean success
    auto fail = reinterpret_cast<HINSTANCE>(kFileNotFound);
    if (lpOperation != nullptr && !platform::equalsIgnoringCase(lpOperation, L"open")) return fail;
    if (lpFile == nullptr || (lpParameters != nullptr && *lpParameters != 0) ||
        (lpDirectory != nullptr && *lpDirectory != 0))
        return fail;
    std::string url = platform::toUtf8(lpFile);
    auto hasScheme = [&](const char* scheme) {
        std::size_t n = std::strlen(scheme);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (!hasScheme("http://") && !hasScheme("https://")) return fail;
    return platform::backend().openUrl(url) ? reinterpret_cast<HINSTANCE>(kOpened) : fail;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
    return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
               ? TRUE
               : FALSE;
}
