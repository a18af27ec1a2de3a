/*
 * Gives the program the Win32 names it uses: fixed-width integer types, distinct opaque handle
 * types, macros that pack and unpack message parameters, HRESULT codes, message, style and flag
 * constants, the structures passed to calls, and the function declarations. Pointer-sized
 * parameters such as WPARAM, LPARAM and LRESULT are built on uintptr_t and intptr_t, so they can
 * carry a pointer or a handle on any target.
 */
#pragma once
// The windowing and system operations that the program calls, under their
// usual names and with their usual values, implemented by this project over
// its own backends (X11, or a headless virtual desktop for tests).
// Wide strings are wchar_t; the backends convert them to UTF-8.
#include <cstdint>

// ---- Basic types --------------------------------------------------------

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef std::uint32_t DWORD;
// Fixed at 32 bits, unlike C long on LP64 systems, so that RECT, POINT and the bitmap header keep
// their Windows sizes.
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t SIZE_T;
typedef UINT_PTR WPARAM;
// WPARAM is unsigned and LPARAM signed, both as wide as a pointer.
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, so SUCCEEDED and FAILED only test the sign: every failure code has its top bit set.
typedef std::int32_t HRESULT;
typedef DWORD COLORREF;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
// Always the wide type: there is no narrow-character build.
typedef LPCWSTR LPCTSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque: each kind is a distinct pointer type that only the
// platform knows how to resolve.
#define TIVOREL_DECLARE_HANDLE(name) \
    struct name##__;                 \
    typedef struct name##__* name
// Each handle is a pointer to its own incomplete struct, so passing an HDC where an HWND is
// expected does not compile; the structs are never defined.
TIVOREL_DECLARE_HANDLE(HWND);
TIVOREL_DECLARE_HANDLE(HINSTANCE);
TIVOREL_DECLARE_HANDLE(HDC);
TIVOREL_DECLARE_HANDLE(HBITMAP);
TIVOREL_DECLARE_HANDLE(HCURSOR);
TIVOREL_DECLARE_HANDLE(HICON);
TIVOREL_DECLARE_HANDLE(HBRUSH);
TIVOREL_DECLARE_HANDLE(HMENU);
TIVOREL_DECLARE_HANDLE(HRSRC);
#undef TIVOREL_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
// Plain void pointers, so any handle type converts to HGDIOBJ implicitly, as SelectObject and
// DeleteObject need.
typedef void* HGDIOBJ;
typedef void* HGLOBAL;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Stores a 16-bit number as a pointer value: MAKEINTRESOURCEW(32512) is the pointer 0x7F00, which
// IS_INTRESOURCE accepts because nothing is left after shifting by 16, while a real string's
// address is rejected.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define LOWORD(l) (static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xffff))
// Goes through WORD and DWORD so the result is never negative: MAKELPARAM(-1, 2) gives 0x0002FFFF.
#define MAKELPARAM(lo, hi) \
    (static_cast<LPARAM>(  \
        static_cast<DWORD>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16))))
// The cast through short restores the sign: from 0x0002FFFF, GET_X_LPARAM gives -1 and
// GET_Y_LPARAM 2, whereas LOWORD alone would give 65535 for a point left of the client area.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

#define S_OK (static_cast<HRESULT>(0))
// These constants have the top bit set, so as HRESULT they are negative and FAILED holds for each.
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000EL))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057L))
#define E_POINTER (static_cast<HRESULT>(0x80004003L))
#define STG_E_INVALIDFUNCTION (static_cast<HRESULT>(0x80030001L))
// Any non-negative code counts as success, not only S_OK.
#define SUCCEEDED(hr) ((hr) >= 0)
#define FAILED(hr) ((hr) < 0)

// ---- Geometry and messages ----------------------------------------------

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef const RECT* LPCRECT;
typedef RECT* LPRECT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_DISPLAYCHANGE 0x007E
#define WM_QUIT 0x0012
#define WM_NCDESTROY 0x0082
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
// WM_MOUSEFIRST and WM_MOUSELAST bound the mouse messages as one range, for the minimum and
// maximum filters of GetMessageW and PeekMessageW.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSELAST 0x0209
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
// Control-specific messages are numbered from here: TTM_RELAYEVENT is WM_USER + 7.
#define WM_USER 0x0400

#define HTCAPTION 2
#define MK_LBUTTON 0x0001

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// ---- Window classes and styles ------------------------------------------

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

// Unsigned literals, so a style with bit 31 set, such as WS_POPUP, fits a DWORD without a sign
// change.
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_SYSMENU 0x00080000u

#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_LAYERED 0x00080000u

#define COLOR_BTNFACE 15
#define IDC_ARROW MAKEINTRESOURCEW(32512)

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
typedef WNDCLASSW WNDCLASS;

// ---- Common controls ----------------------------------------------------

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
#define ICC_WIN95_CLASSES 0x000000FF

#define TTS_ALWAYSTIP 0x01
#define TTM_RELAYEVENT (WM_USER + 7)

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
// Bit 31, combined with TME_HOVER or TME_LEAVE to stop tracking rather than start it.
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu

// ---- Device contexts and bitmaps ----------------------------------------

#define BI_RGB 0
#define DIB_RGB_COLORS 0

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// Blue first: the same byte order as a 32-bit DIB pixel on a little-endian machine.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002

// ---- Memory, streams and resources --------------------------------------

#define GMEM_FIXED 0x0000

// Only the 64-bit member is kept, so a seek offset is read and written through QuadPart alone.
union LARGE_INTEGER {
    std::int64_t QuadPart;
};
union ULARGE_INTEGER {
    std::uint64_t QuadPart;
};
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

// A reference-counted byte stream. Only what the image decoder needs.
struct IStream {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;

protected:
    // Protected so that only derived stream types can destroy themselves once their count reaches
    // zero.
    ~IStream() = default;
};
typedef IStream* LPSTREAM;

// ---- System information and the shell ----------------------------------

#define SPI_GETWORKAREA 0x0030
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SW_SHOW 5

// ---- Functions ----------------------------------------------------------

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessageW(const MSG* lpMsg);
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// Places and sizes a window. No stacking or activation is ever asked for:
// only SWP_NOZORDER | SWP_NOACTIVATE are understood. A layered window shows
// the new size with its next update.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// The only two flags SetWindowPos understands.
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
BOOL ReleaseCapture();

BOOL PtInRect(const RECT* lprc, POINT pt);

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Besides the handle, fills *ppvBits with the address of the pixels, which the program then writes
// directly.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, void* hSection, DWORD offset);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
BOOL DeleteObject(HGDIOBJ ho);
BOOL UpdateLayeredWindow(HWND hWnd, HDC hdcDst, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF crKey,
                         BLENDFUNCTION* pblend, DWORD dwFlags);

HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
// With fDeleteOnRelease TRUE, the stream takes over the memory block and frees it when the stream
// itself is released.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd);
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
int GetSystemMetrics(int nIndex);
