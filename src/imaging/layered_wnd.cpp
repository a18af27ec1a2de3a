#include "imaging/layered_wnd.h"

#include <cstdint>
#include <cstring>

IMPLEMENT_DYNAMIC(CLayeredWnd, CWnd)

BEGIN_MESSAGE_MAP(CLayeredWnd, CWnd)
END_MESSAGE_MAP()

CLayeredWnd::CLayeredWnd() : m_nWidth(0), m_nHeight(0), m_nImageCount(0) {}

CLayeredWnd::~CLayeredWnd() { ClearImages(); }

BOOL CLayeredWnd::LoadImageResource(tagAnimationImage* pRecord, LPCWSTR lpszName) {
    if (pRecord->pImage != nullptr) {
        delete pRecord->pImage;
        pRecord->pImage = nullptr;
    }
    *pRecord = tagAnimationImage{};

    // Always the executable's own resources, never a language library's.
    HMODULE hModule = GetModuleHandleW(nullptr);
    HRSRC hResource = FindResourceW(hModule, lpszName, L"PNG");
    if (hResource == nullptr) return FALSE;
    DWORD nBytes = SizeofResource(hModule, hResource);
    HGLOBAL hResourceData = LoadResource(hModule, hResource);
    if (hResourceData == nullptr) return FALSE;

    // The image reads its stream for as long as it lives, so it decodes from
    // a copy in a block of its own that is never freed after a success.
    HGLOBAL hBlock = GlobalAlloc(GMEM_FIXED, nBytes);
    if (hBlock == nullptr) return FALSE;
    std::memcpy(GlobalLock(hBlock), LockResource(hResourceData), nBytes);

    IStream* pStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(hBlock, FALSE, &pStream)) || pStream == nullptr) {
        GlobalFree(hBlock);
        return FALSE;
    }
    Gdiplus::Image* pImage = new Gdiplus::Image(pStream, FALSE);
    if (pImage == nullptr) {
        pStream->Release();
        GlobalFree(hBlock);
        return FALSE;
    }
    pRecord->pImage = pImage;
    pRecord->cx = static_cast<int>(pImage->GetWidth());
    pRecord->cy = static_cast<int>(pImage->GetHeight());
    GlobalUnlock(hBlock);
    pStream->Release();  // the image keeps its own reference
    return TRUE;
}

void CLayeredWnd::ClearImages() {
    m_nImageCount = static_cast<int>(m_arrImages.GetSize());
    for (int i = 0; i < m_nImageCount; i++) delete m_arrImages.GetAt(i);
    m_arrImages.RemoveAll();
    m_nImageCount = 0;
}

void CLayeredWnd::UpdateLayered() {
    HDC hdcWindow = ::GetDC(m_hWnd);
    HDC hdcMemory = CreateCompatibleDC(hdcWindow);

    // A positive height stores the rows bottom-up. The size is worked out in
    // 64 bits so that no surface size can overflow it.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = m_nWidth;
    bmi.bmiHeader.biHeight = m_nHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = static_cast<DWORD>(std::int64_t{m_nWidth} * m_nHeight * 32 / 8);

    // A new DIB section is all zeros: fully transparent, nothing else clears it.
    HBITMAP hSurface = CreateDIBSection(hdcMemory, &bmi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ hReplaced = SelectObject(hdcMemory, hSurface);
    {
        Gdiplus::Graphics graphics(hdcMemory);
        Draw(graphics);

        SIZE size = {m_nWidth, m_nHeight};
        POINT ptSource = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // No destination point: an update never moves the window.
        UpdateLayeredWindow(m_hWnd, hdcWindow, nullptr, &size, hdcMemory, &ptSource, 0, &blend, ULW_ALPHA);
    }
    SelectObject(hdcMemory, hReplaced);
    DeleteObject(hSurface);
    DeleteDC(hdcMemory);
    ::ReleaseDC(m_hWnd, hdcWindow);
}

void CLayeredWnd::Draw(Gdiplus::Graphics&) {}
