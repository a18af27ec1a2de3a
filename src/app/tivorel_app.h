#pragma once
// The application object. The framework calls InitInstance once, and that
// call runs the whole program: it starts the platform services, registers
// the window class, makes the mascot window and the snow overlay, runs the
// message loop until the mascot window is gone, and returns FALSE so that the
// framework ends the process.
#include "platform/mfc.h"

class CTivorelApp : public CWinApp {
public:
    CTivorelApp();
    ~CTivorelApp() override;

    DECLARE_MESSAGE_MAP()

public:
    BOOL InitInstance() override;
    // Shuts the imaging library down at the first call only.
    int ExitInstance() override;

    // Registers "DarozAnimationUI"; TRUE also when it is already registered.
    static BOOL RegisterWindowClass();

private:
    ULONG_PTR m_gdiplusToken;  // 0 while the imaging library is not started
};
