#include "app/tivorel_app.h"

#include "app/window_class.h"
#include "mascot/main_window.h"
#include "platform/gdiplus.h"
#include "snow/snow_window.h"

BEGIN_MESSAGE_MAP(CTivorelApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name: the framework takes it from the executable's file name.
CTivorelApp::CTivorelApp() : CWinApp(nullptr), m_gdiplusToken(0) {}

CTivorelApp::~CTivorelApp() = default;

BOOL CTivorelApp::InitInstance() {
    INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    Gdiplus::GdiplusStartupInput startupInput;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &startupInput, nullptr);

    if (!RegisterWindowClass()) return FALSE;

    // Both window objects belong to this scope; the overlay goes first.
    CMainWindow wndMain;
    CSnowWindow wndSnow;
    if (wndMain.Create()) {
        // Without the overlay the mascot runs alone.
        wndSnow.Create(wndMain.m_hWnd);
        m_pMainWnd = &wndMain;
        // Returns after the mascot window has been destroyed, having called
        // ExitInstance, which shut the imaging library down. The window
        // objects' destructors make no imaging call.
        Run();
    }
    // FALSE: the framework ends the process instead of running a loop of its own.
    return FALSE;
}

int CTivorelApp::ExitInstance() {
    // The framework calls this twice on a normal end; shut down only once.
    if (m_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }
    return CWinApp::ExitInstance();
}

BOOL CTivorelApp::RegisterWindowClass() {
    WNDCLASSW wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // The framework attaches its own procedure to every window made through
    // CWnd::CreateEx, so messages still reach the message maps.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClassName;
    return AfxRegisterClass(&wc);
}
