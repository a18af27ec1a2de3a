#pragma once
// CMainWindow with its inner state and steps opened to the tests.
#include "mascot/main_window.h"

class MainWindowProbe : public CMainWindow {
public:
    using CMainWindow::AddControl;
    using CMainWindow::HitTest;
    using CMainWindow::LoadFrames;
    using CMainWindow::m_arrImages;
    using CMainWindow::m_nFrame;
    using CMainWindow::m_nFrameTicks;
    using CMainWindow::m_nImageCount;
    using CMainWindow::m_nTick;
    using CMainWindow::m_pBackground;
    using CMainWindow::m_wndToolTip;
    using CMainWindow::StepFrame;

    // Entries without images, holding only their holds.
    void AddEntries(std::initializer_list<int> holds) {
        for (int hold : holds) {
            tagAnimationImage* pEntry = new tagAnimationImage;
            pEntry->nDelay = hold;
            m_arrImages.Add(pEntry);
            m_nImageCount = static_cast<int>(m_arrImages.GetSize());
        }
    }
    // The start state that Create sets after loading.
    void Start() {
        m_nFrame = 0;
        m_nFrameTicks = m_arrImages.GetAt(0)->nDelay;
        m_nTick = 0;
    }
    // The ticks, counted from the start, at which StepFrame reports a change.
    std::vector<int> ChangesWithin(int nTicks) {
        std::vector<int> changes;
        for (int tick = 1; tick <= nTicks; tick++) {
            if (StepFrame()) changes.push_back(tick);
        }
        return changes;
    }
};
