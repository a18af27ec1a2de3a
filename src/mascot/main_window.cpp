#include "mascot/main_window.h"

#include "app/window_class.h"
#include "mascot/site_url.h"

namespace {

// The rabbit family's endless sequence: each entry's picture and for how many
// 10 ms ticks it stays. One cycle is 206 ticks. Pictures that occur twice are
// decoded twice, into entries of their own.
struct tagFrameEntry {
    LPCWSTR lpszName;
    int nDelay;
};
const tagFrameEntry kFrames[] = {
    {L"Rabbit01.png", 50}, {L"Rabbit02.png", 7},  {L"Rabbit03.png", 7},  {L"Rabbit04.png", 7},  {L"Rabbit05.png", 7},
    {L"Rabbit06.png", 50}, {L"Rabbit07.png", 10}, {L"Rabbit08.png", 15}, {L"Rabbit09.png", 10}, {L"Rabbit10.png", 15},
    {L"Rabbit05.png", 7},  {L"Rabbit04.png", 7},  {L"Rabbit03.png", 7},  {L"Rabbit02.png", 7},
};

const int kTimerId = 1;
const UINT kTickMs = 10;
const DWORD kHoverMs = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CMainWindow, CLayeredWnd)
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_MOUSEHOVER, &CMainWindow::OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, &CMainWindow::OnMouseLeave)
END_MESSAGE_MAP()

CMainWindow::CMainWindow()
    : m_bHover(FALSE),
      m_pBackground(new tagAnimationImage),
      m_nFrame(0),
      m_nFrameTicks(0),
      m_nTick(0),
      m_bTracking(FALSE),
      m_nControlCount(0) {}

// No imaging call here: the window object outlives the imaging library.
CMainWindow::~CMainWindow() {
    for (int i = 0; i < m_nControlCount; i++) delete m_arrControls.GetAt(i);
    delete m_pBackground;
}

BOOL CMainWindow::Create() {
    RECT rcWork = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);

    m_nWidth = 400;
    m_nHeight = 240;
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kWindowClassName, kWindowTitle,
                  WS_POPUP | WS_VISIBLE | WS_SYSMENU, rcWork.right - m_nWidth, rcWork.bottom - m_nHeight, m_nWidth,
                  m_nHeight, nullptr, nullptr, nullptr))
        return FALSE;

    m_wndToolTip.Create(this, TTS_ALWAYSTIP);
    EnableToolTips(TRUE);
    LoadFrames();
    AddControl(339, L"论坛");
    AddControl(359, L"论坛");
    AddControl(379, L"退出本程序");

    m_nFrame = 0;
    m_nFrameTicks = m_arrImages.GetAt(0)->nDelay;
    m_nTick = 0;
    // A layered window shows nothing before its first update.
    UpdateLayered();
    ::SetTimer(m_hWnd, kTimerId, kTickMs, nullptr);
    return TRUE;
}

void CMainWindow::LoadFrames() {
    LoadImageResource(m_pBackground, L"back.png");
    for (const tagFrameEntry& entry : kFrames) {
        tagAnimationImage* pFrame = new tagAnimationImage;
        LoadImageResource(pFrame, entry.lpszName);
        m_arrImages.Add(pFrame);
        m_nImageCount = static_cast<int>(m_arrImages.GetSize());
        // After the load, which clears the whole record.
        pFrame->nDelay = entry.nDelay;
    }
}

void CMainWindow::Draw(Gdiplus::Graphics& graphics) {
    if (m_bHover) graphics.DrawImage(m_pBackground->pImage, 0, 0, m_pBackground->cx, m_pBackground->cy);
    // The frame stands on the window's bottom edge.
    tagAnimationImage* pFrame = m_arrImages.GetAt(m_nFrame);
    graphics.DrawImage(pFrame->pImage, 0, m_nHeight - pFrame->cy, pFrame->cx, pFrame->cy);
}

// The counter is raised before the comparison and reset when an entry becomes
// current, so an entry stays exactly its hold, and one tick for a hold of 0
// or less.
BOOL CMainWindow::StepFrame() {
    m_nTick++;
    if (m_nTick < m_nFrameTicks) return FALSE;

    int nNext = m_nFrame + 1;
    if (nNext < 0 || nNext >= m_nImageCount) nNext = 0;
    m_nFrame = nNext;
    m_nFrameTicks = m_arrImages.GetAt(m_nFrame)->nDelay;
    m_nTick = 0;
    return TRUE;
}

void CMainWindow::AddControl(int x, LPCWSTR lpszText) {
    tagDUIControl* pControl = new tagDUIControl{x, 6, 16, 16, {x, 6, x + 16, 22}};
    m_arrControls.Add(pControl);
    m_nControlCount = static_cast<int>(m_arrControls.GetSize());
    // The tool is known by number; the tooltip learns of the pointer only
    // from the messages relayed in PreTranslateMessage.
    if (lpszText != nullptr) m_wndToolTip.AddTool(this, lpszText, &pControl->rc, m_nControlCount + 100);
}

int CMainWindow::HitTest(CPoint point) {
    if (m_nControlCount <= 0) return -1;
    for (int i = 0; i < m_nControlCount; i++) {
        if (PtInRect(&m_arrControls.GetAt(i)->rc, point)) return i;
    }
    return -1;
}

void CMainWindow::OnTimer(UINT_PTR nIDEvent) {
    CWnd::OnTimer(nIDEvent);
    // Every timer message is one tick; the surface changes only with the entry.
    if (StepFrame()) UpdateLayered();
}

void CMainWindow::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
        m_bTracking = _TrackMouseEvent(&tme);
    }
    CWnd::OnMouseMove(nFlags, point);
}

LRESULT CMainWindow::OnMouseHover(WPARAM, LPARAM) {
    m_bHover = TRUE;
    UpdateLayered();
    return 0;  // the leave report is still pending: m_bTracking stays TRUE
}

LRESULT CMainWindow::OnMouseLeave(WPARAM, LPARAM) {
    m_bHover = FALSE;
    m_bTracking = FALSE;
    UpdateLayered();
    return 0;
}

void CMainWindow::OnLButtonDown(UINT nFlags, CPoint point) {
    CWnd::OnLButtonDown(nFlags, point);
    if (HitTest(point) == -1) {
        // Let the system move the window as if its caption had been pressed.
        ReleaseCapture();
        PostMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
}

// A release acts on the icon under the release point, whatever lay under the press.
void CMainWindow::OnLButtonUp(UINT nFlags, CPoint point) {
    CWnd::OnLButtonUp(nFlags, point);
    switch (HitTest(point)) {
    case 0:
    case 1: ShellExecuteW(nullptr, L"Open", kSiteUrl, nullptr, nullptr, SW_SHOW); break;
    case 2: PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

BOOL CMainWindow::PreTranslateMessage(MSG* pMsg) {
    // To the tooltip control's own window; it picks out the mouse messages.
    SendMessageW(m_wndToolTip.m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
    return CWnd::PreTranslateMessage(pMsg);
}
