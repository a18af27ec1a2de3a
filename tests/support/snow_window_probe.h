#pragma once
// CSnowWindow with its snowfall state and steps opened to tests and
// benchmarks. Made with a size, it runs the snowfall without a system window.
#include "snow/snow_window.h"

class SnowWindowProbe : public CSnowWindow {
public:
    using CSnowWindow::LoadFlakes;
    using CSnowWindow::m_arrFlakes;
    using CSnowWindow::m_arrImages;
    using CSnowWindow::m_nColumns;
    using CSnowWindow::m_nFlakeCount;
    using CSnowWindow::m_nHeight;
    using CSnowWindow::m_nImageCount;
    using CSnowWindow::m_nMaxFlakes;
    using CSnowWindow::m_nWidth;
    using CSnowWindow::SpawnFlakes;
    using CSnowWindow::StepFlakes;

    SnowWindowProbe() = default;
    SnowWindowProbe(int nWidth, int nHeight) {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    // A template with a size and a rotation flag but no image.
    void AddTemplate(int cx, int cy, int nAngle) {
        tagAnimationImage* pTemplate = new tagAnimationImage;
        pTemplate->cx = cx;
        pTemplate->cy = cy;
        pTemplate->nAngle = nAngle;
        m_arrImages.Add(pTemplate);
        m_nImageCount = static_cast<int>(m_arrImages.GetSize());
    }
    // A live 20 x 20 flake in the middle of a drift phase unless told otherwise.
    tagAnimationImage& AddFlake(int y, int nAngle = -1, int nDriftTick = 1, int nDriftTicks = 100) {
        tagAnimationImage* pFlake = new tagAnimationImage;
        pFlake->x = 100;
        pFlake->y = y;
        pFlake->cx = 20;
        pFlake->cy = 20;
        pFlake->nAngle = nAngle;
        pFlake->nDriftTick = nDriftTick;
        pFlake->nDriftTicks = nDriftTicks;
        pFlake->nDriftDir = 3;
        m_arrFlakes.Add(pFlake);
        m_nFlakeCount = static_cast<int>(m_arrFlakes.GetSize());
        return *pFlake;
    }
    tagAnimationImage& Flake(int i) { return *m_arrFlakes.GetAt(i); }
    void SetRows(int nColumns, int nMaxFlakes) {
        m_nColumns = nColumns;
        m_nMaxFlakes = nMaxFlakes;
    }
};
