#include "snow/snow_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "app/window_class.h"
#include "snow/snow_random.h"

namespace {

// The flake templates in index order. nAngle 0: its flakes spin; -1: never.
struct tagFlakeTemplate {
    LPCWSTR lpszName;
    int nAngle;
};
const tagFlakeTemplate kTemplates[] = {
    {L"Snow01.png", 0}, {L"Snow02.png", 0}, {L"Snow03.png", -1}, {L"Snow04.png", -1},
    {L"Snow05.png", 0}, {L"Snow06.png", 0}, {L"Snow07.png", 0},  {L"Snow08.png", 0},
    {L"Snow09.png", 0}, {L"Snow10.png", 0}, {L"Snow11.png", 0},  {L"Snow12.png", 0},
};

const int kTimerId = 1;
const UINT kTickMs = 100;
const int kFallPerTick = 5;
const int kSpinPerTick = 10;
// A new row starts only when every flake's top edge is below this line.
const int kRowGate = 20;

// Pi as held in single precision, carried as a double.
const double kPi = 3.1415927410125732;

}  // namespace

BEGIN_MESSAGE_MAP(CSnowWindow, CLayeredWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_DISPLAYCHANGE, &CSnowWindow::OnDisplayChange)
END_MESSAGE_MAP()

// The counters start at 0 so that an overlay whose window was never made
// destroys cleanly: its destructor reads m_nFlakeCount.
CSnowWindow::CSnowWindow() : m_nFlakeCount(0), m_nColumns(0), m_nMaxFlakes(0) {}

// Flakes go before their templates, and only the records: the images belong
// to the templates and outlive the imaging library's shutdown.
CSnowWindow::~CSnowWindow() {
    for (int i = 0; i < m_nFlakeCount; i++) delete m_arrFlakes.GetAt(i);
    m_arrFlakes.RemoveAll();
}

BOOL CSnowWindow::Create(HWND hWndOwner) {
    m_nWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nHeight = GetSystemMetrics(SM_CYSCREEN);
    // WS_EX_TRANSPARENT: every mouse action passes to the windows below, also
    // over a flake. As an owned window it stays above the mascot.
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST, kWindowClassName, kWindowTitle,
                  WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0, m_nWidth, m_nHeight, hWndOwner, nullptr, nullptr))
        return FALSE;

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    LoadFlakes();
    // Nothing is shown until the first tick has moved the first row.
    ::SetTimer(m_hWnd, kTimerId, kTickMs, nullptr);
    return TRUE;
}

void CSnowWindow::OnTimer(UINT_PTR nIDEvent) {
    CWnd::OnTimer(nIDEvent);
    StepFlakes();
}

void CSnowWindow::LoadFlakes() {
    for (const tagFlakeTemplate& row : kTemplates) {
        tagAnimationImage* pTemplate = new tagAnimationImage;
        LoadImageResource(pTemplate, row.lpszName);
        m_arrImages.Add(pTemplate);
        m_nImageCount = static_cast<int>(m_arrImages.GetSize());
        pTemplate->nAngle = row.nAngle;  // after the load, which clears the record
    }
    FitRows();
    SpawnFlakes(m_nColumns);
}

void CSnowWindow::FitRows() {
    // Cells of template 0's size plus 20; the row count is divided out first.
    const tagAnimationImage* pFirst = m_arrImages.GetAt(0);
    m_nColumns = m_nWidth / (pFirst->cx + 20);
    m_nMaxFlakes = (m_nHeight / (pFirst->cy + 20)) * m_nColumns;
}

// The primary screen changed size or place: the overlay covers it again from
// its top-left corner, with rows and a cap for the new size. The flakes on
// their way keep falling; the next step draws them on the new surface.
LRESULT CSnowWindow::OnDisplayChange(WPARAM, LPARAM) {
    m_nWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nHeight = GetSystemMetrics(SM_CYSCREEN);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    FitRows();
    return 0;
}

// Each flake draws, in this order: template, x, y, percentage and, for a
// template that spins, the angle.
void CSnowWindow::SpawnFlakes(int n) {
    for (int i = 0; i < n; i++) {
        int t = SnowRand() % m_nImageCount;
        const tagAnimationImage* pTemplate = m_arrImages.GetAt(t);
        tagAnimationImage* pFlake = new tagAnimationImage(*pTemplate);  // shares the image

        pFlake->x = SnowRand() % (m_nWidth + 1);
        // Wholly above the top edge: from -2h to -h.
        int h = pTemplate->cy;
        pFlake->y = -(h + SnowRand() % (h + 1));

        // Single precision on purpose: 53 % of 100 is 52.999997, truncated to 52.
        int nPercent = SnowRand() % 51 + 50;
        float fScale = static_cast<float>(nPercent) / 100.0f;
        pFlake->cx = static_cast<int>(static_cast<float>(pTemplate->cx) * fScale);
        pFlake->cy = static_cast<int>(static_cast<float>(pTemplate->cy) * fScale);

        if (pFlake->nAngle >= 0) pFlake->nAngle = SnowRand() % 361;
        m_arrFlakes.Add(pFlake);
    }
    m_nFlakeCount = static_cast<int>(m_arrFlakes.GetSize());
}

