// The application object, its message loop and the framework's entry.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "core/backend.h"
#include "core/reset.h"
#include "core/window_table.h"
#include "imaging/imaging_library.h"
#include "platform/mfc.h"

namespace {
CWinApp* g_app = nullptr;

constexpr const char* kOutOfMemory = "tivorel: out of memory\n";

// What keeps memory only to save work (the draw memo, the pools) does
// without it when there is none; anything else that cannot get memory
// ends the program with one line. Where the exception cannot reach the
// loop's edge (a destructor, a function that throws nothing), this says it
// instead of an abort's report.
[[noreturn]] void onTerminate() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            (void)!write(STDERR_FILENO, kOutOfMemory, std::char_traits<char>::length(kOutOfMemory));
            _exit(EXIT_FAILURE);
        } catch (...) {
        }
    }
    std::abort();
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    for (;;) {
        if (!GetMessageW(&m_msgCur, nullptr, 0, 0)) return ExitInstance();
        if (!PreTranslateMessage(&m_msgCur)) {
            TranslateMessage(&m_msgCur);
            DispatchMessageW(&m_msgCur);
        }
    }
}

int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    HWND main = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    // From the target up through its owners to the main window.
    for (HWND h = pMsg->hwnd; h != nullptr;) {
        const platform::WindowRecord* w = platform::findWindow(h);
        if (w == nullptr) break;
        if (w->object != nullptr && w->object->PreTranslateMessage(pMsg)) return TRUE;
        if (h == main) return FALSE;
        h = w->owner;
    }
    return m_pMainWnd != nullptr && m_pMainWnd->PreTranslateMessage(pMsg);
}

// There is no help file to open; the command exists so that maps can name it.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleW(nullptr); }

// Controls hosted in containers do not exist here, so there is nothing to enable.
void AfxEnableControlContainer(void*) {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    return picce != nullptr && picce->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    // Only the standard arrow exists; the desktop draws it.
    static int arrow;
    if (hInstance == nullptr && lpCursorName == IDC_ARROW) return reinterpret_cast<HCURSOR>(&arrow);
    return nullptr;
}

int AfxWinMain() {
    std::set_terminate(onTerminate);
    std::string message;
    switch (platform::openDesktop(message)) {
    case platform::Backend::OpenResult::opened: break;
    case platform::Backend::OpenResult::alreadyRunning:
        // The user already has what they asked for: not a failure.
        std::fprintf(stderr, "tivorel: %s\n", message.c_str());
        return EXIT_SUCCESS;
    case platform::Backend::OpenResult::failed:
        std::fprintf(stderr, "tivorel: %s\n", message.c_str());
        return EXIT_FAILURE;
    }
    platform::Backend& backend = platform::backend();
    platform::screenChanged(backend.scale());
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fprintf(stderr, "tivorel: no application object\n");
        backend.close();
        return EXIT_FAILURE;
    }
    platform::resetCore();
    app->m_msgCur = MSG{};
    if (app->m_pszAppName == nullptr) app->m_pszAppName = L"tivorel";

    int code;
    try {
        if (!app->InitInstance()) {
            if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        } else {
            code = app->Run();
        }
    } catch (const std::bad_alloc&) {
        // The windows whose objects lived in the frames left are gone with them.
        std::fputs(kOutOfMemory, stderr);
        code = EXIT_FAILURE;
    }
    backend.close();
    return code;
}