void CSnowWindow::StepFlakes() {
    int nTop = 25;  // the highest top edge among the surviving flakes
    for (int j = m_nFlakeCount - 1; j >= 0; j--) {
        tagAnimationImage* pFlake = m_arrFlakes.GetAt(j);
        pFlake->y += kFallPerTick;
        if (pFlake->y > m_nHeight) {
            m_arrFlakes.RemoveAt(j);
            delete pFlake;
            continue;
        }
        nTop = std::min(nTop, pFlake->y);

        if (pFlake->nAngle >= 0) {
            pFlake->nAngle += kSpinPerTick;
            if (pFlake->nAngle >= 360) pFlake->nAngle = 0;
        }

        // A phase lasts nDriftTicks + 1 ticks; a new flake begins one at once.
        if (pFlake->nDriftTick == 0 || pFlake->nDriftTick > pFlake->nDriftTicks) {
            pFlake->nDriftTick = 0;
            pFlake->nDriftTicks = SnowRand() % 91 + 30;
            pFlake->nDriftDir = SnowRand() % 3 + 1;
        }
        pFlake->nDriftTick++;
        if (pFlake->nDriftDir == 1)
            pFlake->x--;
        else if (pFlake->nDriftDir == 2)
            pFlake->x++;
    }
    m_nFlakeCount = static_cast<int>(m_arrFlakes.GetSize());

    int nFreeRoom = m_nMaxFlakes - m_nFlakeCount;
    if (nFreeRoom > 0 && nTop > kRowGate) SpawnFlakes(std::min(m_nColumns, nFreeRoom));
    UpdateLayered();
}

void CSnowWindow::Draw(Gdiplus::Graphics& graphics) {
    // Later flakes are painted over earlier ones.
    for (int i = 0; i < m_nFlakeCount; i++) {
        const tagAnimationImage* pFlake = m_arrFlakes.GetAt(i);
        if (pFlake->nAngle > 0) {
            int nWidth = 0;
            int nHeight = 0;
            Gdiplus::Bitmap* pBitmap = CreateRotatedBitmap(pFlake, nWidth, nHeight);
            graphics.DrawImage(pBitmap, pFlake->x, pFlake->y, nWidth, nHeight);
            if (pBitmap != nullptr) delete pBitmap;
        } else {
            graphics.DrawImage(pFlake->pImage, pFlake->x, pFlake->y, pFlake->cx, pFlake->cy);
        }
    }
}

// The turn is about (cx/2, cy/2), the centre of the flake's own rectangle, not
// of the larger bitmap: drawn at the flake's (x, y), the turned flake's centre
// lands where the unturned one's would, so the flake spins in place.
Gdiplus::Bitmap* CSnowWindow::CreateRotatedBitmap(const tagAnimationImage* pFlake, int& nWidth, int& nHeight) {
    double cx = pFlake->cx;
    double cy = pFlake->cy;
    double fAngle = pFlake->nAngle;
    double fRadians = fAngle * kPi / 180;
    double s = std::sin(fRadians);
    double c = std::cos(fRadians);
    nWidth = static_cast<int>(std::fabs(s * cy) + std::fabs(c * cx));
    nHeight = static_cast<int>(std::fabs(c * cy) + std::fabs(s * cx));

    // A new bitmap starts fully transparent.
    Gdiplus::Bitmap* pBitmap = new Gdiplus::Bitmap(nWidth, nHeight, PixelFormat32bppARGB);

    // Prepended steps act on points before the earlier ones: move the centre
    // to the origin, turn, move it back.
    Gdiplus::Matrix matrix;
    matrix.Translate(static_cast<Gdiplus::REAL>(cx * 0.5), static_cast<Gdiplus::REAL>(cy * 0.5),
                     Gdiplus::MatrixOrderPrepend);
    matrix.Rotate(static_cast<Gdiplus::REAL>(fAngle), Gdiplus::MatrixOrderPrepend);
    matrix.Translate(static_cast<Gdiplus::REAL>(-cx * 0.5), static_cast<Gdiplus::REAL>(-cy * 0.5),
                     Gdiplus::MatrixOrderPrepend);

    if (pBitmap != nullptr) {
        Gdiplus::Graphics graphics(pBitmap);
        graphics.SetTransform(&matrix);
        graphics.DrawImage(pFlake->pImage, 0, 0, pFlake->cx, pFlake->cy);
    }
    return pBitmap;
}
